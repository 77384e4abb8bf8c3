// printf into a std::string, for d88info's short texts of numbers.
#ifndef D88PICK_TOOL_TEXT_FORMAT_H
#define D88PICK_TOOL_TEXT_FORMAT_H

#include <cstdio>
#include <string>

// Every text made so is one short line of the report.
template <typename... Numbers>
std::string Format(const char* format, Numbers... numbers) {
  char text[160];
  std::snprintf(text, sizeof text, format, numbers...);
  return text;
}

#endif  // D88PICK_TOOL_TEXT_FORMAT_H
