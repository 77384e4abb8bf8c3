#include "host/shift_jis.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <iconv.h>
#endif

#if defined(_WIN32)

namespace {

constexpr UINT kCodePage932 = 932;

}  // namespace

long DecodeShiftJisWide(const char* text, size_t length, wchar_t* out, size_t outRoom) {
  if (length == 0) return 0;
  const int units = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, text,
                                        static_cast<int>(length), out, static_cast<int>(outRoom));
  return units > 0 ? units : -1;
}

// Windows converts between code pages through UTF-16; UTF-8 is the one
// other charset the commands need.
bool ShiftJisConverter::Open(const char* charset) {
  Close();
  opened = std::strcmp(charset, "UTF-8") == 0;
  return opened;
}

void ShiftJisConverter::Close() { opened = false; }

long ShiftJisConverter::Convert(const char* text, size_t length, char* out, size_t outRoom) {
  if (!opened) return -1;
  if (length == 0) return 0;
  constexpr size_t kMaxUnits = 4096;
  wchar_t wide[kMaxUnits];
  if (length > kMaxUnits) return -1;
  const long units = DecodeShiftJisWide(text, length, wide, kMaxUnits);
  if (units < 0) return -1;
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), out,
                                          static_cast<int>(outRoom), nullptr, nullptr);
  return written > 0 ? written : -1;
}

#elif defined(__EMSCRIPTEN__)

// The page's build has its own converter, the browser's decoder
// (web/browser_shift_jis.cpp): the C library's iconv there knows no code
// page 932.

#else

namespace {

// iconv_open's failure value is (iconv_t)-1, an integer made a pointer.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr size_t kFailed = static_cast<size_t>(-1);

}  // namespace

bool ShiftJisConverter::Open(const char* charset) {
  Close();
  const iconv_t handle = iconv_open(charset, "CP932");
  if (handle == kNoConverter) return false;
  converter = handle;
  opened = true;
  return true;
}

void ShiftJisConverter::Close() {
  if (opened) iconv_close(static_cast<iconv_t>(converter));
  opened = false;
  converter = nullptr;
}

long ShiftJisConverter::Convert(const char* text, size_t length, char* out, size_t outRoom) {
  if (!opened) return -1;
  const auto handle = static_cast<iconv_t>(converter);
  // iconv takes its input through a pointer to non-const; it never writes it.
  char* inNext = const_cast<char*>(text);
  size_t inLeft = length;
  char* outNext = out;
  size_t outLeft = outRoom;
  const bool done = iconv(handle, &inNext, &inLeft, &outNext, &outLeft) != kFailed && inLeft == 0 &&
                    iconv(handle, nullptr, nullptr, &outNext, &outLeft) != kFailed;
  // A failed conversion may leave the converter in the middle of a
  // character: the next text starts afresh.
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  return done ? static_cast<long>(outNext - out) : -1;
}

#endif
