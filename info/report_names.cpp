/*
 * Spells a path into a fixed buffer, then trims it at the terminator.
 */
#include "info/report_names.h"

#include <cstring>

#include "host/path_text.h"

std::string SpellPath(const std::string& path) {
  std::string out(kShownPathSize, '\0');
  SpellPath(path.c_str(), &out[0], out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}
