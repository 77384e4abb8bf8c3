#include "diff/image_diff.h"

#include <algorithm>
#include <numeric>

#include "core/disk_run.h"

int32_t ImageDiff::FilesDiffering() const {
  return static_cast<int32_t>(
      std::count_if(files.begin(), files.end(), [](const FileDiff& file) { return !file.Same(); }));
}

int32_t ImageDiff::SectorsDiffering() const {
  return std::accumulate(disks.begin(), disks.end(), 0, [](int32_t sum, const DiskDiff& disk) {
    return sum + disk.counts.differingSectors;
  });
}

int32_t ImageDiff::SectorsCompared() const {
  return std::accumulate(disks.begin(), disks.end(), 0, [](int32_t sum, const DiskDiff& disk) {
    return sum + disk.counts.Total();
  });
}

// A set of another length differs in its sectors; d88pick's files may be
// the same all the same.
bool ImageDiff::SameContent() const {
  if (choices.files && FilesDiffering() > 0) return false;
  if (!choices.sectors) return true;
  return disksA == disksB &&
         std::all_of(disks.begin(), disks.end(), [](const DiskDiff& disk) { return disk.Same(); });
}

namespace {

// A stream's length is known once the reads have reached its end.
void AddImageSize(std::vector<ContainerLine>& container, int64_t a, int64_t b) {
  if (a < 0 || b < 0 || a == b) return;
  ContainerLine line;
  line.fact = ContainerFact::kImageSize;
  line.a = a;
  line.b = b;
  container.insert(container.begin(), line);
}

// A blank disk whose header gives neither a size nor a name, as d88info
// takes zero padding; the disk is the one selected.
bool IsZeroPadding(const D88Image& image, const DiskStep& disk) {
  return disk.kind == DiskKind::kBlank && image.GetDiskSize() == 0 &&
         image.GetDiskName()[0] == '\0';
}

}  // namespace

ImageSurvey SurveyImage(D88Image& image, DiskLoop& loop) {
  ImageSurvey survey;
  // d88pick refuses an archive whose first disk gives no record.
  const PackedFormat packed = RefusedArchive(image, loop);
  if (packed != PackedFormat::kNone) {
    survey.packed = packed;
    return survey;
  }
  bool userDiskDone = false;
  bool noImage = false;
  std::vector<int32_t> starts;
  int32_t paddingRun = 0;  // distinct headers of zero padding since the last other disk
  for (int32_t j = 0; j < image.GetDiskCount(); ++j) {
    const DiskStep disk = StartDisk(image, loop, j, userDiskDone);
    if (disk.kind == DiskKind::kUser) userDiskDone = true;
    const bool repeat = disk.selected && std::find(starts.begin(), starts.end(),
                                                   image.GetDiskStart()) != starts.end();
    starts.push_back(image.GetDiskStart());
    if (repeat) continue;
    if (ReadsAsNoImage(disk)) noImage = true;
    if (disk.kind == DiskKind::kCutOff) survey.cutOff.push_back(j);
    if (IsZeroPadding(image, disk)) {
      ++paddingRun;
      continue;
    }
    survey.disks += paddingRun + 1;
    paddingRun = 0;
  }
  survey.noDisk = noImage || survey.disks == 0;
  return survey;
}

ImageDiff CompareImages(D88Image& a, D88Image& b, DiskLoop& loop, const DiffChoices& choices,
                        const ImageSurvey& surveyA, const ImageSurvey& surveyB) {
  ImageDiff diff;
  diff.choices = choices;
  diff.disksA = surveyA.disks;
  diff.disksB = surveyB.disks;
  if (choices.files) diff.files = CompareFiles(a, b, loop);
  if (choices.sectors && choices.sectorWindowSize > 0) {
    a.UseWindowStorage(choices.sectorWindowA, choices.sectorWindowSize);
    b.UseWindowStorage(choices.sectorWindowB, choices.sectorWindowSize);
  }
  const int32_t disks = std::max(diff.disksA, diff.disksB);
  for (int32_t i = 0; i < disks; ++i) {
    const bool inA = i < diff.disksA;
    const bool inB = i < diff.disksB;
    const Presence presence = inA && inB ? Presence::kBoth
                              : inA      ? Presence::kOnlyInA
                                         : Presence::kOnlyInB;
    diff.disks.push_back(CompareDisks(a, b, i, presence, choices.sectors, diff.container));
  }
  AddImageSize(diff.container, a.GetFileSize(), b.GetFileSize());
  return diff;
}
