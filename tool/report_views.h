// d88info's two views of an image: the file as a whole, every indexed disk's
// header, a map of the sectors its tracks hold and why they read as they do,
// and what d88pick makes of each disk and of the whole image, from the disk
// loop d88pick runs.
#ifndef D88PICK_TOOL_REPORT_VIEWS_H
#define D88PICK_TOOL_REPORT_VIEWS_H

#include <cstdio>

class D88Image;

struct ViewOptions {
  const char* path = "";  // the image's, as the command line gives it
  // Every map row, rather than runs of clean rows in one line each.
  bool everyRow = false;
  // The charset that disk names are spelt in (NameSpeller), or nullptr for
  // ASCII with escapes.
  const char* charset = nullptr;
};

// Writes the report for every disk of an open image to out.
void PrintImageReport(D88Image& image, const ViewOptions& options, FILE* out);

// Writes the same report to out as one JSON document, in UTF-8. False when a
// disk name could not be decoded because the system has no converter for
// Shift_JIS (its name is null then, as for bytes that do not decode).
bool PrintImageJson(D88Image& image, const char* path, FILE* out);

#endif  // D88PICK_TOOL_REPORT_VIEWS_H
