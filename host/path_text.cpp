/*
 * Makes paths fit to print by copying whole printable UTF-8 characters and escaping other bytes
 * one at a time. ShownPath lends out static buffers that SpellPath fills.
 */
#include "host/path_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/text_format.h"

namespace {

// The length of the UTF-8 character at text that is no control, or 0.
size_t TextCharacterLength(const unsigned char* text) {
  const unsigned char lead = text[0];
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // The string's closing zero is no continuation byte, so a character cut short at the end stops
  // here before anything past it is read.
  for (size_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and values past U+10FFFF make no character.
  if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] >= 0xA0) ||
      (lead == 0xF0 && text[1] < 0x90) || (lead == 0xF4 && text[1] >= 0x90)) {
    return 0;
  }
  // The C1 controls, U+0080 to U+009F.
  if (lead == 0xC2 && text[1] < 0xA0) return 0;
  if (length == 3 && IsInvisibleFormat(ThreeByteValue(text))) return 0;
  return length;
}

}  // namespace

void SpellPath(const char* path, char* out, size_t room) {
  if (room == 0) return;
  const auto* text = reinterpret_cast<const unsigned char*>(path);
  size_t used = 0;
  for (size_t i = 0; text[i] != 0;) {
    const size_t length = TextCharacterLength(text + i);
    const size_t needed = length > 0 ? length : 4;
    // Stops before a character or escape that would not fit whole, keeping one byte for the final
    // zero.
    if (used + needed >= room) break;
    if (length > 0) {
      std::memcpy(out + used, text + i, length);
      i += length;
    } else {
      // Byte 0x1b becomes the four characters \x1b; the fifth byte is snprintf's zero.
      std::snprintf(out + used, 5, "\\x%02x", text[i]);
      ++i;
    }
    used += needed;
  }
  out[used] = '\0';
}

const char* ShownPath(const char* path) {
  constexpr int kBuffers = 4;
  static char shown[kBuffers][kShownPathSize];
  static int next = 0;
  char* out = shown[next];
  // A returned text lasts until the fourth call after it, which reuses its buffer.
  next = (next + 1) % kBuffers;
  SpellPath(path, out, kShownPathSize);
  return out;
}
