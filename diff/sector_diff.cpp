// Disk i of one image against disk i of the other, sector by sector: the
// records of each slot, as the reader lists them, matched by their ID; a
// later record with the ID of an earlier one is matched with the same
// occurrence on the other side. Each slot costs at most kMaxComparedRecords
// records a side and a sort of them, whatever a crafted track holds.
#include <algorithm>
#include <cstring>
#include <utility>

#include "diff/image_diff.h"

namespace {

// A record's data is at most 0xFFFF bytes.
constexpr int32_t kLargestRecordData = 0xFFFF;
static_assert(sizeof DiffWorkspace::dataOfA == kLargestRecordData, "room for any record's data");

// One side of a disk pair: its reader with the disk selected, or none.
struct DiskSide {
  D88Image* image = nullptr;
  int32_t slots = 0;  // the table's slots that lead to records
  int64_t start = 0;
};

DiskSide SelectSide(D88Image& image, int32_t index, bool present) {
  DiskSide side;
  if (!present || !image.SelectDisk(index)) return side;
  side.image = &image;
  side.slots = image.GetTableSlots();
  side.start = image.GetDiskStart();
  return side;
}

int32_t ListSlot(const DiskSide& side, int32_t t, TrackRecord* records) {
  if (side.image == nullptr || t >= side.slots) return 0;
  return side.image->ListTrackRecords(t, records, kMaxComparedRecords).records;
}

uint32_t IdKey(const TrackRecord& record) {
  return (uint32_t{record.c} << 24) | (uint32_t{record.h} << 16) | (uint32_t{record.r} << 8) |
         record.n;
}

// The records of a listing by ID, and within one ID in the order listed.
using KeyedRecord = std::pair<uint32_t, int32_t>;

std::vector<KeyedRecord> ByKey(const TrackRecord* records, int32_t count) {
  std::vector<KeyedRecord> keyed(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) keyed[static_cast<size_t>(i)] = {IdKey(records[i]), i};
  std::sort(keyed.begin(), keyed.end());
  return keyed;
}

SectorMark MarkOf(const TrackRecord& record) {
  return {record.status, record.deletedMark, record.density};
}

SectorDiff SectorOf(int32_t slot, const TrackRecord& record, Presence presence) {
  SectorDiff diff;
  diff.slot = slot;
  diff.c = record.c;
  diff.h = record.h;
  diff.r = record.r;
  diff.n = record.n;
  diff.presence = presence;
  return diff;
}

// A record's data, from the reader's window where it holds them whole, else
// copied into copy as far as the image holds them.
const uint8_t* DataOf(D88Image& image, const TrackRecord& record, uint8_t* copy, int32_t& length) {
  const uint8_t* held = image.HeldRecordData(record);
  if (held != nullptr) {
    length = record.dataSize;
    return held;
  }
  length = image.ReadRecordData(record, copy, kLargestRecordData);
  return copy;
}

// The two readers' windows are their own, so the data of one record of each
// are held at once.
int32_t DifferingBytes(D88Image& a, const TrackRecord& recordA, D88Image& b,
                       const TrackRecord& recordB, DiffWorkspace& work) {
  int32_t gotA = 0;
  int32_t gotB = 0;
  const uint8_t* bytesA = DataOf(a, recordA, work.dataOfA, gotA);
  const uint8_t* bytesB = DataOf(b, recordB, work.dataOfB, gotB);
  const int32_t common = std::min(gotA, gotB);
  int32_t differing = std::max(gotA, gotB) - common;
  if (std::memcmp(bytesA, bytesB, static_cast<size_t>(common)) == 0) return differing;
  for (int32_t i = 0; i < common; ++i) differing += bytesA[i] != bytesB[i] ? 1 : 0;
  return differing;
}

// Whether both listings give the same IDs in the same order: then record i
// of one is matched with record i of the other, as most pairs of dumps have
// it, with no sort.
bool SameIds(const TrackRecord* a, int32_t countA, const TrackRecord* b, int32_t countB) {
  if (countA != countB) return false;
  for (int32_t i = 0; i < countA; ++i) {
    if (IdKey(a[i]) != IdKey(b[i])) return false;
  }
  return true;
}

// What one slot of the pair says, for the disk's counts, its named sectors
// and its container facts.
class SlotComparer {
 public:
  SlotComparer(const DiskSide& a, const DiskSide& b, DiffWorkspace& work, DiskDiff& disk)
      : a(a),
        b(b),
        work(work),
        recordsOfA(work.slotOfA.records),
        recordsOfB(work.slotOfB.records),
        disk(disk) {}

