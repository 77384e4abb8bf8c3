// What d88diff says on standard error of the images it compares, as lines
// without their line ends, for every place that runs a comparison: an image
// that is no image to compare, one that is not read in full, and slots that
// are compared only in part. The command and the page say the same.
#ifndef D88PICK_DIFF_DIFF_CHECKS_H
#define D88PICK_DIFF_DIFF_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "diff/image_diff.h"
#include "image/d88_image.h"

// Why the image shown as shownPath is no image to compare, or "" when it is
// one: an archive, or no D88 disk at all.
std::string RefusalLine(const ImageSurvey& survey, const char* shownPath);

// The disks inside which the image ends, in order: where a disk's bytes or
// its header are cut off, or the image ends before its identifying sector
// or inside its files.
std::vector<int32_t> DisksEndedInside(const DiskTally& disks);

// Each way the image was not read in full: a disk it ends inside, disks past
// the 64th, a read error. None when it was.
std::vector<std::string> NotReadLines(const D88Image& image, const ImageSurvey& survey,
                                      const char* shownPath);

// The slots of each disk whose records were compared in part. None when
// every record of every slot was compared.
std::vector<std::string> InPartLines(const ImageDiff& diff);

#endif  // D88PICK_DIFF_DIFF_CHECKS_H
