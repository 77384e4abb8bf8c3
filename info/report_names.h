// Disk names as d88info's text view spells them: each character of code page
// 932 in the view's charset where that charset can hold it, printable ASCII
// as it is, and every other byte escaped as \xNN, so that a name never breaks
// the line it stands in and no byte of it is lost.
#ifndef D88PICK_INFO_REPORT_NAMES_H
#define D88PICK_INFO_REPORT_NAMES_H

#include <string>

#include "host/shift_jis.h"

class NameSpeller {
 public:
  // charset: the view's, as the platform's converter names it ("UTF-8",
  // "EUC-JP", "CP932"), or nullptr for escapes beyond ASCII. A charset that
  // the platform cannot convert to gets escapes too.
  explicit NameSpeller(const char* charset);

  // The name's raw bytes as the view shows them; the view puts them between
  // quotes, so quotes and backslashes are escaped too.
  std::string Spell(const std::string& raw);

 private:
  size_t CharacterLength(const std::string& raw, size_t at);

  ShiftJisConverter toView;
  ShiftJisConverter toUtf8;  // tells where a character ends
};

// A path as d88info's lines show it: as every command shows paths
// (host/path_text.h), UTF-8 as it is and every control character or byte
// that makes no UTF-8 escaped as the names' bytes are, so that a file named
// with a terminal's escape sequence shows that sequence rather than playing it.
std::string SpellPath(const std::string& path);

#endif  // D88PICK_INFO_REPORT_NAMES_H
