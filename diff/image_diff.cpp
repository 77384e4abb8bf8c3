/*
 * Surveys each of two images, then compares them disk pair by disk pair and adds up the verdicts.
 * SurveyImage runs the disk loop over one image, counting its disks and keeping the files it
 * leaves. Both surveys must have filled the workspace's filesOfA and filesOfB before CompareImages
 * reads them. CompareImages hands each pair's result to the receiver and keeps only totals, the
 * slots compared in part and the container's lines, so memory does not grow with every disk's
 * sector list.
 */
#include "diff/image_diff.h"

#include <algorithm>

#include "core/disk_run.h"

int32_t ImageDiff::FilesDiffering() const {
  return static_cast<int32_t>(
      std::count_if(files.begin(), files.end(), [](const FileDiff& file) { return !file.Same(); }));
}

// Every field must be added here, or the totals over the disks lose it. differingSectors is summed
// on its own, since the kinds can count one sector twice.
SectorCounts& SectorCounts::operator+=(const SectorCounts& other) {
  same += other.same;
  dataDiffers += other.dataDiffers;
  markedDifferently += other.markedDifferently;
  onlyInA += other.onlyInA;
  onlyInB += other.onlyInB;
  cutOff += other.cutOff;
  differingSectors += other.differingSectors;
  return *this;
}

ShortRead ShortReadOf(RunStop stop) {
  switch (stop) {
    case RunStop::kNone: return ShortRead::kNone;
    case RunStop::kImageEnds:
    case RunStop::kCutOff: return ShortRead::kImageEnds;
    case RunStop::kNotFound: return ShortRead::kRecordMissing;
    case RunStop::kShort: return ShortRead::kRecordShort;
  }
  return ShortRead::kNone;
}

// A set of another length differs in its sectors; d88pick's files may be
// the same all the same.
bool ImageDiff::SameContent() const {
  if (choices.files && FilesDiffering() > 0) return false;
  if (!choices.sectors) return true;
  // disksDiffering also counts disks with slots compared in part, so those rule out sameness too.
  return disksA == disksB && disksDiffering == 0;
}

namespace {

// A stream's length is known once the reads have reached its end.
void AddImageSize(std::vector<ContainerLine>& container, int64_t a, int64_t b) {
  if (a < 0 || b < 0 || a == b) return;
  ContainerLine line;
  line.fact = ContainerFact::kImageSize;
  line.a = a;
  line.b = b;
  // Found last but put first, so that the image's own line comes before those of its disks.
  container.insert(container.begin(), line);
}

// The survey's run: each disk counted, each file kept.
struct SurveyRun {
  const D88Image& image;
  DiskTally& tally;
  FilesLeft& files;

  void OnDisk(const DiskStep& disk) {
    tally.Add(disk);
    files.OnDisk(image, disk);
  }
  void OnFile(const FileStep& file) { files.OnFile(file); }
};

}  // namespace

ImageSurvey SurveyImage(D88Image& image, DiskLoop& loop, FilesLeft& files) {
  ImageSurvey survey;
  // Cleared before the archive test, so that a refused image does not leave an earlier one's files
  // behind.
  files.Clear();
  // d88pick refuses an archive whose first disk gives no record.
  survey.packed = RefusedArchive(image, loop);
  if (survey.packed != PackedFormat::kNone) return survey;
  SurveyRun run{image, survey.disks, files};
  RunDisks(image, loop, run);
  survey.disks.Finish(image);
  return survey;
}

ImageDiff CompareImages(D88Image& a, D88Image& b, DiffWorkspace& work, const DiffChoices& choices,
                        const ImageSurvey& surveyA, const ImageSurvey& surveyB,
                        DiskDiffReceiver& receiver) {
  ImageDiff diff;
  diff.choices = choices;
  // What slots of an earlier pair of images led to is of no use here.
  for (SlotOutcome& kept : work.kept) kept.kept = false;
  diff.disksA = surveyA.disks.Distinct();
  diff.disksB = surveyB.disks.Distinct();
  if (choices.files) diff.files = CompareFiles(work.filesOfA, work.filesOfB);
  if (choices.sectors && choices.sectorWindowSize > 0) {
    a.UseWindowStorage(choices.sectorWindowA, choices.sectorWindowSize);
    b.UseWindowStorage(choices.sectorWindowB, choices.sectorWindowSize);
  }
  // Disks pair up by index alone: with 2 in A and 3 in B, disks 0 and 1 are in both and disk 2 is
  // only in B.
  const int32_t disks = std::max(diff.disksA, diff.disksB);
  for (int32_t i = 0; i < disks; ++i) {
    const bool inA = i < diff.disksA;
    const bool inB = i < diff.disksB;
    const Presence presence = inA && inB ? Presence::kBoth
                              : inA      ? Presence::kOnlyInA
                                         : Presence::kOnlyInB;
    DiskDiff disk = CompareDisks(a, b, work, i, presence, choices.sectors, diff.container);
    diff.sectors += disk.counts;
    if (!disk.Same()) ++diff.disksDiffering;
    for (const int32_t slot : disk.slotsInPart) diff.slotsInPart.push_back({i, slot});
    receiver.OnDisk(disk);
    // Only after OnDisk has returned may the list be moved out, as the receiver reads it; its
    // storage then serves the next pair.
    work.sectorRoom = std::move(disk.sectors);
  }
  AddImageSize(diff.container, a.GetFileSize(), b.GetFileSize());
  return diff;
}
