// Disk names and how d88info's text view spells them: in UTF-8, and in ASCII
// where the charset holds no Japanese. The end-to-end tests, the console's
// unit tests and the Windows check program (name_check) share them, so that
// the platforms' converters are held to the same spellings.
#ifndef D88PICK_TESTS_SUPPORT_SPELLING_CASES_H
#define D88PICK_TESTS_SUPPORT_SPELLING_CASES_H

#include <string>
#include <vector>

namespace spelling {

struct Case {
  const char* what;
  std::string raw;  // the name field's bytes, in code page 932
  std::string utf8;
  std::string ascii;
};

inline std::vector<Case> Cases() {
  return {
      {"katakana", "\x83\x51\x81\x5b\x83\x80", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0",
       "\\x83Q\\x81[\\x83\\x80"},
      {"half width katakana", "\xb9\xde\xb0\xd1",
       "\xef\xbd\xb9\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x91", "\\xb9\\xde\\xb0\\xd1"},
      {"ascii with a quote and a backslash", "A\"B\\C", "A\\\"B\\\\C", "A\\\"B\\\\C"},
      {"a control byte",
       "A\x01"
       "B",
       "A\\x01B", "A\\x01B"},
      {"a byte that is no character after one that is", "\x82\xa0\x80", "\xe3\x81\x82\\x80",
       "\\x82\\xa0\\x80"},
      // Windows reads 0xA0 and 0xFD to 0xFF as characters of the private use
      // area; they are no text there either.
      {"bytes that some converters read as private use", "A\xa0\xfd\xfe\xff",
       "A\\xa0\\xfd\\xfe\\xff", "A\\xa0\\xfd\\xfe\\xff"},
      {"a lead byte cut off by the field's end", std::string("ABCDEFGHIJKLMNO\x83", 16),
       "ABCDEFGHIJKLMNO\\x83", "ABCDEFGHIJKLMNO\\x83"},
      {"empty", "", "", ""},
  };
}

}  // namespace spelling

#endif  // D88PICK_TESTS_SUPPORT_SPELLING_CASES_H
