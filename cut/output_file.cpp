#include "cut/output_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
int CreateNew(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenWithoutTruncating(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool TruncateToEmpty(int descriptor) { return _chsize(descriptor, 0) == 0; }
int WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return _write(descriptor, data, static_cast<unsigned>(length));
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }
// Windows has no FIFOs that a plain open could wait on.
bool MakeBlocking(int) { return true; }
#else
int CreateNew(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
// Non-blocking only for the open: a FIFO without a reader fails at once
// instead of waiting for ever.
int OpenWithoutTruncating(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}
bool TruncateToEmpty(int descriptor) { return ftruncate(descriptor, 0) == 0; }
ssize_t WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return write(descriptor, data, length);
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
bool MakeBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
#endif

// An existing file longer than the new content must lose its tail; a shorter
// one is overwritten whole by the write, so it needs no truncation first.
OutputResult Replace(int descriptor, const FileFacts& facts, const uint8_t* data, int32_t length) {
  if (!facts.regular && !MakeBlocking(descriptor)) return OutputResult::kCannotWrite;
  if (facts.regular && facts.size > length && !TruncateToEmpty(descriptor)) {
    return OutputResult::kCannotWrite;
  }
  return WriteAll(descriptor, data, length) ? OutputResult::kWritten : OutputResult::kCannotWrite;
}

// A failed close can lose what was written: the file is then not written.
OutputResult Closed(int descriptor, OutputResult result) {
  const bool closed = CloseDescriptor(descriptor) == 0;
  if (result == OutputResult::kWritten && !closed) return OutputResult::kCannotWrite;
  return result;
}

}  // namespace

bool WriteAll(int descriptor, const uint8_t* data, int32_t length) {
  size_t done = 0;
  const auto total = static_cast<size_t>(length);
  while (done < total) {
    const auto wrote = WriteSome(descriptor, data + done, total - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

OutputResult WriteOutputFile(const char* name, const uint8_t* data, int32_t length,
                             const FileIdentity& image, OutputFolder& folder) {
  // A file that did not exist cannot be the image: it needs no check.
  if (!folder.holdsOutputs) {
    const int created = CreateNew(name);
    if (created != -1) {
      return Closed(created, WriteAll(created, data, length) ? OutputResult::kWritten
                                                             : OutputResult::kCannotWrite);
    }
    if (errno != EEXIST) return OutputResult::kCannotCreate;
    folder.holdsOutputs = true;
  }
  // Opened as it is, or created where it is missing after all; checked
  // either way, as a file that is there may be the image.
  const int descriptor = OpenWithoutTruncating(name);
  if (descriptor == -1) return OutputResult::kCannotCreate;
  FileFacts facts;
  // A file that cannot be told apart from the image is not written either.
  OutputResult result = OutputResult::kCannotWrite;
  if (DescribeOpenFile(descriptor, facts)) {
    result = facts.identity.SameFileAs(image) ? OutputResult::kIsTheImage
                                              : Replace(descriptor, facts, data, length);
  }
  return Closed(descriptor, result);
}
