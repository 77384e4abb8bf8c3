// The lexer's tokens: strings with their escapes and UTF-8, hex strings and
// whole numbers, each bounded as it is read.
#include "patch/strict_json.h"

#include <algorithm>
#include <iterator>

namespace strict_json {

size_t Utf8Length(const uint8_t* text, size_t left) {
  const uint8_t lead = text[0];
  if (lead < 0x80) return 1;
  // The sequence's length, the least value it may spell, and its lead's bits.
  struct Form {
    uint8_t first;
    uint8_t last;
    size_t length;
    uint32_t low;
    uint32_t bits;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  const Form* form = std::find_if(std::begin(kForms), std::end(kForms), [lead](const Form& f) {
    return lead >= f.first && lead <= f.last;
  });
  if (form == std::end(kForms)) return 0;
  const size_t length = form->length;
  const uint32_t low = form->low;
  uint32_t value = lead & form->bits;
  if (length > left) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[k] & 0x3FU);
  }
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

namespace {

int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits of a \u escape.
bool ReadEscapeUnit(Reader& in, uint32_t& unit) {
  unit = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t digit = in.AtEnd() ? -1 : HexValue(in.Peek());
    if (digit < 0) return in.Fail("a \\u escape needs four hex digits");
    unit = (unit << 4) | static_cast<uint32_t>(digit);
    in.Advance();
  }
  return true;
}

// A \u escape (the backslash and u read), a surrogate pair as one: its
// code point.
bool ReadUnicodeEscape(Reader& in, uint32_t& value) {
  if (!ReadEscapeUnit(in, value)) return false;
  if (value >= 0xDC00 && value <= 0xDFFF) return in.Fail("a low surrogate stands alone");
  if (value < 0xD800 || value > 0xDBFF) return true;
  if (in.Left() < 2 || in.Peek() != '\\') return in.Fail("a high surrogate stands alone");
  in.Advance();
  if (in.Peek() != 'u') return in.Fail("a high surrogate stands alone");
  in.Advance();
  uint32_t low = 0;
  if (!ReadEscapeUnit(in, low)) return false;
  if (low < 0xDC00 || low > 0xDFFF) return in.Fail("a high surrogate stands alone");
  value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
  return true;
}

// Appends bytes to out, which holds used of room: false when they do not fit.
bool Append(char* out, size_t room, size_t& used, const char* bytes, size_t count) {
  if (count >= room - used) return false;
  std::memcpy(out + used, bytes, count);
  used += count;
  out[used] = '\0';
  return true;
}

size_t EncodeUtf8(uint32_t value, char (&bytes)[4]) {
  if (value < 0x80) {
    bytes[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (value >> 6));
    bytes[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (value >> 12));
    bytes[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (value >> 18));
  bytes[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (value & 0x3F));
  return 4;
}

// One escape after its backslash, appended to out.
bool ReadEscape(Reader& in, char* out, size_t room, size_t& used) {
  if (in.AtEnd()) return in.Fail("the text ends inside a string");
  const char c = in.Peek();
  in.Advance();
  char bytes[4] = {};
  size_t count = 1;
  switch (c) {
    case '"':
    case '\\':
    case '/': bytes[0] = c; break;
    case 'b': bytes[0] = '\b'; break;
    case 'f': bytes[0] = '\f'; break;
    case 'n': bytes[0] = '\n'; break;
    case 'r': bytes[0] = '\r'; break;
    case 't': bytes[0] = '\t'; break;
    case 'u': {
      uint32_t value = 0;
      if (!ReadUnicodeEscape(in, value)) return false;
      if (value == 0) return in.Fail("a string holds U+0000");
      count = EncodeUtf8(value, bytes);
      break;
    }
    default: return in.Fail("an unknown escape");
  }
  return Append(out, room, used, bytes, count) || in.Fail("a string is too long");
}

}  // namespace

// A JSON string into out (room bytes with its terminator), in UTF-8.
bool ReadString(Reader& in, char* out, size_t room) {
  if (!in.Expect('"', "expected a string")) return false;
  size_t used = 0;
  out[0] = '\0';
  while (true) {
    if (in.AtEnd()) return in.Fail("the text ends inside a string");
    const uint8_t byte = *in.Bytes();
    if (byte == '"') {
      in.Advance();
      return true;
    }
    if (byte < 0x20) return in.Fail("a control character inside a string");
    if (byte == '\\') {
      in.Advance();
      if (!ReadEscape(in, out, room, used)) return false;
      continue;
    }
    const size_t sequence = Utf8Length(in.Bytes(), in.Left());
    if (sequence == 0) return in.Fail("a string is not UTF-8");
    if (!Append(out, room, used, reinterpret_cast<const char*>(in.Bytes()), sequence)) {
      return in.Fail("a string is too long");
    }
    for (size_t k = 0; k < sequence; ++k) in.Advance();
  }
}

// A string of hex digits, two to a byte, into bytes (room of them).
bool ReadHex(Reader& in, uint8_t* bytes, int32_t room, int32_t& count) {
  if (!in.Expect('"', "expected a string of hex digits")) return false;
  count = 0;
  while (!in.AtEnd() && in.Peek() != '"') {
    const Reader::Mark pair = in.Here();
    const int32_t high = HexValue(in.Peek());
    if (high < 0) return in.Fail("expected a hex digit");
    in.Advance();
    const int32_t low = in.AtEnd() ? -1 : HexValue(in.Peek());
    if (low < 0 && (in.AtEnd() || in.Peek() == '"')) {
      return in.FailAt(pair, "hex digits come two to a byte");
    }
    if (low < 0) return in.Fail("expected a hex digit");
    if (count >= room) return in.FailAt(pair, "too many bytes");
    bytes[count++] = static_cast<uint8_t>(high * 16 + low);
    in.Advance();
  }
  return in.Expect('"', "the text ends inside a string");
}

// A string of one to eight hex digits, as a number no larger than most.
bool ReadHexNumber(Reader& in, int64_t most, int64_t& value) {
  const Reader::Mark start = in.Next();
  if (!in.Expect('"', "expected a string of hex digits")) return false;
  value = 0;
  int digits = 0;
  while (!in.AtEnd() && in.Peek() != '"') {
    const int32_t digit = HexValue(in.Peek());
    if (digit < 0) return in.Fail("expected a hex digit");
    if (++digits > 8) return in.Fail("too many hex digits");
    value = value * 16 + digit;
    in.Advance();
  }
  if (digits == 0) return in.Fail("expected a hex digit");
  if (value > most) return in.FailAt(start, "an offset past its file");
  return in.Expect('"', "the text ends inside a string");
}

// A whole number, no sign, fraction or exponent, no larger than most.
bool ReadNumber(Reader& in, int64_t most, int64_t& value) {
  const Reader::Mark start = in.Next();
  if (in.AtEnd() || in.Peek() < '0' || in.Peek() > '9') return in.Fail("expected a whole number");
  value = 0;
  const bool leadingZero = in.Peek() == '0';
  int digits = 0;
  while (!in.AtEnd() && in.Peek() >= '0' && in.Peek() <= '9') {
    if (++digits > 16) return in.FailAt(start, "a number too large");
    value = value * 10 + (in.Peek() - '0');
    in.Advance();
  }
  if (leadingZero && digits > 1) return in.FailAt(start, "a number with a leading zero");
  if (!in.AtEnd() && (in.Peek() == '.' || in.Peek() == 'e' || in.Peek() == 'E')) {
    return in.Fail("expected a whole number");
  }
  if (value > most) return in.FailAt(start, "a number too large");
  return true;
}

}  // namespace strict_json
