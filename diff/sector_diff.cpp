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
#include "diff/differing_bytes.h"
#include "diff/image_diff.h"

namespace {

// A record's data is at most 0xFFFF bytes.
constexpr int32_t kLargestRecordData = 0xFFFF;
static_assert(sizeof DiffWorkspace::dataOfA == kLargestRecordData, "room for any record's data");

// One side of a disk pair: its reader with the disk selected, or none, and
// where each slot's track starts (-1 for none), as the reader gives it.
struct DiskSide {
  D88Image* image = nullptr;
  int64_t start = 0;
  int64_t tracks[TrackTable::kTrackCount];

  int64_t Track(int32_t t) const { return tracks[t]; }
};

// A slot past the table's slots that lead to records has none here.
void SelectSide(D88Image& image, int32_t index, bool present, DiskSide& side) {
  std::fill(std::begin(side.tracks), std::end(side.tracks), -1);
  if (!present || !image.SelectDisk(index)) return;
  side.image = &image;
  side.start = image.GetDiskStart();
  const int32_t slots = image.GetTableSlots();
  for (int32_t t = 0; t < slots; ++t) side.tracks[t] = image.GetTrackPosition(t);
}

SectorMark MarkOf(const TrackRecord& record) {
  return {record.status, record.deletedMark, record.density};
}

// A sector named as not the same: its record's ID, and where it is found.
void SetId(const TrackRecord& record, Presence presence, SectorDiff& sector) {
  sector.c = record.c;
  sector.h = record.h;
  sector.r = record.r;
  sector.n = record.n;
  sector.presence = presence;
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

// The data of a pair of records compared as far as both sides hold it, a
// longer sector's extra bytes counted as differing; each side's held bytes
// are told. The two readers' windows are their own, so the data of one
// record of each are held at once.
int32_t DifferingBytes(D88Image& a, const TrackRecord& recordA, D88Image& b,
                       const TrackRecord& recordB, DiffWorkspace& work, int32_t& heldA,
                       int32_t& heldB) {
  const uint8_t* bytesA = DataOf(a, recordA, work.dataOfA, heldA);
  const uint8_t* bytesB = DataOf(b, recordB, work.dataOfB, heldB);
  const int32_t common = std::min(heldA, heldB);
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
    TrackListing listingA;
    const int32_t countA = List(a, t, recordsOfA, listingA);
    if (CompareAsBytes(t, listingA)) return;
    TrackListing listingB;
    const int32_t countB = List(b, t, recordsOfB, listingB);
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
  int32_t List(const DiskSide& side, int32_t t, TrackRecord* records, TrackListing& listing) {
    if (side.Track(t) < 0) return 0;
    listing = side.image->ListTrackRecords(t, records, kMaxComparedRecords);
    if (listing.end == ListingEnd::kLimitReached) outcome.inPart = true;
    return listing.records;
  }

  // Compares slot t where B's track holds, as far as A's listing read, the
  // same bytes as A's track, or the same record headers at the same places:
  // then B lists the same records, each as far from its track's start, and
  // every pair is matched, the same data and marks, or the same marks and
  // their data compared, all of it held whole. The bytes are compared where
  // the two windows hold them. False where B's track is not so, or the
  // windows cannot hold what A's listing read.
  bool CompareAsBytes(int32_t t, const TrackListing& listingA) {
    const int64_t trackA = a.Track(t);
    const int64_t trackB = b.Track(t);
    if (listingA.records == 0 || trackB < 0) return false;
    const int64_t length = D88Image::ListedBytes(listingA, recordsOfA);
    if (length <= 0 || length > D88Image::kReadWindowSize) return false;
    const auto bytes = static_cast<int32_t>(length);
    const uint8_t* bytesA = a.image->HeldBytes(trackA, bytes);
    const uint8_t* bytesB = bytesA == nullptr ? nullptr : b.image->HeldBytes(trackB, bytes);
    if (bytesB == nullptr) return false;
    if (std::memcmp(bytesA, bytesB, static_cast<size_t>(bytes)) == 0) {
      outcome.counts.same += listingA.records;
    } else if (D88Image::HoldsListedHeaders(listingA, recordsOfA, bytesA, bytesB)) {
      PairData(trackA, trackB, listingA.records, bytesA, bytesB);
    } else {
      return false;
    }
    // Every pair lies as far apart as the two tracks.
    NoteShift(trackA - trackB);
    return true;
  }

  // The records of A's listing and their copies on B's track, bytesA and
  // bytesB from the tracks' starts on: the same IDs, marks and sizes, each
  // pair the same exactly where its data is.
  void PairData(int64_t trackA, int64_t trackB, int32_t count, const uint8_t* bytesA,
                const uint8_t* bytesB) {
    for (int32_t i = 0; i < count; ++i) {
      const TrackRecord& record = recordsOfA[i];
      const int64_t at = record.dataPosition - trackA;
      const int32_t size = record.dataSize;
      const uint8_t* dataA = bytesA + at;
      const uint8_t* dataB = bytesB + at;
      if (std::memcmp(dataA, dataB, static_cast<size_t>(size)) == 0) {
        ++outcome.counts.same;
        continue;
      }
      TrackRecord onB = record;
      onB.dataPosition = trackB + at;
      Judge(record, onB, CountDiffering(dataA, dataB, size), size, size);
    }
  }

  void NoteShift(int64_t shift) {
    if (outcome.anyMatched && shift != outcome.shift) outcome.oneShift = false;
    outcome.anyMatched = true;
    outcome.shift = shift;
  }

  // Counts a sector that is not the same, and gives the outcome's room to
  // name it in, or nullptr past the most that are named.
  SectorDiff* Name() {
    ++outcome.counts.differingSectors;
    if (static_cast<int32_t>(outcome.named.size()) < kMaxNamedSectors) {
      outcome.named.push_back(SectorDiff{});
      return &outcome.named.back();
    }
    ++outcome.unnamed;
    return nullptr;
  }

  void OnlyIn(const TrackRecord& record, Presence presence) {
    const bool inA = presence == Presence::kOnlyInA;
    ++(inA ? outcome.counts.onlyInA : outcome.counts.onlyInB);
    SectorDiff* sector = Name();
    if (sector == nullptr) return;
    SetId(record, presence, *sector);
    (inA ? sector->sizeA : sector->sizeB) = record.dataSize;
    (inA ? sector->markA : sector->markB) = MarkOf(record);
  }

  // Records indexA of A's listing and indexB of B's, of one ID.
  void Pair(int32_t indexA, int32_t indexB) {
    const TrackRecord& recordA = recordsOfA[indexA];
    const TrackRecord& recordB = recordsOfB[indexB];
    NoteShift(recordA.dataPosition - recordB.dataPosition);
    Both(recordA, recordB);
  }

  void Both(const TrackRecord& recordA, const TrackRecord& recordB) {
    // A side without its disk lists no record, so both are here; said for
    // the analyser, which cannot follow the listings.
    if (a.image == nullptr || b.image == nullptr) return;
    int32_t heldA = 0;
    int32_t heldB = 0;
    const int32_t differing =
        DifferingBytes(*a.image, recordA, *b.image, recordB, work, heldA, heldB);
    Judge(recordA, recordB, differing, heldA, heldB);
  }

  // A pair of one ID, whose data differ in differing bytes, of which each
  // side's image holds heldA and heldB bytes: the same, or counted under
  // each way it is not and named.
  inline __attribute__((always_inline)) void Judge(const TrackRecord& recordA,
                                                   const TrackRecord& recordB, int32_t differing,
                                                   int32_t heldA, int32_t heldB) {
    const SectorMark markA = MarkOf(recordA);
    const SectorMark markB = MarkOf(recordB);
    const bool markDiffers = markA != markB;
    const bool whole = HeldWhole(recordA.dataSize, heldA, recordB.dataSize, heldB);
    if (differing == 0 && !markDiffers && whole) {
      ++outcome.counts.same;
      return;
    }
    if (differing > 0) ++outcome.counts.dataDiffers;
    if (markDiffers) ++outcome.counts.markedDifferently;
    if (!whole) ++outcome.counts.cutOff;
    SectorDiff* sector = Name();
    if (sector == nullptr) return;
    SetId(recordA, Presence::kBoth, *sector);
    sector->differingBytes = differing;
    sector->sizeA = recordA.dataSize;
    sector->sizeB = recordB.dataSize;
    sector->heldA = heldA;
    sector->heldB = heldB;
    sector->markDiffers = markDiffers;
    sector->markA = markA;
    sector->markB = markB;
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
  // The named sectors' room stays for the next slot's.
  std::vector<SectorDiff> named = std::move(outcome.named);
  named.clear();
  outcome = SlotOutcome();
  outcome.named = std::move(named);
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
  const auto named = static_cast<int32_t>(outcome.named.size());
  const int32_t room = std::max(0, kMaxNamedSectors - static_cast<int32_t>(disk.sectors.size()));
  const int32_t taken = std::min(named, room);
  for (int32_t k = 0; k < taken; ++k) {
    disk.sectors.push_back(outcome.named[static_cast<size_t>(k)]);
    disk.sectors.back().slot = t;
  }
  disk.sectorsUnnamed += named - taken + outcome.unnamed;
  if (outcome.inPart) disk.slotsInPart.push_back(t);
}

}  // namespace

DiskDiff CompareDisks(D88Image& a, D88Image& b, DiffWorkspace& work, int32_t index,
                      Presence presence, bool sectors, std::vector<ContainerLine>& container) {
  DiskDiff disk;
  disk.index = index;
  disk.presence = presence;
  disk.sectors = std::move(work.sectorRoom);
  disk.sectors.clear();
  const bool inA = presence != Presence::kOnlyInB;
  const bool inB = presence != Presence::kOnlyInA;
  DiskSide sideA;
  DiskSide sideB;
  SelectSide(a, index, inA, sideA);
  SelectSide(b, index, inB, sideB);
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
