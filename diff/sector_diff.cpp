// Disk i of one image against disk i of the other, sector by sector: the
// records of each slot, as the reader lists them, matched by their ID; a
// later record with the ID of an earlier one is matched with the same
// occurrence on the other side. Each slot costs at most kMaxComparedRecords
// records a side and a sort of them, whatever a crafted track holds, and a
// track that several slots lead to is listed once for them.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/record_order.h"
#include "diff/container_diff.h"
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

  int64_t Track(int32_t t) const {
    return image == nullptr || t >= slots ? -1 : image->GetTrackPosition(t);
  }
};

DiskSide SelectSide(D88Image& image, int32_t index, bool present) {
  DiskSide side;
  if (!present || !image.SelectDisk(index)) return side;
  side.image = &image;
  side.slots = image.GetTableSlots();
  side.start = image.GetDiskStart();
  return side;
}

SectorMark MarkOf(const TrackRecord& record) {
  return {record.status, record.deletedMark, record.density};
}

SectorDiff SectorOf(const TrackRecord& record, Presence presence) {
  SectorDiff diff;
  diff.c = record.c;
  diff.h = record.h;
  diff.r = record.r;
  diff.n = record.n;
  diff.presence = presence;
  return diff;
}

// A record's data, from the reader's window where it holds them whole, else
// copied into copy as far as the image holds them; held is how many.
const uint8_t* DataOf(D88Image& image, const TrackRecord& record, uint8_t* copy, int32_t& held) {
  const uint8_t* whole = image.HeldRecordData(record);
  if (whole != nullptr) {
    held = record.dataSize;
    return whole;
  }
  held = image.ReadRecordData(record, copy, kLargestRecordData);
  return copy;
}

// The bytes of a and b that differ, counted eight at a time: a byte of the
// two words' xor is not zero exactly when, with its low seven bits added to
// 0x7F, or-ed with itself, its high bit is set.
int32_t CountDiffering(const uint8_t* a, const uint8_t* b, int32_t count) {
  constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  int32_t differing = 0;
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    const uint64_t d = x ^ y;
    if (d == 0) continue;
    differing += __builtin_popcountll((d | ((d & kLow) + kLow)) & kHigh);
  }
  for (; i < count; ++i) differing += a[i] != b[i] ? 1 : 0;
  return differing;
}

// The data of a pair of records compared as far as both sides hold it, a
// longer sector's extra bytes counted as differing; each side's held bytes
// are told. The two readers' windows are their own, so the data of one
// record of each are held at once.
int32_t DifferingBytes(D88Image& a, const TrackRecord& recordA, D88Image& b,
                       const TrackRecord& recordB, DiffWorkspace& work, SectorDiff& sector) {
  const uint8_t* bytesA = DataOf(a, recordA, work.dataOfA, sector.heldA);
  const uint8_t* bytesB = DataOf(b, recordB, work.dataOfB, sector.heldB);
  const int32_t common = std::min(sector.heldA, sector.heldB);
  const int32_t longer = std::max(recordA.dataSize, recordB.dataSize);
  const int32_t shorter = std::min(recordA.dataSize, recordB.dataSize);
  const int32_t extra = longer - shorter;
  if (std::memcmp(bytesA, bytesB, static_cast<size_t>(common)) == 0) return extra;
  return extra + CountDiffering(bytesA, bytesB, common);
}

// Whether both listings give the same IDs in the same order: then record i
// of one is matched with record i of the other, as most pairs of dumps have
// it, with no sort.
bool SameIds(const TrackRecord* a, int32_t countA, const TrackRecord* b, int32_t countB) {
  if (countA != countB) return false;
  for (int32_t i = 0; i < countA; ++i) {
    if (RecordIdKey(a[i]) != RecordIdKey(b[i])) return false;
  }
  return true;
}

// The comparison of the tracks of one slot pair, into an outcome.
class TrackComparer {
 public:
  TrackComparer(const DiskSide& a, const DiskSide& b, DiffWorkspace& work, SlotOutcome& outcome)
      : a(a),
        b(b),
        work(work),
        recordsOfA(work.slotOfA.records),
        recordsOfB(work.slotOfB.records),
        outcome(outcome) {}

  void Compare(int32_t t) {
    const int32_t countA = List(a, t, recordsOfA);
    const int32_t countB = List(b, t, recordsOfB);
    if (SameIds(recordsOfA, countA, recordsOfB, countB)) {
      for (int32_t i = 0; i < countA; ++i) Pair(i, i);
      return;
    }
    const std::vector<KeyedRecord> keyedA = InIdOrder(recordsOfA, countA);
    const std::vector<KeyedRecord> keyedB = InIdOrder(recordsOfB, countB);
    std::vector<std::pair<int32_t, int32_t>> matched;
    size_t i = 0, j = 0;
    while (i < keyedA.size() || j < keyedB.size()) {
      if (j == keyedB.size() || (i < keyedA.size() && keyedA[i].first < keyedB[j].first)) {
        OnlyIn(recordsOfA[keyedA[i++].second], Presence::kOnlyInA);
      } else if (i == keyedA.size() || keyedB[j].first < keyedA[i].first) {
        OnlyIn(recordsOfB[keyedB[j++].second], Presence::kOnlyInB);
      } else {
        matched.emplace_back(keyedA[i].second, keyedB[j].second);
        Pair(keyedA[i++].second, keyedB[j++].second);
      }
    }
    std::sort(matched.begin(), matched.end());
    outcome.otherOrder =
        !std::is_sorted(matched.begin(), matched.end(),
                        [](const auto& x, const auto& y) { return x.second < y.second; });
  }

