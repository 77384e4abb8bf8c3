// D88Image: reads the disks of a D88 image file. It indexes the disks found
// back to back in the file, selects one, and reads sectors of the selected
// disk by their ID. It only ever reads the image, and it allocates nothing:
// the index, the selected disk's header data, the read window and the memo of
// the tracks walked all live in the object.
#ifndef D88PICK_IMAGE_D88_IMAGE_H
#define D88PICK_IMAGE_D88_IMAGE_H

#include <cstdint>
#include <cstdio>

#include "image/d88_layout.h"
#include "image/host_file.h"

// One record of a track as a walk over the track meets it: its sector ID and
// the two header fields that steer a walk.
struct TrackRecord {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 0;
  uint8_t n = 0;
  int32_t count = 0;       // records in the track, as this record gives it
  int32_t dataSize = 0;    // data bytes that this record's header announces
  bool dataWhole = false;  // whether the image holds all of them
};

// Why a listing of a track's records ended.
enum class ListingEnd {
  kNoTrack,      // no disk selected, no such slot, or its table entry is 0
  kOutsideDisk,  // the table entry lies beyond the disk's size field
  kLastRecord,   // a record whose own count says that it is the last
  kFull,         // there was room for no more records
  kImageEnds,    // the image ends before the next record's header is whole
};

// Whether the selected disk holds a record at all.
enum class DiskRecords {
  kSome,       // some slot leads to a whole record header
  kNone,       // no slot can be read: every entry is 0 or beyond the disk's size
  kImageEnds,  // slots lead to records, but the image ends before any is whole
};

class D88Image {
 public:
  D88Image() noexcept;
  ~D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // Opens the file at path for reading and indexes its disks; false when the
  // file cannot be opened or its first read fails (a folder, say). An image
  // without a single whole header still opens (with no disks). A pipe or other
  // stream that cannot seek is read through a temporary file into which it is
  // copied as far as the reads reach. A path always starts from a new reader's state:
  // no disk selected, no read error. nullptr closes the image instead and
  // returns true, keeping the selected disk's name. On Windows path is UTF-8,
  // so that every file name can be spelt.
  bool Open(const char* path);
  int32_t GetDiskCount() const { return diskCount; }

  // The system's reason (an errno value) for the last failure of Open or of a
  // read of the image, or 0; and whether that failure was one of the
  // temporary copy of a stream (none could be made, or it could not be
  // written), not of the image itself.
  int GetSystemError() const { return systemError; }
  bool CopyFailed() const { return copyFailed; }

  // How many bytes a stream that cannot seek is copied on by at least, each
  // time a read reaches past what has been copied so far.
  static constexpr int32_t kDefaultCopyStretch = 1 << 20;
  void SetCopyStretch(int32_t bytes) { copyStretch = bytes > 0 ? bytes : 1; }

  // Whether some read or seek of the image failed since Open: the stream
  // reported an error, as distinct from the image simply ending. The reads
  // that met it delivered what they could.
  bool HasReadError() const { return readError; }

  // Which file the image is, as opened from its path (for a pipe, the pipe
  // itself, not its temporary copy); unknown before an Open.
  const FileIdentity& GetFileIdentity() const { return fileIdentity; }

  // Makes disk index the one that the reads work on. A failed selection leaves
  // no disk selected, so every read fails until the next good one.
  bool SelectDisk(int32_t index);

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

  // Stores the C, H, R, N of each record of track t, 4 bytes a record, while a
  // whole ID fits in the buffer. Returns the bytes stored.
  int32_t ReadTrackIds(int32_t t, uint8_t* buffer, int32_t bufferLength);

  // Lists the records of track t as ReadTrackIds walks them, up to maxRecords
  // of them, with their counts and data sizes, and says why the walk ended.
  // Returns the records stored.
  int32_t ListTrackRecords(int32_t t, TrackRecord* records, int32_t maxRecords, ListingEnd& end);

