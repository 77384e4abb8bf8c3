// d88diff's comparison of two images, by what matters to their users: the
// files d88pick leaves from each, the sectors of disk i of one against disk i
// of the other, matched by slot and ID, and, kept apart from both, what only
// the container holds (names, flags, the table's form, where records lie).
// The views (diff_views.h) show it; the model holds no text of theirs.
#ifndef D88PICK_DIFF_IMAGE_DIFF_H
#define D88PICK_DIFF_IMAGE_DIFF_H

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/disk_run.h"
#include "core/disk_tally.h"
#include "core/files_left.h"
#include "core/record_order.h"
#include "image/d88_image.h"
#include "image/image_facts.h"
#include "patch/patch.h"

// Which of the two images something is found in.
enum class Presence { kBoth, kOnlyInA, kOnlyInB };

// A run of bytes that differ, within a file.
struct ByteRange {
  int32_t offset;
  int32_t length;
};

// Why a file's run was not read in full, as a comparison tells it.
enum class ShortRead {
  kNone,           // read in full
  kImageEnds,      // the image ends before, or inside, the sector where the run stopped
  kRecordMissing,  // a sector of the run is not there
  kRecordShort,    // a sector of the run holds less data than a sector
};

// Why a run stopped, in those words.
ShortRead ShortReadOf(RunStop stop);

// One of d88pick's files, as the two runs leave it. Only the bytes that
// both sides read in whole sectors are compared as content: what d88pick
// writes after them is no byte of the disk's, or the part of a sector that
// one side holds and the other may not.
struct FileDiff {
  const char* name = "";
  Presence presence = Presence::kBoth;
  int32_t length = 0;  // of the file (every file of a name has one length)
  // Each side's bytes of whole sectors read, and why not all (on a side
  // that leaves the file).
  int32_t readA = 0;
  int32_t readB = 0;
  ShortRead shortA = ShortRead::kNone;
  ShortRead shortB = ShortRead::kNone;
  // Of the bytes both read: those that differ, in runs.
  int32_t differingBytes = 0;
  std::vector<ByteRange> ranges;

  int32_t Compared() const { return readA < readB ? readA : readB; }
  bool Same() const { return presence == Presence::kBoth && readA == readB && differingBytes == 0; }
};

// What the dump recorded of a sector besides its bytes. Plain values, as
// SectorDiff below holds them: SectorMark{} is all zeros.
struct SectorMark {
  int32_t status;
  int32_t deletedMark;
  int32_t density;

  bool operator==(const SectorMark& other) const {
    return status == other.status && deletedMark == other.deletedMark && density == other.density;
  }
  bool operator!=(const SectorMark& other) const { return !(*this == other); }
};

// One sector that is not the same in both: its slot and ID, and how it
// differs. Plain values, so that the thousands a comparison names are
// copied as bytes: SectorDiff{} is all zeros (of a sector in both).
struct SectorDiff {
  int32_t slot;
  int32_t c;
  int32_t h;
  int32_t r;
  int32_t n;
  Presence presence;
  // Of a sector in both: the data bytes that differ (a longer sector's extra
  // bytes among them, of the bytes both hold) and each side's data size, and
  // the bytes of it that each side's image holds; whether the marks differ.
  int32_t differingBytes;
  int32_t sizeA;
  int32_t sizeB;
  int32_t heldA;
  int32_t heldB;
  bool markDiffers;
  SectorMark markA;
  SectorMark markB;
};
static_assert(std::is_trivial<SectorDiff>::value, "named sectors are copied as bytes");
static_assert(static_cast<int>(Presence::kBoth) == 0, "SectorDiff{} is of a sector in both");

// Whether a sector's data stands whole on each side: each image holds as
// many bytes of it as its record gives it.
inline bool HeldWhole(int32_t sizeA, int32_t heldA, int32_t sizeB, int32_t heldB) {
  return heldA == sizeA && heldB == sizeB;
}
inline bool HeldWhole(const SectorDiff& sector) {
  return HeldWhole(sector.sizeA, sector.heldA, sector.sizeB, sector.heldB);
}

