// D88Image: reads the disks of a D88 image file. It indexes the disks found
// back to back in the file, selects one, and reads sectors of the selected
// disk by their ID. It only ever reads the image, and it allocates nothing:
// the index, the selected disk's header data, the read window and the memo of
// the tracks walked all live in the object. Every rule of the format's walks
// lives here: where a search, a run or a listing of a track ends, and why.
#ifndef D88PICK_IMAGE_D88_IMAGE_H
#define D88PICK_IMAGE_D88_IMAGE_H

#include <cstdint>

#include "image/d88_layout.h"
#include "image/file_io.h"
#include "image/image_facts.h"
#include "image/image_file.h"
#include "image/track_memo.h"

// One record of a track as a walk over the track meets it: its sector ID, the
// two header fields that steer a walk, and what the dump recorded of the
// sector (the values of d88_layout.h).
// A listing fills in every field of each record it lists; its room is left
// as it is before, so that room for many records costs nothing until used.
struct TrackRecord {
  uint8_t c;
  uint8_t h;
  uint8_t r;
  uint8_t n;
  int32_t count;     // records in the track, as this record gives it
  int32_t dataSize;  // data bytes that this record's header announces
  bool dataWhole;    // whether the image holds all of them
  uint8_t density;
  uint8_t deletedMark;
  uint8_t status;
  int64_t dataPosition;  // where its data begins in the image file
};

// Why a listing of a track's records ended.
enum class ListingEnd {
  kNoTrack,       // no disk selected, no such slot, or its table entry is 0
  kOutsideDisk,   // the table entry lies beyond the disk's size field
  kLastRecord,    // a record whose own count says that it is the last
  kLimitReached,  // as many records were listed as were asked for
  kImageEnds,     // the image ends before the next record's header is whole
};

// A listing of a track's records.
struct TrackListing {
  int32_t records = 0;  // how many were listed
  ListingEnd end = ListingEnd::kNoTrack;
  // The first record listed at which every search of the track stops before
  // it compares the record's ID (a count of 0), or records when none does.
  int32_t searchStop = 0;
};

// Why a run of sectors stopped before its length.
enum class RunStop {
  kNone,       // it did not: the run was read in full
  kNotFound,   // the walk of the sector's track has no record with its ID
  kImageEnds,  // the walk of its track reached the image's end before such a record
  kShort,      // found, with less data than a sector of the run's size code
  kCutOff,     // found, but the image ends (or cannot be read) inside its data
};

// Where the bytes of one sector of a run lie in the image file.
struct SectorPlace {
  int64_t position;
  int32_t length;  // as many as the run took from there
};

// What a run of sectors read, and where it stopped.
struct RunResult {
  int32_t bytes = 0;  // of the whole sectors read
  // Of buffer, the bytes the run filled: those, and what it delivered of the
  // sector it stopped at. What lies after them it left as it was.
  int32_t delivered = 0;
  RunStop stop = RunStop::kNone;
  // The sector that was not read in full, when stop is not kNone.
  int32_t stopT = -1;
  int32_t stopC = -1;
  int32_t stopH = -1;
  int32_t stopR = -1;
  int32_t placeCount = 0;  // SectorPlaces filled in, one for each sector that gave bytes
  // Of the sectors whose records the run found (those read in full, and the
  // one it stopped at when it found that), those whose records the dump marks.
  int32_t markedSectors = 0;
};

// One sector of a run: the slot it is searched in and its ID but the size code.
struct RunSector {
  int32_t t;
  int32_t c;
  int32_t h;
  int32_t r;
};

// What the reader reads as the image's structure rather than as sector data.
enum class StructureRead {
  kDiskHeader,    // a disk's header with its track table, as indexed or selected
  kRecordHeader,  // a record's header, as a walk or a listing of a track reads it
};

// Told of each stretch of the file that the reader reads as structure: its
// position and the bytes read there.
using StructureWatcher = void (*)(void* context, StructureRead what, int64_t position,
                                  int32_t length);

// Whether the selected disk holds a record at all. A slot's entry is taken
// here as the offset a writer of the image meant, whatever the size field
// says, so that a disk whose size field shuts out its records is told apart
// from one that has none.
enum class DiskRecords {
  kSome,       // some slot that the reads can use leads to a whole record header
  kShutOut,    // slots lead to whole record headers, but the size field (or the
               // 32-bit sum of the disk's start and an entry) shuts out every one
  kImageEnds,  // slots have entries, but the image ends before any record header is whole
  kNone,       // every entry of the table is 0: an unformatted disk, or zero padding
};

