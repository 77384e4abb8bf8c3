#include "image/image_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

// The window's bytes are left as they are: only what a read put there is
// ever read, and zeroing 64 KiB at every start would cost more than an
// ordinary run's reads.
// cppcheck-suppress uninitMemberVar
ImageFile::ImageFile() noexcept
    : file(nullptr),
      source(nullptr),
      copiedEnd(0),
      copyStretch(kDefaultCopyStretch),
      readFunction(ReadAtOffset),
      readError(false),
      systemError(0),
      copyFailed(false),
      fileIdentity(),
      windowStart(0),
      windowLength(0),
      fileEnd(0),
      nextFillEnd(0),
      window(ownWindow),
      windowCapacity(kWindowSize) {}

void ImageFile::UseWindowStorage(uint8_t* storage, int32_t size) {
  if (storage == nullptr || size < kWindowSize) return;
  window = storage;
  windowCapacity = size;
  windowLength = 0;
}

bool ImageFile::Open(const char* path) { return Start(OpenForReading(path)); }

bool ImageFile::OpenDescriptor(int descriptor) { return Start(ReopenForReading(descriptor)); }

// From a new file's state, whatever the last file left.
bool ImageFile::Start(FILE* stream) {
  Close();
  readError = false;
  systemError = 0;
  copyFailed = false;
  fileIdentity = FileIdentity();
  file = stream;
  if (file == nullptr) return NoteSystemError();
  if (TakeStream()) return true;
  Close();
  return false;
}

void ImageFile::Close() {
  if (file != nullptr) std::fclose(file);
  if (source != nullptr) std::fclose(source);
  file = nullptr;
  source = nullptr;
  copiedEnd = 0;
  windowLength = 0;
  fileEnd = 0;
  nextFillEnd = 0;
}

// Takes the open file as a seekable stream whose first read works. A stream
// that cannot seek is read through a temporary copy of its bytes; a file
// whose first read fails with an error (a folder, a device that cannot be
// read) is no image at all.
bool ImageFile::TakeStream() {
  // The window is the only buffer the image needs; a stdio buffer under it
  // would copy every byte twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FileFacts facts;
  if (!DescribeOpenFile(DescriptorOf(file), facts)) return NoteSystemError();
  fileIdentity = facts.identity;
  // A device that can seek has no size to tell: it is read until a read finds
  // its end.
  fileEnd = facts.regular ? facts.size : INT64_MAX;
  if (!facts.regular && !CanSeek(file) && !StartCopy()) return false;
  FillWindow(0, 1);
  return !readError;
}

bool ImageFile::NoteSystemError() {
  systemError = errno;
  return false;
}

// The stream that cannot seek becomes the source of a temporary file, which
// the reads then read from. It is copied only as far as the reads reach (see
// CopyUpTo), so that a stream that never ends costs only what is read of it,
// and any position a walk can reach reads as from the same bytes in a file.
bool ImageFile::StartCopy() {
  FILE* copy = OpenTemporaryFile();
  if (copy == nullptr) {
    copyFailed = true;
    return NoteSystemError();
  }
  std::setvbuf(copy, nullptr, _IONBF, 0);
  source = file;
  file = copy;
  copiedEnd = 0;
  fileEnd = INT64_MAX;  // until the stream ends
  return true;
}

// Copies the source on until the copy holds every byte before end, or the
// source ends, in whole stretches so that a walk forward costs few reads; the
// stream's blocks of zeros become holes of the copy, as they do in NEW. The
// window is the copy's buffer: the caller refills it afterwards. A failed read
// of the source or write of the copy ends the copy where it stands, as a read
// error of the image.
void ImageFile::CopyUpTo(int64_t end) {
  if (source == nullptr || copiedEnd >= end) return;
  const int64_t goal = (end + copyStretch - 1) / copyStretch * copyStretch;
  // The window carries the bytes: a pipe delivers 64 KiB at a time, which
  // one read of that size takes whole.
  const HoleCopy copy =
      CopyKeepingHoles(DescriptorOf(source), DescriptorOf(file), copiedEnd, goal - copiedEnd,
                       window, static_cast<size_t>(windowCapacity));
  copiedEnd += copy.copied;
  const bool failed = copy.readFailed || copy.writeFailed;
  copyFailed = copyFailed || copy.writeFailed;
  if (failed) systemError = copy.error;
  if (!failed && !copy.ended) return;
  readError = readError || failed;
  std::fclose(source);
  source = nullptr;
  fileEnd = copiedEnd;
}

