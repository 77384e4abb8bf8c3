// The commands' console streams. Their Japanese texts are Shift_JIS bytes;
// a terminal that reads another charset gets them converted to it, and a
// pipe or a file gets the bytes as they are, which scripts and stored logs
// rely on.
#ifndef D88PICK_TOOL_CONSOLE_H
#define D88PICK_TOOL_CONSOLE_H

#include <cstddef>
#include <cstdio>

// The charset that Shift_JIS text is converted to for a terminal whose locale
// has the character set codeset (nl_langinfo(CODESET)): nullptr for Shift_JIS
// itself (nothing to convert), UTF-8 for the C and POSIX locales, whose ASCII
// says nothing of the terminal, and codeset for every other.
const char* TerminalCharset(const char* codeset);

// The charset in which d88info's text view spells disk names for a stream
// whose locale has the character set codeset: a terminal's as for the
// texts (TerminalCharset), its names left in code page 932 where that is the
// terminal's own; a pipe's or file's the locale's as well, but none (nullptr:
// names escaped beyond ASCII) in the C and POSIX locales.
const char* NameCharset(const char* codeset, bool terminal);

// Looks once at each of standard output and standard error: which of them is
// a terminal (on Windows, a console), and in which charset it reads. Called
// at the start of each command, before anything is written.
void SetUpConsole();

// Writes text, in Shift_JIS, to stream as the stream reads it: converted for
// a terminal of another charset (on Windows, through the console's wide
// output), and as it is for a pipe or a file, or where the terminal's charset
// cannot hold its characters.
void PutText(const char* text, FILE* stream);

// Every text of the commands is far shorter; a longer one goes out as its
// bytes (PutText), or cut (PrintText).
constexpr size_t kLongestText = 1024;

// Writes UTF-8 text (d88info's lines, which name the image by its path) to
// stream: through the console's wide output where the stream is a Windows
// console, as it is everywhere else.
void PutUtf8Text(const char* text, FILE* stream);

// The charset of d88info's text view on stream (NameCharset); it reads the
// locale where the stream is not a terminal, which d88pick never needs. On
// Windows, UTF-8: a console gets it through its wide output (PutViewText),
// a pipe or a file as the UTF-8 in which the commands name paths there.
const char* ViewCharset(FILE* stream);

// Writes d88info's text view, in the charset of ViewCharset(stream): on a
// Windows console through its wide output, line by line, and as it is
// everywhere else.
void PutViewText(const char* text, size_t length, FILE* stream);

// PutText of the text that printf would make of format and its numbers and
// strings.
template <typename... Values>
void PrintText(FILE* stream, const char* format, Values... values) {
  char text[kLongestText + 1];
  std::snprintf(text, sizeof text, format, values...);
  PutText(text, stream);
}

// PutUtf8Text of the text that printf would make of format and its numbers
// and strings.
template <typename... Values>
void PrintUtf8Text(FILE* stream, const char* format, Values... values) {
  char text[kLongestText + 1];
  std::snprintf(text, sizeof text, format, values...);
  PutUtf8Text(text, stream);
}

#if defined(_WIN32)
// Converts the length bytes of UTF-8 at text into the UTF-16 that a console's
// wide output takes (room for outRoom units). Returns the units written, or
// -1 when they do not fit.
long WideFromUtf8(const char* text, size_t length, wchar_t* out, size_t outRoom);

// Writes UTF-16 text (a path, say) to stream: through the console's wide
// output where the stream is a console, else as code page 932 bytes.
void PutWideText(const wchar_t* text, FILE* stream);
#endif

// Whether everything written to standard output reached it: the last buffered
// bytes are flushed here, and an earlier failed write (a full disk, a closed
// pipe, /dev/full) leaves the stream's error flag set.
bool StandardOutputWritten();

#endif  // D88PICK_TOOL_CONSOLE_H
