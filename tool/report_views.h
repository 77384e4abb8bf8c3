// d88info's two views of an image: every indexed disk's header, a map of the
// sectors its tracks hold and why they read as they do, and what d88pick
// makes of each disk and of the whole image, from the disk loop d88pick runs.
#ifndef D88PICK_TOOL_REPORT_VIEWS_H
#define D88PICK_TOOL_REPORT_VIEWS_H

#include <cstdio>

class D88Image;

// Writes the report for every disk of an open image to out, in ASCII only.
void PrintImageReport(D88Image& image, FILE* out);

// Writes the same report to out as one JSON document, in UTF-8. False when a
// disk name could not be decoded because the system has no converter for
// Shift_JIS (its name is null then, as for bytes that do not decode).
bool PrintImageJson(D88Image& image, FILE* out);

#endif  // D88PICK_TOOL_REPORT_VIEWS_H
