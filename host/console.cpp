#include "host/console.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "host/shift_jis.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#endif

namespace {

bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

bool AnyOf(const char* name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [name](const char* candidate) { return SameName(name, candidate); });
}

// The C and POSIX locales, whose ASCII says nothing of a terminal, and the
// names of Shift_JIS, in which the texts are written.
bool IsAsciiCodeset(const char* codeset) {
  return codeset == nullptr || *codeset == '\0' ||
         AnyOf(codeset, {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "646"});
}

bool IsShiftJisCodeset(const char* codeset) {
  return codeset != nullptr &&
         AnyOf(codeset, {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"});
}

// Disk names are code page 932, which a Shift_JIS locale shows as they are;
// converting them to it as well still finds the bytes that are no character.
constexpr char kNamesCharset[] = "CP932";

// Standard output is stream 0, standard error stream 1; any other stream
// gets the bytes as they are.
constexpr int kStreams = 2;

int StreamIndex(const FILE* stream) {
  if (stream == stdout) return 0;
  if (stream == stderr) return 1;
  return -1;
}

// Standard error goes out at once, so that a complaint keeps its place among
// the lines of standard output when both go to one place; Windows' C runtime
// would otherwise hold what fwrite gives it until the end.
void PutBytes(const char* bytes, size_t length, FILE* stream) {
  std::fwrite(bytes, 1, length, stream);
  if (stream == stderr) std::fflush(stream);
}

#if defined(_WIN32)

// Whether each stream is a console, which takes UTF-16 text whatever its code
// page; and whether a write to it failed.
bool wideConsole[kStreams] = {false, false};
bool consoleLost[kStreams] = {false, false};

HANDLE HandleOf(int index) {
  return GetStdHandle(index == 0 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool PutWide(int index, const char* text, size_t length, FILE* stream) {
  wchar_t wide[kLongestText];
  const long units = DecodeShiftJisWide(text, length, wide, kLongestText);
  if (units < 0) return false;
  // What stdio holds of the stream goes first, so that lines keep their order.
  std::fflush(stream);
  DWORD written = 0;
  const auto count = static_cast<DWORD>(units);
  if (!WriteConsoleW(HandleOf(index), wide, count, &written, nullptr) || written != count) {
    consoleLost[index] = true;
  }
  return true;
}

#else

// Whether each stream is a terminal, looked at once by SetUpConsole.
bool onTerminal[kStreams] = {false, false};

// The locale's name as setlocale takes it from the environment: the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty, or nullptr.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// The C and POSIX locales by name, as setlocale takes them from the
// environment. Only these names are trusted to mean the C locale without
// asking; every other, and none at all, is left to setlocale.
bool EnvironmentNamesCLocale() {
  const char* name = LocaleName();
  return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

// The charset of the locale, and whether it has been looked up. These and the
// converter below live at namespace scope: a function's static of a class
// type would need the C++ runtime's guards, which d88pick does without.
char localeCodeset[64] = "";
bool localeLooked = false;

// The one converter of the run, and whether it has been opened: the streams
// convert to one charset, or one of them not at all (TextCharset).
ShiftJisConverter textConverter;
bool converterTried = false;

// The charset that a locale's name gives after its dot ("ja_JP.UTF-8",
// "ja_JP.eucjp"), for a system that lacks the locale itself (one that was
// never generated, as in a container): its letters and digits matched
// ignoring case, '-' and '_'; "" for a name without one the converters know.
const char* CodesetOfName(const char* name) {
  const char* dot = name == nullptr ? nullptr : std::strchr(name, '.');
  if (dot == nullptr) return "";
  char key[32] = "";
  size_t length = 0;
  for (const char* at = dot + 1; *at != '\0' && *at != '@' && length + 1 < sizeof key; ++at) {
    if (*at == '-' || *at == '_') continue;
    key[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*at)));
  }
  key[length] = '\0';
  static constexpr struct {
    const char* key;
    const char* charset;
  } kKnown[] = {{"utf8", "UTF-8"},          {"eucjp", "EUC-JP"},       {"ujis", "EUC-JP"},
                {"sjis", "SHIFT_JIS"},      {"shiftjis", "SHIFT_JIS"}, {"cp932", "SHIFT_JIS"},
                {"iso88591", "ISO-8859-1"}, {"latin1", "ISO-8859-1"}};
  for (const auto& known : kKnown) {
    if (std::strcmp(key, known.key) == 0) return known.charset;
  }
  return "";
}

// The charset of the locale, set up on the first call: a C locale by name
// needs no setlocale (the program's locale is C already), so a run in it
// never reads the locale's files. A locale that the system lacks is taken
// by the charset its name gives.
const char* LocaleCodeset() {
  if (!localeLooked) {
    localeLooked = true;
    if (EnvironmentNamesCLocale()) return localeCodeset;
    const char* codeset = std::setlocale(LC_CTYPE, "") != nullptr ? nl_langinfo(CODESET)
                                                                  : CodesetOfName(LocaleName());
    std::snprintf(localeCodeset, sizeof localeCodeset, "%s", codeset);
  }
  return localeCodeset;
}

// The command that says why its messages stay Shift_JIS.
const char* consoleCommand = "d88pick";

// The converter for stream index, opened for the first text that needs it;
// nullptr when the stream gets the bytes as they are, or the platform cannot
// convert to its charset.
ShiftJisConverter* ConverterFor(int index) {
  const char* charset = TextCharset(LocaleCodeset(), onTerminal[index]);
  if (charset == nullptr) return nullptr;
  if (!converterTried) {
    converterTried = true;
    if (!textConverter.Open(charset)) {
      // Said once, in ASCII, which every charset reads alike.
      char line[256];
      std::snprintf(line, sizeof line,
                    "%s: cannot convert messages to %s: %s; they are written as Shift_JIS\n",
                    consoleCommand, charset, std::strerror(errno));
      std::fflush(stdout);
      PutBytes(line, std::strlen(line), stderr);
    }
  }
  return textConverter.IsOpen() ? &textConverter : nullptr;
}

bool IsAsciiText(const char* text, size_t length) {
  return std::all_of(text, text + length,
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool PutConverted(int index, const char* text, size_t length, FILE* stream) {
  ShiftJisConverter* converter = ConverterFor(index);
  if (converter == nullptr) return false;
  char converted[ConvertedRoom(kLongestText)];
  const long convertedLength = converter->Convert(text, length, converted, sizeof converted);
  if (convertedLength < 0) return false;
  PutBytes(converted, static_cast<size_t>(convertedLength), stream);
  return true;
}

#endif

}  // namespace

const char* TextCharset(const char* codeset, bool terminal) {
  if (IsShiftJisCodeset(codeset)) return nullptr;
  if (IsAsciiCodeset(codeset)) return terminal ? "UTF-8" : nullptr;
  return codeset;
}

const char* NameCharset(const char* codeset, bool terminal) {
  if (IsShiftJisCodeset(codeset)) return kNamesCharset;
  return TextCharset(codeset, terminal);
}

#if defined(_WIN32)

// A console takes every character: nothing is said of a charset.
void NameConsoleCommand(const char*) {}

void SetUpConsole() {
  for (int index = 0; index < kStreams; ++index) {
    DWORD mode = 0;
    wideConsole[index] = GetConsoleMode(HandleOf(index), &mode) != 0;
  }
}

void PutText(const char* text, FILE* stream) {
  const int index = StreamIndex(stream);
  const size_t length = std::strlen(text);
  if (index >= 0 && wideConsole[index] && length <= kLongestText &&
      PutWide(index, text, length, stream)) {
    return;
  }
  PutBytes(text, length, stream);
}

void PutWideText(const wchar_t* text, FILE* stream) {
  const int index = StreamIndex(stream);
  const auto units = static_cast<DWORD>(std::wcslen(text));
  if (index >= 0 && wideConsole[index]) {
    std::fflush(stream);
    DWORD written = 0;
    if (!WriteConsoleW(HandleOf(index), text, units, &written, nullptr) || written != units) {
      consoleLost[index] = true;
    }
    return;
  }
  char bytes[4 * kLongestText];
  const int length = WideCharToMultiByte(932, 0, text, static_cast<int>(units), bytes,
                                         static_cast<int>(sizeof bytes), nullptr, nullptr);
  if (length > 0) PutBytes(bytes, static_cast<size_t>(length), stream);
}

long WideFromUtf8(const char* text, size_t length, wchar_t* out, size_t outRoom) {
  if (length == 0) return 0;
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), out,
                                        static_cast<int>(outRoom));
  return units > 0 ? units : -1;
}

void PutUtf8Text(const char* text, FILE* stream) {
  const int index = StreamIndex(stream);
  const size_t length = std::strlen(text);
  if (index >= 0 && wideConsole[index] && length <= kLongestText) {
    wchar_t wide[kLongestText + 1];
    const long units = WideFromUtf8(text, length, wide, kLongestText);
    if (units > 0) {
      wide[units] = L'\0';
      PutWideText(wide, stream);
      return;
    }
  }
  PutBytes(text, length, stream);
}

bool StandardOutputWritten() {
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && !consoleLost[0];
}

const char* ViewCharset(FILE*) { return "UTF-8"; }

void PutViewText(const char* text, size_t length, FILE* stream) {
  const int index = StreamIndex(stream);
  if (index < 0 || !wideConsole[index]) {
    PutBytes(text, length, stream);
    return;
  }
  // A line at a time, each within the room of the wide conversion.
  char line[kLongestText + 1];
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && text[end] != '\n' && end - start < kLongestText - 1) ++end;
    if (end < length) ++end;
    std::memcpy(line, text + start, end - start);
    line[end - start] = '\0';
    PutUtf8Text(line, stream);
    start = end;
  }
}

