// The Shift_JIS converter of the page's build: the browser's own decoder,
// whose "shift_jis" is Windows' code page 932, as the other platforms' are.
// The C library's iconv in WebAssembly has no such table, and would make the
// page larger by the tables it has.
#include <emscripten/emscripten.h>

#include <cstring>

#include "host/shift_jis.h"

namespace {

// Decodes the bytes strictly and writes them as UTF-8 into out: the bytes
// written, or -1 when they do not decode or the UTF-8 does not fit.
// clang-format off
EM_JS(long, DecodeCp932InBrowser, (const char* text, size_t length, char* out, size_t outRoom), {
  let decoded;
  try {
    decoded = new TextDecoder("shift_jis", { fatal: true }).decode(HEAPU8.slice(text, text + length));
  } catch (error) {
    return -1;
  }
  const written = new TextEncoder().encodeInto(decoded, HEAPU8.subarray(out, out + outRoom));
  return written.read === decoded.length ? written.written : -1;
});
// clang-format on

}  // namespace

// UTF-8 is the one charset that the page needs; there is no handle to keep.
bool ShiftJisConverter::Open(const char* charset) {
  Close();
  opened = std::strcmp(charset, "UTF-8") == 0;
  return opened;
}

void ShiftJisConverter::Close() {
  opened = false;
  converter = nullptr;
}

long ShiftJisConverter::Convert(const char* text, size_t length, char* out, size_t outRoom) {
  if (!opened) return -1;
  if (length == 0) return 0;
  return DecodeCp932InBrowser(text, length, out, outRoom);
}
