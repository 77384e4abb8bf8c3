// The file calls of file_io.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "image/file_io.h"
#include "image/file_io_calls.h"

namespace {

void FactsOf(const struct stat& status, FileFacts& facts) {
  facts.identity.volume = static_cast<uint64_t>(status.st_dev);
  facts.identity.index = static_cast<uint64_t>(status.st_ino);
  facts.identity.known = true;
  facts.regular = S_ISREG(status.st_mode);
  facts.folder = S_ISDIR(status.st_mode);
  facts.size = static_cast<int64_t>(status.st_size);
  facts.permissions = static_cast<unsigned>(status.st_mode) & 0777U;
}

}  // namespace

FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

namespace {

// A stream on descriptor, which it then owns; where none can be made the
// descriptor is closed, with the reason kept in errno.
FILE* StreamOwning(int descriptor, const char* mode) {
  FILE* stream = fdopen(descriptor, mode);
  if (stream == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return stream;
}

}  // namespace

FILE* ReopenForReading(int descriptor) {
  const int own = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own == -1) return nullptr;
  return StreamOwning(own, "rb");
}

bool DescribeOpenFile(int descriptor, FileFacts& facts) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  FactsOf(status, facts);
  return true;
}

bool DescribePath(const char* path, FileFacts& facts) {
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  FactsOf(status, facts);
  return true;
}

int DescriptorOf(FILE* stream) { return fileno(stream); }

bool CanSeek(FILE* stream) { return lseek(fileno(stream), 0, SEEK_CUR) >= 0; }

int64_t ReadAtOffset(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  for (;;) {
    const ssize_t got =
        pread(descriptor, buffer, static_cast<size_t>(length), static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

// $TMPDIR when it is set, as every POSIX tool has it, else /tmp.
const char* TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

// The name goes at once, so the file lives only as long as it is open.
FILE* OpenTemporaryFile() {
  const char* folder = TemporaryFolder();
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/d88pick-XXXXXX", folder);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int descriptor = mkstemp(path);
  if (descriptor == -1) return nullptr;
  unlink(path);
  return StreamOwning(descriptor, "w+b");
}

// The calls that the copy keeping holes is made of (file_io_calls.h).

int64_t ReadOnce(int descriptor, uint8_t* buffer, size_t length) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, length);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteWhole(int descriptor, const uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(descriptor, data, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    data += wrote;
    length -= static_cast<size_t>(wrote);
  }
  return true;
}

int64_t SeekTo(int descriptor, int64_t position, int whence) {
  return lseek(descriptor, static_cast<off_t>(position), whence);
}

bool SetLength(int descriptor, int64_t length) {
  for (;;) {
    if (ftruncate(descriptor, static_cast<off_t>(length)) == 0) return true;
    if (errno != EINTR) return false;
  }
}