// Bytes that follow the last disk but make no whole header.
struct TrailingBytes {
  int32_t count = 0;
  bool allZero = true;
};

class D88Image {
 public:
  // The reader's read window, against which a test can lay out records.
  static constexpr int32_t kReadWindowSize = ImageFile::kWindowSize;

  D88Image() noexcept;
  ~D88Image() { Close(); }
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // Opens the file at path for reading; false when the file cannot be opened
  // or its first read fails (a folder, say). Its disks are indexed as the
  // calls below need them: an image without a single whole header still
  // opens (with no disks). A pipe or other
  // stream that cannot seek is read through a temporary file into which it is
  // copied as far as the reads reach. A path always starts from a new
  // reader's state: no disk selected, no read error. nullptr closes the image
  // instead (Close) and returns true. On Windows path is UTF-8, so that every
  // file name can be spelt.
  bool Open(const char* path);
  // Open, of the file open on a C runtime descriptor (a temporary file that
  // has no name), which the reader reads through a descriptor of its own:
  // the caller's stays open, its position unmoved.
  bool OpenDescriptor(int descriptor);
  // Closes the image, keeping the selected disk's name.
  void Close();
  // The disks of the index: one after another, each header's size field
  // leading to the next, any whole header a disk, up to kMaxDisks. The count
  // and the calls after it read the headers no read has reached yet aside,
  // leaving the window where it is.
  int32_t GetDiskCount();
  // Whether the index holds disk index, reading the headers up to it
  // through the window: a loop over the disks reads each with its tracks.
  bool HasDisk(int32_t index) { return (index >= 0 && index < diskCount) || IndexThrough(index); }
  // Where indexed disk index starts, and its size field, as the index found
  // them (0 for an index out of range).
  int32_t GetIndexedOffset(int32_t index) {
    if (index >= diskCount) CompleteIndex();
    return index >= 0 && index < diskCount ? diskOffsets[index] : 0;
  }
  int32_t GetIndexedSize(int32_t index);

  // Whether some read or seek of the image failed since Open: the stream
  // reported an error, as distinct from the image simply ending. The reads
  // that met it delivered what they could.
  bool HasReadError() const { return file.HasReadError(); }
  // The system's reason (an errno value) for the last failure of Open or of a
  // read of the image, or 0; and whether that failure was one of the
  // temporary copy of a stream (none could be made, or it could not be
  // written), not of the image itself.
  int GetSystemError() const { return file.GetSystemError(); }
  bool CopyFailed() const { return file.CopyFailed(); }
  // Which file the image is, as opened from its path (for a pipe, the pipe
  // itself, not its temporary copy); unknown before an Open.
  const FileIdentity& GetFileIdentity() const { return file.GetFileIdentity(); }
  // The image file's length, or -1 for a stream whose end the reads have not
  // reached yet.
  int64_t GetFileSize() const { return file.KnownSize(); }

  static constexpr int32_t kDefaultCopyStretch = ImageFile::kDefaultCopyStretch;
  void SetCopyStretch(int32_t bytes) { file.SetCopyStretch(bytes); }
  void SetReadFunction(ImageFile::ReadFunction read) { file.SetReadFunction(read); }
  // A larger read window, in storage of the caller's (ImageFile::UseWindowStorage).
  void UseWindowStorage(uint8_t* storage, int32_t size) { file.UseWindowStorage(storage, size); }

  // Sets the watcher of structure reads (nullptr for none, as after
  // construction), which then sees every disk header and record header read
  // until it is changed. Every walk after it is made anew, so that none is
  // answered unseen from a memo of one made before.
  void WatchStructure(StructureWatcher watcher, void* context);

  // Makes disk index the one that the reads work on. A failed selection leaves
  // no disk selected, so every read fails until the next good one. A disk
  // that the read window can hold whole is read into it whole, in one read,
  // unless the window holds it already.
  bool SelectDisk(int32_t index);

  // The slots of every disk that the reads to come take (none, as after
  // construction: any), so that the reader's own window reads only them: a
  // walk of such a track that the window does not hold reads as far as the
  // planned tracks after it without a gap, and the index's next header comes
  // with the planned tracks after it, laid out as the disk selected last.
  // A window lent by the caller reads whole windows all the same.
  void PlanReads(const SlotSet& slots) { plannedSlots = slots; }

