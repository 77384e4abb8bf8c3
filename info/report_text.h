// What d88info's text view has written so far, which report_text.cpp and
// report_map.cpp add to.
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

#endif  // D88PICK_INFO_REPORT_TEXT_H