 private:
  int32_t List(const DiskSide& side, int32_t t, TrackRecord* records) {
    if (side.Track(t) < 0) return 0;
    const TrackListing listing = side.image->ListTrackRecords(t, records, kMaxComparedRecords);
    if (listing.end == ListingEnd::kLimitReached) outcome.inPart = true;
    return listing.records;
  }

  void Name(const SectorDiff& sector) {
    ++outcome.counts.differingSectors;
    if (static_cast<int32_t>(outcome.named.size()) < kMaxNamedSectors) {
      outcome.named.push_back(sector);
    } else {
      ++outcome.unnamed;
    }
  }

  void OnlyIn(const TrackRecord& record, Presence presence) {
    SectorDiff sector = SectorOf(record, presence);
    if (presence == Presence::kOnlyInA) {
      ++outcome.counts.onlyInA;
      sector.sizeA = record.dataSize;
      sector.markA = MarkOf(record);
    } else {
      ++outcome.counts.onlyInB;
      sector.sizeB = record.dataSize;
      sector.markB = MarkOf(record);
    }
    Name(sector);
  }

  // Records indexA of A's listing and indexB of B's, of one ID.
  void Pair(int32_t indexA, int32_t indexB) {
    const TrackRecord& recordA = recordsOfA[indexA];
    const TrackRecord& recordB = recordsOfB[indexB];
    const int64_t shift = recordA.dataPosition - recordB.dataPosition;
    if (outcome.anyMatched && shift != outcome.shift) outcome.oneShift = false;
    outcome.anyMatched = true;
    outcome.shift = shift;
    Both(recordA, recordB);
  }

  void Both(const TrackRecord& recordA, const TrackRecord& recordB) {
    // A side without its disk lists no record, so both are here; said for
    // the analyser, which cannot follow the listings.
    if (a.image == nullptr || b.image == nullptr) return;
    SectorDiff sector = SectorOf(recordA, Presence::kBoth);
    sector.sizeA = recordA.dataSize;
    sector.sizeB = recordB.dataSize;
    sector.markA = MarkOf(recordA);
    sector.markB = MarkOf(recordB);
    sector.markDiffers = sector.markA != sector.markB;
    sector.differingBytes = DifferingBytes(*a.image, recordA, *b.image, recordB, work, sector);
    const bool whole = HeldWhole(sector);
    if (sector.differingBytes == 0 && !sector.markDiffers && whole) {
      ++outcome.counts.same;
      return;
    }
    if (sector.differingBytes > 0) ++outcome.counts.dataDiffers;
    if (sector.markDiffers) ++outcome.counts.markedDifferently;
    if (!whole) ++outcome.counts.cutOff;
    Name(sector);
  }

  const DiskSide& a;
  const DiskSide& b;
  DiffWorkspace& work;
  TrackRecord* recordsOfA;
  TrackRecord* recordsOfB;
  SlotOutcome& outcome;
};

// The outcome of slot t's pair: one kept from a slot that led to the same
// two tracks, or a comparison made now and kept.
const SlotOutcome& OutcomeOf(const DiskSide& a, const DiskSide& b, DiffWorkspace& work, int32_t t) {
  const int64_t trackA = a.Track(t);
  const int64_t trackB = b.Track(t);
  const auto found =
      std::find_if(std::begin(work.kept), std::end(work.kept), [&](const SlotOutcome& kept) {
        return kept.kept && kept.trackA == trackA && kept.trackB == trackB;
      });
  if (found != std::end(work.kept)) return *found;
  SlotOutcome& outcome = work.kept[work.nextKept];
  work.nextKept = (work.nextKept + 1) % DiffWorkspace::kKeptOutcomes;
  outcome = SlotOutcome();
  outcome.trackA = trackA;
  outcome.trackB = trackB;
  TrackComparer comparer(a, b, work, outcome);
  comparer.Compare(t);
  // A walk that met a read error may have stopped where the image goes on.
  const bool readCleanly = (a.image == nullptr || !a.image->HasReadError()) &&
                           (b.image == nullptr || !b.image->HasReadError());
  outcome.kept = readCleanly;
  return outcome;
}

// Slot t's outcome added to the disk's counts and named sectors.
void AddSlot(const SlotOutcome& outcome, int32_t t, DiskDiff& disk) {
  disk.counts += outcome.counts;
  for (const SectorDiff& named : outcome.named) {
    if (static_cast<int32_t>(disk.sectors.size()) < kMaxNamedSectors) {
      disk.sectors.push_back(named);
      disk.sectors.back().slot = t;
    } else {
      ++disk.sectorsUnnamed;
    }
  }
  disk.sectorsUnnamed += outcome.unnamed;
  if (outcome.inPart) disk.slotsInPart.push_back(t);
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
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    if (sideA.Track(t) < 0 && sideB.Track(t) < 0) continue;
    const SlotOutcome& outcome = OutcomeOf(sideA, sideB, work, t);
    AddSlot(outcome, t, disk);
    if (outcome.otherOrder) otherOrder.push_back(t);
    const bool elsewhere =
        outcome.anyMatched && (!outcome.oneShift || outcome.shift != sideA.start - sideB.start);
    if (elsewhere) otherPositions.push_back(t);
  }
  if (bothSelected) {
    AddSlots(container, index, ContainerFact::kRecordOrder, std::move(otherOrder));
    AddSlots(container, index, ContainerFact::kRecordPositions, std::move(otherPositions));
  }
  return disk;
}