const uint8_t* ImageFile::BytesAfterRefill(int64_t position, int32_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > kWindowSize) return nullptr;
  if (BringIntoWindow(position, length) < length) return nullptr;
  return window + (position - windowStart);
}

int32_t ImageFile::ReadAt(int64_t position, uint8_t* destination, int32_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > kWindowSize) return 0;
  const int32_t held = BringIntoWindow(position, length);
  if (held <= 0) return 0;
  std::memcpy(destination, window + (position - windowStart), static_cast<size_t>(held));
  return held;
}

int32_t ImageFile::ReadAside(int64_t position, uint8_t* destination, int32_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > kWindowSize) return 0;
  if (position >= windowStart && position + length <= windowStart + windowLength) {
    std::memcpy(destination, window + (position - windowStart), static_cast<size_t>(length));
    return length;
  }
  if (source != nullptr) {
    // The copy carries the stream's bytes through the window.
    CopyUpTo(position + length);
    windowLength = 0;
  }
  int32_t held = 0;
  while (held < length && position + held < fileEnd) {
    const int64_t got =
        readFunction(DescriptorOf(file), position + held, destination + held, length - held);
    if (got < 0) {
      readError = true;
      NoteSystemError();
    }
    if (got <= 0) break;
    held += static_cast<int32_t>(got);
  }
  return held;
}

// Refills the window from position on unless it already holds what the
// file has of the length bytes from there (a look past the end the file had
// when it was opened leaves the window where it is); returns how many of
// those bytes it then holds.
int32_t ImageFile::BringIntoWindow(int64_t position, int32_t length) {
  const bool inside = position >= windowStart && position + length <= windowStart + windowLength;
  if (!inside && !Holds(position, length)) FillWindow(position, length);
  // A position past the window's end, which the file's end left there, holds
  // none.
  const int64_t held = windowStart + windowLength - position;
  return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(held, length)));
}

void ImageFile::TakeIntoWindow(int64_t position, int64_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > windowCapacity) return;
  if (!Holds(position, length)) FillWindow(position, static_cast<int32_t>(length));
}

// Positions reaching here are never negative, so a read that reports an error
// is a fault of the file, not the end of the image: it is remembered, and the
// window holds whatever did arrive. A read goes to the position it names, so
// that a refill is one system call. A read that stops short of what the
// refill wants is followed by another unless it reached the end the file had
// when it was opened, where another would only find that end. The refill
// wants a whole window, or as far as LimitNextFill said and at least the
// needed bytes that its read asks for.
void ImageFile::FillWindow(int64_t position, int32_t needed) {
  int32_t wanted = windowCapacity;
  if (windowCapacity == kWindowSize && position < nextFillEnd) {
    wanted = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(nextFillEnd - position, needed), windowCapacity));
  }
  nextFillEnd = 0;
  windowStart = position;
  windowLength = 0;
  CopyUpTo(position + wanted);
  // At or past the end the file had when it was opened, a read would only
  // find that end.
  if (position >= fileEnd) return;
  const int descriptor = DescriptorOf(file);
  do {
    const int64_t got = readFunction(descriptor, position + windowLength, window + windowLength,
                                     wanted - windowLength);
    if (got < 0) {
      readError = true;
      NoteSystemError();
    }
    if (got <= 0) return;
    windowLength += static_cast<int32_t>(got);
  } while (windowLength < wanted && position + windowLength < fileEnd);
}
