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

#include "core/disk_plan.h"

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
// "page:files-heading"... Its {1}, {2}... stand for the numbers and names
// put in. A note's key is its code, which more than one template may share:
// the English of each is the report's text with those parts in their place.
struct ViewWords {
  const char* key;
  const char* english;
  const char* japanese;
};

extern const ViewWords kViewWords[];
extern const size_t kViewWordCount;

// The verdict's name of a disk of kind: "program disk", and so on.
const char* KindWords(DiskKind kind);

// What exit status 0, 1 and 2 of d88pick and of d88put mean, as a line of
// the page says them; "" for another status.
const char* CutStatusWords(int status);
const char* PutStatusWords(int status);

#endif  // D88PICK_INFO_REPORT_WORDS_H
