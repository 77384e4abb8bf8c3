// d88info's sector maps and their legend (report_map.cpp), for the text view.
#ifndef D88PICK_INFO_REPORT_MAP_H
#define D88PICK_INFO_REPORT_MAP_H

#include <string>

#include "info/report_model.h"
#include "info/report_text.h"

// The disk's sector map: a row for each slot with records, where a run of
// clean rows takes one line unless every row is asked for; then the slots
// without records.
void PutSectorMap(const DiskView& disk, ViewText& view);

// The legend of the letters shown, or "" for none.
std::string Legend(const std::string& letters);

#endif  // D88PICK_INFO_REPORT_MAP_H