// How many sectors of a disk pair fall under each verdict. A sector whose
// data and mark both differ counts under both; one that an image's end cuts
// is never the same.
struct SectorCounts {
  int32_t same = 0;
  int32_t dataDiffers = 0;
  int32_t markedDifferently = 0;
  int32_t onlyInA = 0;
  int32_t onlyInB = 0;
  int32_t cutOff = 0;  // sectors in both whose data the end of an image cuts

  int32_t differingSectors = 0;  // sectors that are not the same, each once
  int32_t Total() const { return same + differingSectors; }
  SectorCounts& operator+=(const SectorCounts& other);
};

// Disk i of A against disk i of B.
struct DiskDiff {
  int32_t index = 0;
  Presence presence = Presence::kBoth;
  SectorCounts counts;
  // The sectors that are not the same, in slot order, the first
  // kMaxNamedSectors of them; the rest are counted.
  std::vector<SectorDiff> sectors;
  int32_t sectorsUnnamed = 0;
  // The slots whose records, on a side, run on past the most that are
  // compared: compared only in part, so never the same.
  std::vector<int32_t> slotsInPart;

  bool Same() const {
    return presence == Presence::kBoth && counts.differingSectors == 0 && slotsInPart.empty();
  }
};

// The most sectors of one disk pair that the comparison names.
constexpr int32_t kMaxNamedSectors = 4096;

// The most records of a track that are compared (core/record_order.h); a
// walk that never ends stops there, so that no track costs more than that
// many records, and its slot is said to be compared in part.
constexpr int32_t kMaxComparedRecords = kMostContentRecords;

// What only the container holds, told on its own and never a difference of
// content.
enum class ContainerFact {
  kImageSize,        // the files' lengths
  kName,             // a disk's name
  kWriteProtect,     // its write-protect flag
  kMedia,            // its media-type byte
  kTableSlots,       // 164 slots, or the older table of 160
  kSizeField,        // its size field
  kOffset,           // where it starts in the image
  kRecordOrder,      // slots whose matched records come in another order
  kRecordPositions,  // slots whose matched records lie elsewhere in the disk
};

struct ContainerLine {
  int32_t disk = -1;  // -1: the image as a whole
  ContainerFact fact = ContainerFact::kImageSize;
  // Each side's value: the name's raw bytes, or a number.
  std::string nameA;
  std::string nameB;
  int64_t a = 0;
  int64_t b = 0;
  std::vector<int32_t> slots;  // for the record facts
};

// Which comparisons to make: both, unless --files or --sectors asks for one.
// The files take a few tracks of each disk, which the reader's own window
// serves best; the sectors take every byte, for which a window of the
// caller's that holds several disks, one for each image, if given, is used
// once the files are cut.
struct DiffChoices {
  bool files = true;
  bool sectors = true;
  uint8_t* sectorWindowA = nullptr;
  uint8_t* sectorWindowB = nullptr;
  int32_t sectorWindowSize = 0;
};

// What one image holds to compare, as d88pick and d88info see it, found
// before anything is compared.
struct ImageSurvey {
  // An archive that d88pick refuses whole (kNone otherwise).
  PackedFormat packed = PackedFormat::kNone;
  // Its disks as every command counts them (core/disk_tally.h); a side
  // with none (an empty file, one too short for a header, zero padding
  // alone, or bytes whose first header leads past the end to no record, as
  // text's do) is no image to compare.
  DiskTally disks;

  bool Refused() const { return packed != PackedFormat::kNone || disks.NoDisk(); }
};

// The records of one slot of one side, as a comparison lists them.
struct SlotRecords {
  TrackRecord records[kMaxComparedRecords];
};

// What comparing the records of one track of each side found. Another slot
// that leads to the same two tracks finds the same, so that a track is
// listed once for all the slots of a crafted disk that lead to it.
struct SlotOutcome {
  bool kept = false;
  int64_t trackA = -1;  // where each side's track starts in its image; -1 for none
  int64_t trackB = -1;
  SectorCounts counts;
  std::vector<SectorDiff> named;  // the first kMaxNamedSectors; their slot is the caller's
  int32_t unnamed = 0;
  bool otherOrder = false;
  // Whether every matched pair lies the same distance apart in the two
  // files (shift: A's position less B's), which is what tells whether its
  // records lie at other positions in their disks.
  bool oneShift = true;
  bool anyMatched = false;
  int64_t shift = 0;
  bool inPart = false;  // a side's listing ran on past the most compared
};

