// One note of d88info's report, in both its views: a stable code that
// scripts can test, and the English text that the text view shows.
#ifndef D88PICK_INFO_REPORT_NOTE_H
#define D88PICK_INFO_REPORT_NOTE_H

#include <string>
#include <vector>

struct Note {
  const char* code = "";  // kebab-case; "" for no note
  std::string text;

  bool Given() const { return *code != '\0'; }
};

using Notes = std::vector<Note>;

#endif  // D88PICK_INFO_REPORT_NOTE_H
