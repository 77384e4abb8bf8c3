// The copy of a file that keeps its holes, on the calls of each platform's
// file_io.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "image/file_io.h"
#include "image/file_io_calls.h"

#if defined(SEEK_DATA) && defined(SEEK_HOLE)
#include <unistd.h>
#endif

namespace {

#if defined(SEEK_DATA) && defined(SEEK_HOLE)

// Up to length bytes from position of from to toPosition of to: by the
// kernel where it can (without the bytes passing through the process, on
// some file systems without copying them at all), else through the buffer.
// Returns how many, fewer where the file ends sooner; -1 for a failure,
// noted in result.
int64_t CopyRange(int from, int64_t position, int to, int64_t toPosition, int64_t length,
                  uint8_t* buffer, size_t bufferSize, HoleCopy& result) {
  static bool kernelCopies = true;
  int64_t done = 0;
  while (done < length && kernelCopies) {
    auto in = static_cast<off_t>(position + done);
    auto out = static_cast<off_t>(toPosition + done);
    const ssize_t got = copy_file_range(from, &in, to, &out, static_cast<size_t>(length - done), 0);
    if (got > 0) {
      done += got;
      continue;
    }
    if (got == 0) return done;
    if (errno == EINTR) continue;
    // Where the kernel cannot copy between these files (an older kernel,
    // two file systems) the buffer does it, from where the kernel stopped.
    const bool unsupported = errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                             errno == EOPNOTSUPP || errno == EBADF;
    if (!unsupported) {
      // Which of the two files failed, the system does not say: the copy did.
      result.writeFailed = true;
      result.error = errno;
      return -1;
    }
    kernelCopies = false;
  }
  while (done < length) {
    const auto wanted = static_cast<int32_t>(
        std::min<int64_t>({length - done, static_cast<int64_t>(bufferSize), INT32_MAX}));
    const int64_t got = ReadAtOffset(from, position + done, buffer, wanted);
    if (got < 0) {
      result.readFailed = true;
      result.error = errno;
      return -1;
    }
    if (got == 0) return done;
    if (SeekTo(to, toPosition + done, SEEK_SET) < 0 ||
        !WriteWhole(to, buffer, static_cast<size_t>(got))) {
      result.writeFailed = true;
      result.error = errno;
      return -1;
    }
    done += got;
  }
  return done;
}

// The data extents of a regular file, as far as its length and the limit
// reach, each copied to where it lies; the holes between them passed over.
// Both positions then stand after what was copied. False, before anything
// is copied, when the file tells no extents (a pipe, a file of /proc, a file
// system without them): the stream copy then does it all.
bool CopyExtents(int from, int to, int64_t toStart, int64_t limit, uint8_t* buffer,
                 size_t bufferSize, HoleCopy& result) {
  // Seeks alone: a pipe cannot, and the file's length is where its end is.
  const int64_t start = SeekTo(from, 0, SEEK_CUR);
  const int64_t length = start < 0 ? -1 : SeekTo(from, 0, SEEK_END);
  if (length < 0) return false;
  const int64_t end = start + std::min(limit, std::max<int64_t>(0, length - start));
  int64_t at = start;  // everything before it is copied, or a hole
  while (at < end) {
    int64_t data = SeekTo(from, at, SEEK_DATA);
    if (data < 0 && errno != ENXIO && at == start) {
      SeekTo(from, start, SEEK_SET);
      return false;
    }
    if (data < 0) data = errno == ENXIO ? end : at;  // ENXIO: a hole up to the end
    if (data >= end) {
      at = end;
      break;
    }
    const int64_t hole = SeekTo(from, data, SEEK_HOLE);
    const int64_t dataEnd = hole < 0 ? end : std::min(hole, end);
    const int64_t got = CopyRange(from, data, to, toStart + (data - start), dataEnd - data, buffer,
                                  bufferSize, result);
    if (got < 0) return true;
    at = data + got;
    // A file that ends sooner than it said goes on as a stream from there.
    if (at < dataEnd) break;
  }
  result.copied = at - start;
  if (SeekTo(from, at, SEEK_SET) < 0) {
    result.readFailed = true;
    result.error = errno;
  }
  return true;
}

#else

// A system without SEEK_DATA (Windows, through the C runtime) tells no
// extents: the stream copy does it all.
bool CopyExtents(int, int, int64_t, int64_t, uint8_t*, size_t, HoleCopy&) { return false; }

#endif

// The stretch of the copy's bytes that is passed over when all zero.
constexpr size_t kHoleBlock = 4096;

bool AllZero(const uint8_t* bytes, size_t length) {
  return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

// Writes length bytes at to's position, passing over each block of zeros
// with a seek, so that the file system makes a hole of it.
bool WriteKeepingHoles(int to, const uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (at < length) {
    const bool zero = AllZero(bytes + at, std::min(kHoleBlock, length - at));
    size_t run = at;
    while (run < length && AllZero(bytes + run, std::min(kHoleBlock, length - run)) == zero) {
      run += std::min(kHoleBlock, length - run);
    }
    const bool done = zero ? SeekTo(to, static_cast<int64_t>(run - at), SEEK_CUR) >= 0
                           : WriteWhole(to, bytes + at, run - at);
    if (!done) return false;
    at = run;
  }
  return true;
}

// The source read on to its end or the limit, block by block.
void CopyStream(int from, int to, int64_t limit, uint8_t* buffer, size_t bufferSize,
                HoleCopy& result) {
  while (result.copied < limit && !result.readFailed && !result.writeFailed) {
    const auto wanted = static_cast<size_t>(
        std::min<int64_t>(limit - result.copied, static_cast<int64_t>(bufferSize)));
    const int64_t got = ReadOnce(from, buffer, wanted);
    if (got < 0) {
      result.readFailed = true;
      result.error = errno;
    } else if (got == 0) {
      result.ended = true;
      return;
    } else if (!WriteKeepingHoles(to, buffer, static_cast<size_t>(got))) {
      result.writeFailed = true;
      result.error = errno;
    } else {
      result.copied += got;
    }
  }
}

}  // namespace

HoleCopy CopyKeepingHoles(int from, int to, int64_t toStart, int64_t limit, uint8_t* buffer,
                          size_t bufferSize) {
  HoleCopy result;
  if (SeekTo(to, toStart, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
    return result;
  }
  CopyExtents(from, to, toStart, limit, buffer, bufferSize, result);
  if (!result.readFailed && !result.writeFailed &&
      SeekTo(to, toStart + result.copied, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
  }
  CopyStream(from, to, limit, buffer, bufferSize, result);
  if (result.readFailed || result.writeFailed) return result;
  // A hole at the end is a length that no write gave the copy.
  const int64_t end = toStart + result.copied;
  const int64_t length = SeekTo(to, 0, SEEK_END);
  if (length < 0 || (length < end && !SetLength(to, end)) || SeekTo(to, end, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
  }
  return result;
}
