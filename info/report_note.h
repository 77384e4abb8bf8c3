// One note of d88info's report: a stable code that scripts can test, the key
// of its words in the table of words (report_words.h) with the values put
// into them, and the English text that those give, which the text view
// shows. The JSON document carries the key and the values too, so that the
// page fills the words of another language in without reading the English.
#ifndef D88PICK_INFO_REPORT_NOTE_H
#define D88PICK_INFO_REPORT_NOTE_H

#include <cstdint>
#include <string>
#include <vector>

struct NoteArg;

// Words of the table with values of their own, as one item of a note's
// list: "slot 2 R5", "the size field is 0".
struct Phrase {
  const char* key = "";
  std::vector<NoteArg> args;
};

// A value put into a note's words.
struct NoteValue {
  enum class Kind {
    kNumber,   // a count, a slot, a record's number, an offset
    kText,     // words every language keeps as they are: a file's name, "0x50"
    kSlots,    // slot numbers, as ranges ("2-5, 7")
    kTexts,    // such texts as a list ("DEMO, P1 and P2")
    kPhrases,  // phrases of the table as a list
  };
  Kind kind = Kind::kNumber;
  int64_t number = 0;
  std::string text;
  std::vector<int32_t> slots;
  std::vector<std::string> texts;
  std::vector<Phrase> phrases;
};

struct NoteArg {
  const char* name = "";  // as the words name it: {disk}
  NoteValue value;
};

using NoteArgs = std::vector<NoteArg>;

NoteArg Number(const char* name, int64_t value);
NoteArg Text(const char* name, std::string value);
NoteArg SlotList(const char* name, std::vector<int32_t> slots);
NoteArg TextList(const char* name, std::vector<std::string> texts);
NoteArg PhraseList(const char* name, std::vector<Phrase> phrases);

struct Note {
  const char* code = "";  // kebab-case; "" for no note
  const char* key = "";   // of its words in the table
  NoteArgs args;
  std::string text;  // in English

  bool Given() const { return *code != '\0'; }
};

using Notes = std::vector<Note>;

// The note of code whose words are the table's under key, with args put in
// (report_words.cpp).
Note MakeNote(const char* code, const char* key, NoteArgs args = {});

#endif  // D88PICK_INFO_REPORT_NOTE_H
