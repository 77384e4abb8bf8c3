// d88info's view of an image: every indexed disk's header, a map of the
// sectors its tracks hold, and what d88pick would make of it.
#ifndef D88PICK_TOOL_DISK_REPORT_H
#define D88PICK_TOOL_DISK_REPORT_H

#include <cstdio>

class D88Image;

// Writes the report for every disk of an open image to out, in ASCII only.
void PrintImageReport(D88Image& image, FILE* out);

#endif  // D88PICK_TOOL_DISK_REPORT_H
