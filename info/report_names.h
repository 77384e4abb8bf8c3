// Paths as d88info's lines show them; disk names are spelt by the host's
// NameSpeller (host/shift_jis.h), which d88diff's text view shares.
#ifndef D88PICK_INFO_REPORT_NAMES_H
#define D88PICK_INFO_REPORT_NAMES_H

#include <string>

#include "host/shift_jis.h"

// A path as d88info's lines show it: as every command shows paths
// (host/path_text.h), UTF-8 as it is and every control character or byte
// that makes no UTF-8 escaped as the names' bytes are, so that a file named
// with a terminal's escape sequence shows that sequence rather than playing it.
std::string SpellPath(const std::string& path);

#endif  // D88PICK_INFO_REPORT_NAMES_H
