// The commands' Japanese texts and the disk names of the images are Shift_JIS
// bytes as the machines that wrote them had them: code page 932. They are
// converted by the platform's own converter, never by a table of ours. The
// converter works on caller's buffers, so that d88pick, which allocates
// nothing, can use it too.
#ifndef D88PICK_HOST_SHIFT_JIS_H
#define D88PICK_HOST_SHIFT_JIS_H

#include <algorithm>
#include <cstddef>
#include <string>

// The room a conversion of length bytes of code page 932 needs at most: a
// character of one or two bytes becomes at most four in any charset that the
// commands convert to.
constexpr size_t ConvertedRoom(size_t length) { return 4 * length + 8; }

// Converts code page 932 text into one other charset, named as the platform's
// converter names it ("UTF-8", "EUC-JP"; on Windows only "UTF-8"). Opened once
// and used for many texts.
class ShiftJisConverter {
 public:
  ShiftJisConverter() = default;
  ~ShiftJisConverter() { Close(); }
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  // False when the platform has no such conversion.
  bool Open(const char* charset);
  bool IsOpen() const { return opened; }
  void Close();

  // Converts the length bytes at text into out, which has room for outRoom
  // bytes (ConvertedRoom(length) is always enough). Returns the bytes
  // written, or -1 when the text is not a whole, valid sequence, the charset
  // cannot spell one of its characters, or out is too small.
  long Convert(const char* text, size_t length, char* out, size_t outRoom);

 private:
  bool opened = false;
  void* converter = nullptr;  // the iconv handle; unused on Windows and in a browser
};

#if defined(_WIN32)
// Decodes the length bytes of code page 932 at text into UTF-16 (room for
// outRoom units; length units are always enough). Returns the units written,
// or -1 when the bytes do not decode.
long DecodeShiftJisWide(const char* text, size_t length, wchar_t* out, size_t outRoom);
#endif

// Whether every byte is below 0x80: code page 932 spells those as ASCII, and
// every charset the commands convert to as well, so they need no converter.
inline bool IsAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Converts code page 932 bytes into out with an open converter; false, with
// out empty, as Convert says.
inline bool ConvertWith(ShiftJisConverter& converter, const std::string& bytes, std::string& out) {
  out.clear();
  std::string room(ConvertedRoom(bytes.size()), '\0');
  const long length = converter.Convert(bytes.data(), bytes.size(), &room[0], room.size());
  if (length < 0) return false;
  out.assign(room.data(), static_cast<size_t>(length));
  return true;
}

// Converts code page 932 bytes into charset in one go; false, with out empty,
// as Convert says or when the conversion cannot be opened.
inline bool ConvertShiftJis(const std::string& bytes, const char* charset, std::string& out) {
  out.clear();
  if (IsAscii(bytes)) {
    out = bytes;
    return true;
  }
  ShiftJisConverter converter;
  return converter.Open(charset) && ConvertWith(converter, bytes, out);
}

// Decodes code page 932 bytes into UTF-8; false, with utf8 left empty, when
// they are not a whole, valid sequence.
inline bool DecodeShiftJis(const std::string& bytes, std::string& utf8) {
  return ConvertShiftJis(bytes, "UTF-8", utf8);
}

// Disk names as the commands' text views spell them: each character of code
// page 932 in the view's charset where that charset can hold it, printable
// ASCII as it is, and every other byte escaped as \xNN, so that a name never
// breaks the line it stands in and no byte of it is lost (shift_jis_names.cpp).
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

#endif  // D88PICK_HOST_SHIFT_JIS_H
