// The bytes of one image file as the reader takes them: through a read
// window, so that a walk over a track's records costs arithmetic rather than
// a system call per record, and, for a stream that cannot seek (a pipe, a
// FIFO), through a temporary copy that is made as far as the reads reach.
// It only ever reads the image, and it allocates nothing.
#ifndef D88PICK_IMAGE_IMAGE_FILE_H
#define D88PICK_IMAGE_IMAGE_FILE_H

#include <cstdint>
#include <cstdio>

#include "image/d88_layout.h"
#include "image/file_io.h"

class ImageFile {
 public:
  // Large enough for the largest sector data (a 16-bit size) and for a disk
  // header in one piece.
  static constexpr int32_t kWindowSize = 64 * 1024 + SectorHeader::kSize;
  static_assert(kWindowSize >= 0xFFFF && kWindowSize >= ImageHeader::kSize,
                "one read of sector data or of a disk header fits in the window");

  // How many bytes a stream that cannot seek is copied on by at least, each
  // time a read reaches past what has been copied so far.
  static constexpr int32_t kDefaultCopyStretch = 1 << 20;

  // How a read of the file is made: ReadAtOffset's contract. Tests put in
  // one that fails.
  using ReadFunction = int64_t (*)(int descriptor, int64_t offset, uint8_t* buffer, int32_t length);

  ImageFile() noexcept;
  ~ImageFile() { Close(); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens path for reading, from a new file's state (no read error); false
  // when it cannot be opened or described, no copy of a stream can be made,
  // or its first read fails (a folder, say). On Windows path is UTF-8, so
  // that every file name can be spelt.
  bool Open(const char* path);
  // Opens the file open on a C runtime descriptor as Open opens a path,
  // reading through a descriptor of its own (the caller's stays open and is
  // never read through, so its position stays where it is).
  bool OpenDescriptor(int descriptor);
  void Close();
  bool IsOpen() const { return file != nullptr; }

  // Copies up to length bytes (at most kWindowSize) from position on into
  // destination; returns how many the file holds there.
  int32_t ReadAt(int64_t position, uint8_t* destination, int32_t length);
  // ReadAt for a read that is all the caller wants there (the index's look
  // at each disk header, the file's first bytes once its disks are read):
  // from the window when it holds the bytes, else straight into
  // destination, leaving the window where the walks need it.
  int32_t ReadAside(int64_t position, uint8_t* destination, int32_t length);

  // Whether the window holds every byte that the file has of the length
  // bytes from position on: a read of them needs no system call.
  bool Holds(int64_t position, int64_t length) const {
    const int64_t end = position + length < fileEnd ? position + length : fileEnd;
    return position >= windowStart && end <= windowStart + windowLength;
  }

  // The next refill of the window, if it starts before end, reads only as
  // far as end (and at least what its read asks for): the caller knows that
  // the reads to come lie there, and a whole window would read bytes that
  // no read takes. A refill from end on reads a whole window, and so does
  // every refill of a window lent by the caller (UseWindowStorage), whose
  // caller reads the whole image. The next refill, whichever, clears it.
  void LimitNextFill(int64_t end) { nextFillEnd = end; }

  // Moves the window to position unless it holds already what the file has
  // of the length bytes from there, so that the reads of them that follow
  // need no system call; nothing when length is more than the window holds.
  void TakeIntoWindow(int64_t position, int64_t length);

  // The length bytes (at most kWindowSize) at position, valid until the next
  // read; nullptr when the file holds fewer there. Bytes that the window
  // holds already cost a comparison: a walk over a track's records meets
  // them one header after another.
  const uint8_t* BytesAt(int64_t position, int32_t length) {
    if (position >= windowStart && length > 0 && position + length <= windowStart + windowLength) {
      return window + (position - windowStart);
    }
    return BytesAfterRefill(position, length);
  }

  // The bytes the window holds now: from start on, length of them, valid
  // until the next read. A walk steps through them without a call.
  struct Held {
    int64_t start;
    int64_t end;
    const uint8_t* bytes;
  };
  Held HeldBytes() const { return {windowStart, windowStart + windowLength, window}; }

  // Whether some read of the file failed since Open: the stream reported an
  // error, as distinct from the file simply ending.
  bool HasReadError() const { return readError; }
  // The system's reason (an errno value) for the last failure, or 0; and
  // whether it was one of the temporary copy of a stream rather than of the
  // file itself.
  int GetSystemError() const { return systemError; }
  bool CopyFailed() const { return copyFailed; }
  // Which file it is, as opened from its path (for a pipe, the pipe itself).
  const FileIdentity& GetFileIdentity() const { return fileIdentity; }
  // The file's length, or -1 while it is not known: a stream whose end no
  // read has reached, a device that can seek.
  int64_t KnownSize() const { return fileEnd == INT64_MAX ? -1 : fileEnd; }

  // The descriptor the reads read from: the file's own, or for a stream
  // that cannot seek, its temporary copy's; -1 when none is open.
  int GetReadDescriptor() const { return file == nullptr ? -1 : DescriptorOf(file); }

  // Reads through storage of size bytes (at least kWindowSize) rather than
  // the window of kWindowSize that the file has of its own: a command that
  // reads every track of an image, more than once, reads each byte once when
  // its window holds a few disks. Smaller storage is not taken. The storage
  // must outlive every read of the file.
  void UseWindowStorage(uint8_t* storage, int32_t size);

  void SetCopyStretch(int32_t bytes) { copyStretch = bytes > 0 ? bytes : 1; }
  void SetReadFunction(ReadFunction read) { readFunction = read; }

 private:
  bool Start(FILE* stream);
  bool TakeStream();
  bool NoteSystemError();
  bool StartCopy();
  void CopyUpTo(int64_t end);
  const uint8_t* BytesAfterRefill(int64_t position, int32_t length);
  int32_t BringIntoWindow(int64_t position, int32_t length);
  void FillWindow(int64_t position, int32_t needed);

  // The image, or the temporary copy of a stream that cannot seek, which is
  // copied from source as far as the reads reach: copiedEnd bytes so far.
  FILE* file;
  FILE* source;
  int64_t copiedEnd;
  int32_t copyStretch;
  ReadFunction readFunction;
  bool readError;
  int systemError;
  bool copyFailed;
  FileIdentity fileIdentity;

  // The window holds windowLength bytes of the file from windowStart on.
  // fileEnd is where the file ended when it was opened, as far as known (for
  // a copy, once its source has ended): a window refill that reaches it needs
  // no further read to find that end.
  int64_t windowStart;
  int32_t windowLength;
  int64_t fileEnd;
  int64_t nextFillEnd;  // LimitNextFill's end; 0 for none
  // window points at ownWindow, or at storage that the caller lent for a
  // larger one (UseWindowStorage); windowCapacity is its size. Left as it is
  // at construction: it is read only where a read filled it.
  uint8_t* window;
  int32_t windowCapacity;
  uint8_t ownWindow[kWindowSize];
};

#endif  // D88PICK_IMAGE_IMAGE_FILE_H
