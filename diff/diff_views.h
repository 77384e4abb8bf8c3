// d88diff's two views of a comparison: the short text, a line for each
// thing that differs, and the JSON document for scripts. Each is made as the
// comparison goes, a disk pair at a time, so that what either holds at once
// is one disk pair's differences, whatever the images.
#ifndef D88PICK_DIFF_DIFF_VIEWS_H
#define D88PICK_DIFF_DIFF_VIEWS_H

#include <string>

#include "core/text_sink.h"
#include "diff/image_diff.h"
#include "host/shift_jis.h"

// The document's layout; a change to its keys or their meaning counts it up.
constexpr int kDiffSchema = 2;

// The text view, each line ended by "\n": the disk counts first when they
// differ, the verdict, the files and sectors that differ, then the
// container's lines. Disk names are spelt as d88info's text view spells
// them in charset (as NameSpeller takes it: nullptr for escapes beyond
// ASCII). The comparison hands it each disk pair; Text puts the whole
// together once it is made.
class DiffText final : public DiskDiffReceiver {
 public:
  explicit DiffText(const char* charset) : names(charset) {}
  void OnDisk(const DiskDiff& disk) override;
  std::string Text(const ImageDiff& diff);

 private:
  NameSpeller names;
  std::string diskLines;
};

// What the comparison is of, as the JSON document names it.
struct DiffSides {
  const char* pathA;
  const char* pathB;
  const ImageSurvey* surveyA;
  const ImageSurvey* surveyB;
};

// The JSON document, in UTF-8 (a path that is not is given with its bad
// bytes replaced), ended by "\n", written to out as it goes: the comparison
// is made once for the counts that come first, and once more as its disks
// are written. A disk name is decoded from Shift_JIS, as d88info's document
// gives it, or null when its bytes do not decode. Gives the comparison.
ImageDiff PrintDiffJson(D88Image& a, D88Image& b, DiffWorkspace& work, const DiffChoices& choices,
                        const DiffSides& sides, TextSink& out);

#endif  // D88PICK_DIFF_DIFF_VIEWS_H
