// The one formatter of the commands' texts: printf into a buffer of the
// caller's (FormatInto, where no allocation may be made) or into a
// std::string (Format); and the lists of numbers that d88info's texts hold.
#ifndef D88PICK_CORE_TEXT_FORMAT_H
#define D88PICK_CORE_TEXT_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The longest line a command writes at once.
constexpr size_t kLongestLine = 1024;

// The text that printf makes of format and its values, cut to fit out.
template <size_t N, typename... Values>
const char* FormatInto(char (&out)[N], const char* format, Values... values) {
  static_assert(N > 0, "room for the ending zero");
  std::snprintf(out, N, format, values...);
  return out;
}

// The same as a string, whole.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[kLongestLine + 1];
  const int length = std::snprintf(text, sizeof text, format, values...);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof text)
    return std::string(text, static_cast<size_t>(length));
  std::string whole(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&whole[0], whole.size(), format, values...);
  whole.resize(static_cast<size_t>(length));
  return whole;
}

// The format characters that a terminal draws as nothing, or that turn the
// direction of what follows (so that a listing shows a name reversed): the
// zero-width spaces and joiners and the marks U+200B to U+200F, the
// embeddings and overrides U+202A to U+202E, the isolates U+2066 to U+2069,
// and the byte order mark U+FEFF. Every text view escapes them in paths and
// names, and every JSON writer gives them as \u escapes.
constexpr bool IsInvisibleFormat(uint32_t value) {
  return (value >= 0x200B && value <= 0x200F) || (value >= 0x202A && value <= 0x202E) ||
         (value >= 0x2066 && value <= 0x2069) || value == 0xFEFF;
}

// The value of the three bytes of UTF-8 at text, which the caller knows to
// be one character.
constexpr uint32_t ThreeByteValue(const unsigned char* text) {
  return ((text[0] & 0x0FU) << 12) | ((text[1] & 0x3FU) << 6) | (text[2] & 0x3FU);
}

// count bytes as lowercase hex, two digits a byte, with separator between
// them unless it is 0, written at out, which holds 3 * count characters;
// returns the end of what it wrote.
inline char* PutHex(char* out, const uint8_t* bytes, size_t count, char separator = 0) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && separator != 0) *out++ = separator;
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// The same as a string.
inline std::string Hex(const uint8_t* bytes, size_t count, char separator = 0) {
  std::string hex(count * 3, '\0');
  hex.resize(static_cast<size_t>(PutHex(&hex[0], bytes, count, separator) - hex.data()));
  return hex;
}

// A count with its noun as English has it: "1 byte", "2 bytes".
inline std::string Counted(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The article of a name as it is spelt out, letter by letter or as a word:
// "an M1", "an RX", "a P1", "a DEMO".
inline const char* ArticleFor(const char* name) {
  // The letters whose names start with a vowel's sound: A, E, F, H, I, L, M,
  // N, O, R, S, X.
  static constexpr char kVowelSounds[] = "AEFHILMNORSX";
  for (const char* letter = kVowelSounds; *letter != '\0'; ++letter) {
    if (name[0] == *letter) return "an";
  }
  return "a";
}

// Ranges of ascending numbers as "0, 3-7, 9".
inline std::string NumberRanges(const std::vector<int32_t>& numbers) {
  std::string ranges;
  for (size_t i = 0; i < numbers.size();) {
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(numbers[i]);
    if (last > i) ranges += "-" + std::to_string(numbers[last]);
    i = last + 1;
  }
  return ranges;
}

// Items as a sentence lists them: "a", "a and b", "a, b and c".
inline std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// Items after one another with a space between, in lines of at most width
// columns where the items allow: the first line after lead, the others after
// as many spaces as lead is long, each with its line end.
inline std::string WrappedItems(const std::string& lead, const std::vector<std::string>& items,
                                size_t width) {
  std::string out = lead;
  size_t column = lead.size();
  for (const std::string& item : items) {
    if (column > lead.size() && column + 1 + item.size() > width) {
      out += "\n" + std::string(lead.size(), ' ');
      column = lead.size();
    } else if (column > lead.size()) {
      out += ' ';
      ++column;
    }
    out += item;
    column += item.size();
  }
  return out + "\n";
}

// text wrapped so, word by word.
inline std::string Wrapped(const std::string& lead, const std::string& text, size_t width) {
  std::vector<std::string> words;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return WrappedItems(lead, words, width);
}

#endif  // D88PICK_CORE_TEXT_FORMAT_H
