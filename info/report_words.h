// The words of d88info's views and of the page, written once, in English and
// in Japanese: the sector map's letters with the code the page styles them by
// and the meaning the legend gives, the verdict's name for each kind of disk,
// what each exit status of d88pick and d88put means, a template for each note
// of the report, and the page's own labels. The text view takes the English
// from here, and the page both, through WordsJson (report_views.h), so that
// the page and d88info say the same.
#ifndef D88PICK_INFO_REPORT_WORDS_H
#define D88PICK_INFO_REPORT_WORDS_H

#include <cstddef>
#include <string>

#include "core/disk_plan.h"
#include "info/report_note.h"

struct CellWord {
  char letter;
  const char* code;     // a name for scripts and styles
  const char* meaning;  // as the legend gives it
  const char* japanese;
};

// In the order the legend lists them.
extern const CellWord kCellWords[];
extern const size_t kCellWordCount;

// A text in both languages under a key: "kind:program", "note:slot-empty",
// "page:files-heading"... The page's own texts have {1}, {2}... for the
// numbers and names put in; a note's and a phrase's have {name} for the
// value of that name (report_note.h).
struct ViewWords {
  const char* key;
  const char* english;
  const char* japanese;
};

extern const ViewWords kViewWords[];
extern const size_t kViewWordCount;

// The words under key, or nullptr for a key the table does not have.
const ViewWords* FindWords(const char* key);

enum class Language { kEnglish, kJapanese };

// The words under key in language with args put in, each value as the
// language writes it: lists as "a, b and c" or "a、b、c", slot numbers as
// ranges. "" for a key the table does not have.
std::string RenderWords(const char* key, const NoteArgs& args, Language language);

// The verdict's name of a disk of kind: "program disk", and so on.
const char* KindWords(DiskKind kind);

#endif  // D88PICK_INFO_REPORT_WORDS_H
