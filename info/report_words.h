// The words of d88info's views, written once: the sector map's letters with
// the code the page styles them by and the meaning the legend gives, the
// verdict's name for each kind of disk, and what each exit status of d88pick
// and d88put means. The text view takes them from here, and so does the
// page, through WordsJson (report_views.h), so that both say the same.
#ifndef D88PICK_INFO_REPORT_WORDS_H
#define D88PICK_INFO_REPORT_WORDS_H

#include <cstddef>

#include "core/disk_plan.h"

struct CellWord {
  char letter;
  const char* code;     // a name for scripts and styles
  const char* meaning;  // as the legend gives it
};

// In the order the legend lists them.
extern const CellWord kCellWords[];
extern const size_t kCellWordCount;

// The verdict's name of a disk of kind: "program disk", and so on.
const char* KindWords(DiskKind kind);

// What exit status 0, 1 and 2 of d88pick and of d88put mean, as a line of
// the page says them; "" for another status.
const char* CutStatusWords(int status);
const char* PutStatusWords(int status);

#endif  // D88PICK_INFO_REPORT_WORDS_H
