// name_check: the Windows build's spelling of disk names in d88info's text
// view, held to the spellings that the tests hold the Linux build to
// (support/spelling_cases.h): code page 932 decoded by MultiByteToWideChar,
// escapes for what does not decode, and the UTF-16 that a console's wide
// output then gets. A console's code page cannot be set under wine, so the
// wine suites run this program rather than a console. Status 0 when every
// case holds.
#include <cstdio>
#include <string>

#include "host/console.h"
#include "info/report_names.h"
#include "support/spelling_cases.h"

namespace {

int failures = 0;

void Expect(bool holds, const std::string& what) {
  if (holds) return;
  ++failures;
  std::printf("name_check: failed: %s\n", what.c_str());
}

}  // namespace

int main() {
  NameSpeller utf8("UTF-8");
  NameSpeller ascii(nullptr);
  int cases = 0;
  for (const spelling::Case& c : spelling::Cases()) {
    Expect(utf8.Spell(c.raw) == c.utf8, std::string("UTF-8: ") + c.what);
    Expect(ascii.Spell(c.raw) == c.ascii, std::string("ASCII: ") + c.what);
    cases += 2;
  }
  // A line of the view as a console gets it: ゲーム in UTF-16.
  const std::string line = "name \"" + utf8.Spell("\x83\x51\x81\x5b\x83\x80") + "\"\n";
  wchar_t wide[64] = {};
  const long units = WideFromUtf8(line.data(), line.size(), wide, 64);
  Expect(std::wstring(wide, units > 0 ? static_cast<size_t>(units) : 0) ==
             L"name \"\u30b2\u30fc\u30e0\"\n",
         "the console's wide text of a line");
  ++cases;
  std::printf("name_check: %d of %d cases hold\n", cases - failures, cases);
  return failures == 0 ? 0 : 1;
}
