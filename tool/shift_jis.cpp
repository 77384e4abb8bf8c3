/*
 * Turns code page 932 bytes into UTF-8 with the converter chosen at compile time: Windows' own, by
 * way of UTF-16, or iconv elsewhere. Both versions of Convert are all or nothing and assign utf8
 * only once the whole input has converted. DecodeShiftJis handles empty input itself and leaves
 * utf8 empty on failure.
 */
#include "tool/shift_jis.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

#if defined(_WIN32)
constexpr UINT kCodePage932 = 932;

bool Convert(const std::string& bytes, std::string& utf8) {
  const int length = static_cast<int>(bytes.size());
  std::vector<wchar_t> wide(bytes.size());
  // The flag makes an invalid sequence fail instead of being replaced. One unit per input byte is
  // room enough, as no character here needs more units than bytes.
  const int wideLength = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(),
                                             length, wide.data(), length);
  if (wideLength <= 0) return false;
  // Each UTF-16 unit becomes at most 3 bytes of UTF-8.
  std::vector<char> out(static_cast<size_t>(wideLength) * 3);
  const int outLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(),
                                            static_cast<int>(out.size()), nullptr, nullptr);
  if (outLength <= 0) return false;
  utf8.assign(out.data(), static_cast<size_t>(outLength));
  return true;
}
#else
bool Convert(const std::string& bytes, std::string& utf8) {
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  // iconv_open's failure value is (iconv_t)-1, an integer made a pointer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  std::vector<char> in(bytes.begin(), bytes.end());
  // A character of code page 932 becomes at most 3 bytes of UTF-8.
  std::vector<char> out(bytes.size() * 3 + 4);
  char* inNext = in.data();
  size_t inLeft = in.size();
  char* outNext = out.data();
  size_t outLeft = out.size();
  // The second iconv call, with no input, flushes what the converter may still hold.
  const bool converted =
      iconv(converter, &inNext, &inLeft, &outNext, &outLeft) != static_cast<size_t>(-1) &&
      inLeft == 0 &&
      iconv(converter, nullptr, nullptr, &outNext, &outLeft) != static_cast<size_t>(-1);
  // Closed before the result is tested, so a failed conversion releases it too.
  iconv_close(converter);
  if (!converted) return false;
  utf8.assign(out.data(), static_cast<size_t>(outNext - out.data()));
  return true;
}
#endif

}  // namespace

bool DecodeShiftJis(const std::string& bytes, std::string& utf8) {
  utf8.clear();
  // MultiByteToWideChar fails on a length of 0, so an empty name has to succeed here.
  if (bytes.empty()) return true;
  if (Convert(bytes, utf8)) return true;
  utf8.clear();
  return false;
}
