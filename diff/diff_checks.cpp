/*
 * Turns what a survey, an image and a finished comparison have recorded into message lines. An
 * empty string or vector means there is nothing to say.
 */
#include "diff/diff_checks.h"

#include <algorithm>

#include "core/text_format.h"
#include "image/image_facts.h"

std::string RefusalLine(const ImageSurvey& survey, const char* shownPath) {
  // Asked before NoDisk, so that an archive gets the advice to unpack it.
  if (survey.packed != PackedFormat::kNone) {
    return Format("d88diff: %s is %s, not a D88 image: unpack it first", shownPath,
                  PackedFormatName(survey.packed));
  }
  if (survey.disks.NoDisk()) return Format("d88diff: %s holds no D88 disk", shownPath);
  return "";
}

std::vector<int32_t> DisksEndedInside(const DiskTally& disks) {
  std::vector<int32_t> ended;
  // Room for the longest possible list: both counts, plus one for a cut-off header.
  ended.reserve(static_cast<size_t>(disks.EndsInsideCount()) +
                static_cast<size_t>(disks.CutOffCount()) + 1);
  for (int32_t i = 0; i < disks.EndsInsideCount(); ++i) ended.push_back(disks.EndsInside(i));
  for (int32_t i = 0; i < disks.CutOffCount(); ++i) ended.push_back(disks.CutOff(i));
  if (disks.HeaderCutOff() >= 0) ended.push_back(disks.HeaderCutOff());
  // The lists can name the same disk, and unique drops only neighbours, so the sort must come
  // first: 3, 1 and 3 become 1, 3.
  std::sort(ended.begin(), ended.end());
  ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
  return ended;
}

std::vector<std::string> NotReadLines(const D88Image& image, const ImageSurvey& survey,
                                      const char* shownPath) {
  const std::vector<int32_t> ended = DisksEndedInside(survey.disks);
  std::vector<std::string> lines(ended.size());
  std::transform(ended.begin(), ended.end(), lines.begin(), [shownPath](int32_t disk) {
    return Format("d88diff: %s ends inside disk %d", shownPath, disk);
  });
  if (survey.disks.DisksPastIndex()) {
    lines.push_back(Format("d88diff: %s holds disks past the %dth, which are not compared",
                           shownPath, kMaxDisks));
  }
  if (image.HasReadError()) {
    lines.push_back(Format("d88diff: %s could not be read in full", shownPath));
  }
  return lines;
}

std::vector<std::string> InPartLines(const ImageDiff& diff) {
  std::vector<std::string> lines;
  // The inner loop advances i, by at least one, as an entry always matches its own disk. Entries
  // of one disk must lie together to share a line: disk and slot pairs (0,3), (0,4), (2,7) give
  // two lines.
  for (size_t i = 0; i < diff.slotsInPart.size();) {
    const int32_t disk = diff.slotsInPart[i].disk;
    std::vector<int32_t> slots;
    for (; i < diff.slotsInPart.size() && diff.slotsInPart[i].disk == disk; ++i) {
      slots.push_back(diff.slotsInPart[i].slot);
    }
    lines.push_back(
        Format("d88diff: disk %d: slots %s run on past the %d records that are "
               "compared, and are compared in part",
               disk, NumberRanges(slots).c_str(), kMaxComparedRecords));
  }
  return lines;
}
