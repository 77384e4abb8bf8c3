// The page's view of d88info's report in a compact form built for drawing:
// lines of tab-parted fields, each led by a tag, with the map's rows and the
// runs of repeated disks already folded as the text view folds them
// (info/report_fold.h), and every note's words rendered in both languages
// from the one table. The page reads it back with a split of lines and
// fields, rather than parse a JSON document of the whole report.
#ifndef D88PICK_WEB_VIEW_FORM_H
#define D88PICK_WEB_VIEW_FORM_H

#include <string>

class D88Image;
struct DiskLoop;

// The form of the report on the open image, named name.
std::string ViewForm(D88Image& image, DiskLoop& loop, const char* name);

#endif  // D88PICK_WEB_VIEW_FORM_H