  // The sector numbers that a run of ReadSectors wraps between: after sector
  // last it continues with sector first of the next track.
  void SetSectorRange(int32_t first, int32_t last);

  // Of the disk selected last: its name (up to 16 bytes), media-type byte (-1
  // when none is selected), file offset (-1 when none is selected) and size
  // field (0 when none is selected).
  const char* GetDiskName() const { return diskName; }
  int32_t GetMediaType() const { return mediaType; }
  int32_t GetDiskStart() const { return diskStart; }
  int32_t GetDiskSize() const { return diskSize; }
  // Its write-protect flag (-1 when none is selected), and how many slots its
  // track table has: TrackTable::kOlderTrackCount for a table of the older
  // form, whose lowest track offset is where that form's first track starts,
  // else TrackTable::kTrackCount. The reads take every table as 164 offsets.
  int32_t GetWriteProtect() const { return writeProtect; }
  int32_t GetTableSlots() const;

  // What the file shows of being a D88 image at all (image_facts.h).
  ImageFileFacts DescribeFile();
  // The archive or compressed format that the file starts with, from its
  // first bytes alone.
  PackedFormat RecognisePacked();

  // Whether the index stopped at kMaxDisks distinct disks with another disk
  // after them: a whole header there whose table has entries (not padding).
  bool HasDiskPastIndex();
  // The bytes after the last disk indexed, where too few are left for
  // another disk's header (none when the index stopped at kMaxDisks); of a
  // file without a disk, all its bytes.
  TrailingBytes DescribeTrailingBytes();

  // Whether any slot of the selected disk leads to a whole record header: a
  // disk without one (unformatted, zero padding) holds nothing to read.
  DiskRecords FindAnyRecord();