#else

// Standard output's buffer, given here so that the C library makes no
// calls of its own to size one at the first write: it already knows from
// isatty what the stream is.
char outputBuffer[BUFSIZ];

void NameConsoleCommand(const char* name) { consoleCommand = name; }

void SetUpConsole() {
  onTerminal[0] = isatty(STDOUT_FILENO) == 1;
  onTerminal[1] = isatty(STDERR_FILENO) == 1;
  std::setvbuf(stdout, outputBuffer, onTerminal[0] ? _IOLBF : _IOFBF, sizeof outputBuffer);
}

void PutText(const char* text, FILE* stream) {
  const int index = StreamIndex(stream);
  const size_t length = std::strlen(text);
  // ASCII is the same bytes in every charset converted to: it needs neither
  // the locale nor a converter.
  if (index >= 0 && length <= kLongestText && !IsAsciiText(text, length) &&
      PutConverted(index, text, length, stream)) {
    return;
  }
  PutBytes(text, length, stream);
}

void PutUtf8Text(const char* text, FILE* stream) { PutBytes(text, std::strlen(text), stream); }

bool StandardOutputWritten() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

const char* ViewCharset(FILE* stream) {
  const int index = StreamIndex(stream);
  return NameCharset(LocaleCodeset(), index >= 0 && onTerminal[index]);
}

void PutViewText(const char* text, size_t length, FILE* stream) { PutBytes(text, length, stream); }

#endif