  // Compares slot t; whether its matched records come in another order or
  // lie elsewhere in the disk is told in the two flags.
  void Compare(int32_t t, bool& otherOrder, bool& otherPositions) {
    const int32_t countA = ListSlot(a, t, recordsOfA);
    const int32_t countB = ListSlot(b, t, recordsOfB);
    otherOrder = false;
    otherPositions = false;
    if (SameIds(recordsOfA, countA, recordsOfB, countB)) {
      for (int32_t i = 0; i < countA; ++i) Pair(t, i, i, otherPositions);
      return;
    }
    const std::vector<KeyedRecord> keyedA = ByKey(recordsOfA, countA);
    const std::vector<KeyedRecord> keyedB = ByKey(recordsOfB, countB);
    std::vector<std::pair<int32_t, int32_t>> matched;
    size_t i = 0, j = 0;
    while (i < keyedA.size() || j < keyedB.size()) {
      if (j == keyedB.size() || (i < keyedA.size() && keyedA[i].first < keyedB[j].first)) {
        OnlyIn(t, recordsOfA[keyedA[i++].second], Presence::kOnlyInA);
      } else if (i == keyedA.size() || keyedB[j].first < keyedA[i].first) {
        OnlyIn(t, recordsOfB[keyedB[j++].second], Presence::kOnlyInB);
      } else {
        matched.emplace_back(keyedA[i].second, keyedB[j].second);
        Pair(t, keyedA[i++].second, keyedB[j++].second, otherPositions);
      }
    }
    std::sort(matched.begin(), matched.end());
    otherOrder = !std::is_sorted(matched.begin(), matched.end(),
                                 [](const auto& x, const auto& y) { return x.second < y.second; });
  }

 private:
  void Name(const SectorDiff& sector) {
    ++disk.counts.differingSectors;
    if (static_cast<int32_t>(disk.sectors.size()) < kMaxNamedSectors) {
      disk.sectors.push_back(sector);
    } else {
      ++disk.sectorsUnnamed;
    }
  }

  void OnlyIn(int32_t t, const TrackRecord& record, Presence presence) {
    SectorDiff sector = SectorOf(t, record, presence);
    if (presence == Presence::kOnlyInA) {
      ++disk.counts.onlyInA;
      sector.sizeA = record.dataSize;
      sector.markA = MarkOf(record);
    } else {
      ++disk.counts.onlyInB;
      sector.sizeB = record.dataSize;
      sector.markB = MarkOf(record);
    }
    Name(sector);
  }

  // Records indexA of A's listing and indexB of B's, of one ID; whether they
  // lie elsewhere in their disks is added to otherPositions.
  void Pair(int32_t t, int32_t indexA, int32_t indexB, bool& otherPositions) {
    const TrackRecord& recordA = recordsOfA[indexA];
    const TrackRecord& recordB = recordsOfB[indexB];
    if (recordA.dataPosition - a.start != recordB.dataPosition - b.start) otherPositions = true;
    Both(t, recordA, recordB);
  }

