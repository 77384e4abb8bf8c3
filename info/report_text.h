// The parts of d88info's text view, which report_text.cpp puts together.
#ifndef D88PICK_INFO_REPORT_TEXT_H
#define D88PICK_INFO_REPORT_TEXT_H

#include <string>

#include "info/report_model.h"

// What the view has written so far, and the map letters it has shown, for
// the legend, which lists those only.
struct ViewText {
  std::string text;
  std::string letters;
  bool everyRow = false;

  void Line(const std::string& line) { text += line + "\n"; }
};

// The disk's sector map: a row for each slot with records, where a run of
// clean rows takes one line unless every row is asked for; then the slots
// without records.
void PutSectorMap(const DiskView& disk, ViewText& view);

// The legend of the letters shown, or "" for none.
std::string Legend(const std::string& letters);

#endif  // D88PICK_INFO_REPORT_TEXT_H