// What a comparison works in, which its caller keeps for the run: the disk
// loop's buffers, what each image's run leaves, the records of a slot of
// each side with room for the data of one record of each, and the patch
// made of the files.
struct DiffWorkspace {
  DiskLoop loop;
  FilesLeft filesOfA;
  FilesLeft filesOfB;
  SlotRecords slotOfA;
  SlotRecords slotOfB;
  uint8_t dataOfA[0xFFFF];
  uint8_t dataOfB[0xFFFF];
  // The slot pairs compared last, whose tracks a later slot may lead to.
  static constexpr int32_t kKeptOutcomes = 4;
  SlotOutcome kept[kKeptOutcomes];
  int32_t nextKept = 0;
  // Room for a disk pair's named sectors, which each pair's list takes over
  // and gives back once the receiver has had it, so that the list grows for
  // the first pair alone.
  std::vector<SectorDiff> sectorRoom;
  // --patch's, made of the two runs' files when one is asked for: about
  // 0.5 MiB that a comparison alone does without.
  std::unique_ptr<Patch> patch;
};

// Runs the disk loop over the open image as d88pick's run meets it, keeping
// what it leaves in files and counting its disks.
ImageSurvey SurveyImage(D88Image& image, DiskLoop& loop, FilesLeft& files);

struct ImageDiff {
  DiffChoices choices;
  int32_t disksA = 0;
  int32_t disksB = 0;
  std::vector<FileDiff> files;  // every file either run leaves, in d88pick's order
  std::vector<ContainerLine> container;
  // Over the disks, which go to a receiver one by one: their sectors, the
  // disks that are not the same, and the slots compared in part, by disk.
  SectorCounts sectors;
  int32_t disksDiffering = 0;
  struct SlotOfDisk {
    int32_t disk;
    int32_t slot;
  };
  std::vector<SlotOfDisk> slotsInPart;

  int32_t FilesDiffering() const;
  int32_t SectorsDiffering() const { return sectors.differingSectors; }
  int32_t SectorsCompared() const { return sectors.Total(); }
  // Whether the content is the same, as far as it was compared: the disk
  // counts, the files and the sectors. The container never counts.
  bool SameContent() const;
};

// Takes each disk pair's comparison as it is made; valid during the call.
class DiskDiffReceiver {
 public:
  virtual void OnDisk(const DiskDiff& disk) = 0;

 protected:
  ~DiskDiffReceiver() = default;
};

// Compares the two open images, surveyed as given into the workspace's
// files: disk i of one against disk i of the other for each disk that
// either survey counts, each handed to disks as it is made. Both readers
// are left with some disk selected; their read errors are theirs to tell.
ImageDiff CompareImages(D88Image& a, D88Image& b, DiffWorkspace& work, const DiffChoices& choices,
                        const ImageSurvey& surveyA, const ImageSurvey& surveyB,
                        DiskDiffReceiver& disks);

// What the two runs leave, file by file, in d88pick's order: A's, then
// those only B leaves (file_diff.cpp).
std::vector<FileDiff> CompareFiles(const FilesLeft& a, const FilesLeft& b);

// The patch that makes the files that A's run leaves into those B's leaves,
// with A's disks added to context, whose image and size the caller gives
// (file_diff.cpp).
MakeOutcome MakeFilesPatch(const FilesLeft& a, const FilesLeft& b, PatchContext& context,
                           Patch& patch);

// Disk index of each against the other, on the sides that presence gives;
// its container facts are added to container (sector_diff.cpp).
DiskDiff CompareDisks(D88Image& a, D88Image& b, DiffWorkspace& work, int32_t index,
                      Presence presence, bool sectors, std::vector<ContainerLine>& container);

#endif  // D88PICK_DIFF_IMAGE_DIFF_H