  // Finds the first record of track t whose ID is (c, h, r, n) and copies up to
  // maxLength bytes of its data into buffer. Returns the bytes delivered: 0 when
  // the sector is not found, fewer than asked when the image ends inside it.
  // The first read of a track walks it once for every sector number of the
  // sector range at that C, H and N; the reads of those sectors after it, from
  // any disk whose track starts at the same file position, walk nothing.
  int32_t ReadSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                     int32_t maxLength);

  // Reads length bytes of consecutive sectors of size 128 << n starting at
  // (t, c, h, r), carrying on to the next track after the last sector of the
  // range. Returns the bytes of the whole sectors read before the first one
  // that could not be read in full. n outside 0..23 reads nothing.
  int32_t ReadSectors(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                      int32_t length);

  // ReadSectors, telling also where and why the run stopped, and, given room
  // for maxPlaces of them, where in the file the bytes of each sector it
  // delivered lie (the part of the sector it stopped at included).
  RunResult ReadRun(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                    int32_t length, SectorPlace* places = nullptr, int32_t maxPlaces = 0);

  // The sector that a run reads after sector: the next number of the sector
  // range, or after its last, the range's first on the next slot (the other
  // head, or head 0 of the next cylinder).
  RunSector NextRunSector(const RunSector& sector) const;

  // Where the first record of track t of the selected disk lies in the
  // file, or -1 when the track cannot be read (no disk selected, no such
  // slot, an entry of 0, beyond the disk's size field or wrapped below 0).
  int64_t GetTrackPosition(int32_t t) const { return TrackPosition(t); }

  // Stores the C, H, R, N of each record of track t, 4 bytes a record, while a
  // whole ID fits in the buffer. Returns the bytes stored.
  int32_t ReadTrackIds(int32_t t, uint8_t* buffer, int32_t bufferLength);

  // Lists the records of track t as ReadTrackIds walks them, up to maxRecords
  // of them, with their counts and data sizes, and says why the walk ended
  // and where a search of the track stops.
  TrackListing ListTrackRecords(int32_t t, TrackRecord* records, int32_t maxRecords);

  // Copies up to maxLength bytes of a listed record's data into buffer, as
  // far as the image holds them: a record found by the listing rather than by
  // its ID, so that a later record with the ID of an earlier one is read too.
  // Returns the bytes delivered.
  int32_t ReadRecordData(const TrackRecord& record, uint8_t* buffer, int32_t maxLength);
  // A listed record's data where the image holds all of it, in the read
  // window, without a copy: valid until the next read of this image; nullptr
  // for a record without data or one that the image cuts off.
  const uint8_t* HeldRecordData(const TrackRecord& record) {
    return record.dataSize > 0 ? file.BytesAt(record.dataPosition, record.dataSize) : nullptr;
  }

  // The bytes of the file that a listing of a track read, from its first
  // record's header to the end of its last record's data; -1 when it tells
  // nothing of another track's (no record listed, or it ended where the
  // image ends, which another image need not). A track of this image or
  // another whose bytes from its start are the same for that length lists
  // the same records, each as far from the track's start.
  static int64_t ListedBytes(const TrackListing& listing, const TrackRecord* records);

  // Whether bytes, as many as ListedBytes gives, hold the record headers of
  // a listing at the same places as listed, the bytes that it read: then a
  // track of those bytes lists the same records, as far from its start, but
  // for their data.
  static bool HoldsListedHeaders(const TrackListing& listing, const TrackRecord* records,
                                 const uint8_t* listed, const uint8_t* bytes);

  // The length bytes (at most kReadWindowSize) of the file from position on,
  // in the read window, without a copy: valid until the next read of this
  // image; nullptr where the file holds fewer.
  const uint8_t* HeldBytes(int64_t position, int32_t length) {
    return file.BytesAt(position, length);
  }

  // Copies up to length bytes (at most kReadWindowSize) of the file from
  // position on into buffer, whatever they hold; returns how many the file
  // holds there. For a whole disk's bytes, as they stand in the image.
  int32_t ReadFileBytes(int64_t position, uint8_t* buffer, int32_t length) {
    return file.ReadAt(position, buffer, length);
  }

  // Record headers that the track walks have read since Open: what the reads
  // cost, for benchmarks and tests.
  int64_t GetRecordsWalked() const { return recordsWalked; }

 private:
  static constexpr int32_t kMemoTracks = 8;

  void ResetToNewState();
  // How a disk header is read: by the index aside or through the window, or
  // by a selection, which the structure watcher sees.
  enum class HeaderRead { kIndexAside, kIndexNext, kSelection };
  bool IndexNextDisk(HeaderRead how);
  bool IndexThrough(int32_t index);
  void CompleteIndex();
  bool ReadDiskHeader(int32_t offset, uint8_t (&header)[ImageHeader::kSize], HeaderRead how);
  void ResetSelection();
  void ForgetWalks();
  int64_t TrackPosition(int32_t t) const;
  int64_t PlannedStretchEnd(int32_t t) const;
  int64_t PlannedLeadEnd(int32_t start) const;
  template <typename Take>
  int32_t ListRecords(int32_t t, int32_t maxRecords, ListingEnd& end, Take take);
  enum class Search { kFound, kNotFound, kImageEnds };
  Search FindSector(int32_t t, int64_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                    FoundSector& found);
  Search FindSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, FoundSector& found);
  DiskRecords FindRecordFrom(int32_t start, int32_t size, const int32_t* entries);
  void SpanFor(int32_t r, int32_t& first, int32_t& last) const;
  void WalkTrack(TrackMemo& memo);
  int64_t WalkRecords(TrackMemo& memo);
  // The whole 16-byte record header at position, or nullptr when the image
  // ends before it. The pointer is valid until the next read of the image.
  // The walks count the headers they read themselves, in a local that the
  // compiler keeps in a register: a count kept here would be a store that
  // may alias the window's bounds, which every header would then reload.
  const uint8_t* RecordHeaderAt(int64_t position) {
    const uint8_t* header = file.BytesAt(position, SectorHeader::kSize);
    if (header == nullptr) return nullptr;
    if (structureWatcher != nullptr) {
      structureWatcher(watcherContext, StructureRead::kRecordHeader, position, SectorHeader::kSize);
    }
    return header;
  }

  ImageFile file;
  // The disks indexed so far, and whether the index has found its end.
  int32_t diskCount;
  bool indexComplete;
  int32_t firstSector;
  int32_t lastSector;
  int32_t diskOffsets[kMaxDisks];
  // Where the disk after the last one indexed would start, or -1.
  int32_t offsetPastIndex;
  SlotSet plannedSlots;
  int32_t diskSize;
  int32_t diskStart;
  int32_t trackOffsets[TrackTable::kTrackCount];
  int32_t mediaType;
  int32_t writeProtect;
  char diskName[ImageHeader::kNameFieldSize];

  // The tracks walked since Open, replaced in turn; nextMemo is the one that
  // the next walk overwrites.
  TrackMemo memos[kMemoTracks];
  int32_t nextMemo;
  int64_t recordsWalked;

  StructureWatcher structureWatcher;
  void* watcherContext;
};

#endif  // D88PICK_IMAGE_D88_IMAGE_H