  void Both(int32_t t, const TrackRecord& recordA, const TrackRecord& recordB) {
    // A side without its disk lists no record, so both are here; said for
    // the analyser, which cannot follow the listings.
    if (a.image == nullptr || b.image == nullptr) return;
    SectorDiff sector = SectorOf(t, recordA, Presence::kBoth);
    sector.sizeA = recordA.dataSize;
    sector.sizeB = recordB.dataSize;
    sector.markA = MarkOf(recordA);
    sector.markB = MarkOf(recordB);
    sector.markDiffers = sector.markA != sector.markB;
    sector.differingBytes = DifferingBytes(*a.image, recordA, *b.image, recordB, work);
    if (sector.differingBytes == 0 && !sector.markDiffers) {
      ++disk.counts.same;
      return;
    }
    if (sector.differingBytes > 0) ++disk.counts.dataDiffers;
    if (sector.markDiffers) ++disk.counts.markedDifferently;
    Name(sector);
  }

  const DiskSide& a;
  const DiskSide& b;
  DiffWorkspace& work;
  TrackRecord* recordsOfA;
  TrackRecord* recordsOfB;
  DiskDiff& disk;
};

void AddNumber(std::vector<ContainerLine>& container, int32_t disk, ContainerFact fact, int64_t a,
               int64_t b) {
  if (a == b) return;
  ContainerLine line;
  line.disk = disk;
  line.fact = fact;
  line.a = a;
  line.b = b;
  container.push_back(line);
}

void AddSlots(std::vector<ContainerLine>& container, int32_t disk, ContainerFact fact,
              std::vector<int32_t> slots) {
  if (slots.empty()) return;
  ContainerLine line;
  line.disk = disk;
  line.fact = fact;
  line.slots = std::move(slots);
  container.push_back(line);
}

// The headers' facts of a pair whose both disks are selected.
void CompareHeaders(D88Image& a, D88Image& b, int32_t index,
                    std::vector<ContainerLine>& container) {
  const std::string nameA = a.GetDiskName();
  const std::string nameB = b.GetDiskName();
  if (nameA != nameB) {
    ContainerLine line;
    line.disk = index;
    line.fact = ContainerFact::kName;
    line.nameA = nameA;
    line.nameB = nameB;
    container.push_back(line);
  }
  AddNumber(container, index, ContainerFact::kWriteProtect, a.GetWriteProtect(),
            b.GetWriteProtect());
  AddNumber(container, index, ContainerFact::kMedia, a.GetMediaType(), b.GetMediaType());
  AddNumber(container, index, ContainerFact::kTableSlots, a.GetTableSlots(), b.GetTableSlots());
  AddNumber(container, index, ContainerFact::kSizeField, a.GetDiskSize(), b.GetDiskSize());
  AddNumber(container, index, ContainerFact::kOffset, a.GetDiskStart(), b.GetDiskStart());
}

}  // namespace

DiskDiff CompareDisks(D88Image& a, D88Image& b, DiffWorkspace& work, int32_t index,
                      Presence presence, bool sectors, std::vector<ContainerLine>& container) {
  DiskDiff disk;
  disk.index = index;
  disk.presence = presence;
  const bool inA = presence != Presence::kOnlyInB;
  const bool inB = presence != Presence::kOnlyInA;
  const DiskSide sideA = SelectSide(a, index, inA);
  const DiskSide sideB = SelectSide(b, index, inB);
  const bool bothSelected = sideA.image != nullptr && sideB.image != nullptr;
  if (bothSelected) CompareHeaders(a, b, index, container);
  if (!sectors) return disk;
  std::vector<int32_t> otherOrder;
  std::vector<int32_t> otherPositions;
  SlotComparer slots(sideA, sideB, work, disk);
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    bool order = false;
    bool positions = false;
    slots.Compare(t, order, positions);
    if (order) otherOrder.push_back(t);
    if (positions) otherPositions.push_back(t);
  }
  if (bothSelected) {
    AddSlots(container, index, ContainerFact::kRecordOrder, std::move(otherOrder));
    AddSlots(container, index, ContainerFact::kRecordPositions, std::move(otherPositions));
  }
  return disk;
}
