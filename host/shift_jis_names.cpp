// The spelling of disk names that d88info's and d88diff's text views share.
#include <cstdio>
#include <string>

#include "host/shift_jis.h"

namespace {

void Escape(unsigned char byte, std::string& out) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", byte);
  out += hex;
}

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// Whether a character, in UTF-8, is text: not a control of the C1 range
// (U+0080 to U+009F) and not of the private use area (U+E000 to U+F8FF),
// where converters put bytes that name no character of their own.
bool IsTextCharacter(const std::string& utf8) {
  if (utf8.size() < 2) return !utf8.empty();
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const auto next = static_cast<unsigned char>(utf8[1]);
  const bool c1Control = lead == 0xC2 && next < 0xA0;
  const bool privateUse = (lead == 0xEE) || (lead == 0xEF && next < 0xA4);
  return !c1Control && !privateUse;
}

}  // namespace

NameSpeller::NameSpeller(const char* charset) {
  if (charset != nullptr && toView.Open(charset) && !toUtf8.Open("UTF-8")) toView.Close();
}

// A character of code page 932 is one byte or two; 0 when neither makes one
// that is text.
size_t NameSpeller::CharacterLength(const std::string& raw, size_t at) {
  std::string decoded;
  for (size_t length = 1; length <= 2 && at + length <= raw.size(); ++length) {
    if (ConvertWith(toUtf8, raw.substr(at, length), decoded)) {
      return IsTextCharacter(decoded) ? length : 0;
    }
  }
  return 0;
}

std::string NameSpeller::Spell(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += raw[i++];
      continue;
    }
    if (IsPrintableAscii(byte)) {
      out += raw[i++];
      continue;
    }
    // Control bytes are never text, whatever the charset calls them.
    const size_t length = byte < 0x80 || !toView.IsOpen() ? 0 : CharacterLength(raw, i);
    std::string converted;
    if (length > 0 && ConvertWith(toView, raw.substr(i, length), converted)) {
      out += converted;
    } else {
      for (size_t k = 0; k < (length > 0 ? length : 1); ++k) {
        Escape(static_cast<unsigned char>(raw[i + k]), out);
      }
    }
    i += length > 0 ? length : 1;
  }
  return out;
}
