// The commands' console streams. Their Japanese texts are Shift_JIS bytes,
// written in the charset of the locale: converted for a terminal and for a
// pipe or a file alike where the locale reads UTF-8 or EUC-JP. In the C and
// POSIX locales a pipe or a file keeps the Shift_JIS bytes, which scripts and
// stored logs rely on, while a terminal, of which that locale says nothing,
// gets UTF-8. The locale and the converter are looked up only when a text
// needs them, so a run in the C locale into pipes and files never reads the
// locale's files or loads a converter.
#ifndef D88PICK_HOST_CONSOLE_H
#define D88PICK_HOST_CONSOLE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/text_sink.h"

// The charset that Shift_JIS text is converted to for a stream (a terminal,
// or a pipe or a file) whose locale has the character set codeset
// (nl_langinfo(CODESET)): nullptr for Shift_JIS itself (nothing to convert);
// in the C and POSIX locales, whose ASCII says nothing of a terminal, UTF-8
// for a terminal and nullptr (the bytes as they are) for a pipe or a file;
// codeset for every other. The two streams of a run thus convert to one
// charset, or one of them not at all.
const char* TextCharset(const char* codeset, bool terminal);

// The charset in which d88info's text view spells disk names for a stream
// whose locale has the character set codeset: that of the texts
// (TextCharset), so ASCII (nullptr: names escaped beyond ASCII) for a pipe or
// a file in the C and POSIX locales, and code page 932 where that is the
// locale's own.
const char* NameCharset(const char* codeset, bool terminal);

// The command whose name the one line starts with that says its Shift_JIS
// messages cannot be converted to the locale's charset (d88pick by default).
void NameConsoleCommand(const char* name);

// Looks once at each of standard output and standard error: which of them is
// a terminal (on Windows, a console). Called at the start of each command,
// before anything is written; the locale waits for the first text that is not
// ASCII.
void SetUpConsole();

// Writes text, in Shift_JIS, to stream as the stream reads it: converted to
// TextCharset (on Windows, a console through its wide output, everything else
// as it is), and as it is where that is nullptr or cannot hold its
// characters (Latin-1). ASCII text goes out as it is in every charset.
void PutText(const char* text, FILE* stream);

// Every text of the commands is far shorter; a longer one goes out as its
// bytes (PutText).
constexpr size_t kLongestText = 1024;

// Writes UTF-8 text (d88info's lines, which name the image by its path) to
// stream: through the console's wide output where the stream is a Windows
// console, as it is everywhere else.
void PutUtf8Text(const char* text, FILE* stream);

// The charset of d88info's text view on stream (NameCharset); it reads the
// locale, unless the environment names the C or POSIX locale. On Windows, UTF-8: a console gets it
// through its wide output (PutViewText), a pipe or a file as the UTF-8 in which the commands name
// paths there.
const char* ViewCharset(FILE* stream);

// Writes d88info's text view, in the charset of ViewCharset(stream): on a
// Windows console through its wide output, line by line, and as it is
// everywhere else.
void PutViewText(const char* text, size_t length, FILE* stream);

// A view's sink on stream, each piece through PutViewText.
class ConsoleSink final : public TextSink {
 public:
  explicit ConsoleSink(FILE* stream) : stream(stream) {}
  void Write(const std::string& piece) override { PutViewText(piece.data(), piece.size(), stream); }

 private:
  FILE* stream;
};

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

#endif  // D88PICK_HOST_CONSOLE_H