  // Record headers that the track walks have read since Open: what the reads
  // cost, for benchmarks and tests.
  int64_t GetRecordsWalked() const { return recordsWalked; }

 private:
  // Image reads go through this window: a walk over a track's records then
  // costs arithmetic, not a system call per record. Large enough for the
  // largest sector data (a 16-bit size) in one piece.
  static constexpr int32_t kWindowSize = 64 * 1024 + SectorHeader::kSize;
  static_assert(kWindowSize >= 0xFFFF && kWindowSize >= ImageHeader::kSize,
                "one read of sector data or of a disk header fits in the window");

  // Where a search found its record's data.
  struct FoundSector {
    int64_t dataPosition;
    int32_t dataSize;
  };

  // What one walk of a track found, for the reads that follow: for each
  // sector number from firstR to lastR, where the first record with the ID
  // (c, h, R, n) lies on the walk from trackPosition, the walk that a search
  // for that ID would make. The facts belong to the file position, not to a
  // disk or a track slot: every slot that leads there shares them.
  static constexpr int32_t kMemoSectors = 32;
  static constexpr int32_t kMemoTracks = 8;
  struct TrackMemo {
    int64_t trackPosition = -1;  // -1: holds nothing
    uint8_t c = 0, h = 0, n = 0, firstR = 0, lastR = 0;
    int64_t dataPositions[kMemoSectors] = {};  // -1: no such record on the walk
    uint16_t dataSizes[kMemoSectors] = {};

    bool Holds(int64_t position, int32_t idC, int32_t idH, int32_t idR, int32_t idN) const;
    void Begin(int64_t position, int32_t idC, int32_t idH, int32_t idN, int32_t first,
               int32_t last);
    bool Find(int32_t r, FoundSector& found) const;
  };

  void Close();
  void ResetToNewState();
  bool OpenStream(const char* path);
  bool NoteSystemError();
  bool StartCopy();
  void CopyUpTo(int64_t end);
  void IndexDisks();
  void ResetSelection();
  int64_t TrackPosition(int32_t t) const;
  template <typename Take>
  int32_t ListRecords(int32_t t, int32_t maxRecords, ListingEnd& end, Take take);
  bool FindSector(int64_t track, int32_t c, int32_t h, int32_t r, int32_t n, FoundSector& found);
  void SpanFor(int32_t r, int32_t& first, int32_t& last) const;
  void WalkTrack(TrackMemo& memo);
  const uint8_t* RecordHeaderAt(int64_t position);
  int32_t ReadAt(int64_t position, uint8_t* destination, int32_t length);
  int32_t BringIntoWindow(int64_t position, int32_t length);
  void FillWindow(int64_t position);

  // The image, or the temporary copy of a stream that cannot seek, which is
  // copied from source as far as the reads reach: copiedEnd bytes so far.
  FILE* file;
  FILE* source;
  int64_t copiedEnd;
  int32_t copyStretch;
  int32_t diskCount;
  int32_t firstSector;
  int32_t lastSector;
  int32_t diskOffsets[kMaxDisks];
  int32_t diskSize;
  int32_t diskStart;
  int32_t trackOffsets[TrackTable::kTrackCount];
  int32_t mediaType;
  char diskName[ImageHeader::kNameFieldSize];
  bool readError;
  int systemError;
  bool copyFailed;
  FileIdentity fileIdentity;

  // The tracks walked since Open, replaced in turn; nextMemo is the one that
  // the next walk overwrites.
  TrackMemo memos[kMemoTracks];
  int32_t nextMemo;
  int64_t recordsWalked;

  // The window holds windowLength bytes of the file from windowStart on.
  // fileEnd is where the file ended when it was opened, as far as known (for
  // a copy, once its source has ended): a window refill that reaches it needs
  // no further read to find that end.
  int64_t windowStart;
  int32_t windowLength;
  int64_t fileEnd;
  uint8_t window[kWindowSize];
};

#endif  // D88PICK_IMAGE_D88_IMAGE_H
