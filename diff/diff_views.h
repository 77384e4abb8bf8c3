// d88diff's two views of a comparison: the short text, a line for each
// thing that differs, and the JSON document for scripts.
#ifndef D88PICK_DIFF_DIFF_VIEWS_H
#define D88PICK_DIFF_DIFF_VIEWS_H

#include <string>

#include "diff/image_diff.h"

// The document's layout; a change to its keys or their meaning counts it up.
constexpr int kDiffSchema = 1;

// The text view, each line ended by "\n": the disk counts first when they
// differ, the verdict, the files and sectors that differ, then the
// container's lines. Disk names are spelt as d88info's text view spells
// them in charset (as NameSpeller takes it: nullptr for escapes beyond ASCII).
std::string DiffText(const ImageDiff& diff, const char* charset);

// The JSON document, in UTF-8 (a path that is not is given with its bad
// bytes replaced), ended by "\n". A disk name is decoded from Shift_JIS, as
// d88info's document gives it, or null when its bytes do not decode.
std::string DiffJson(const ImageDiff& diff, const char* pathA, const char* pathB);

#endif  // D88PICK_DIFF_DIFF_VIEWS_H
