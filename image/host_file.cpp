#include "image/host_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool DescribeHandle(HANDLE handle, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts.identity.volume = info.dwVolumeSerialNumber;
  facts.identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.identity.known = true;
  facts.regular = GetFileType(handle) == FILE_TYPE_DISK &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts.size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return true;
}

}  // namespace

void SetErrnoFromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    // Another program holds the file open (an emulator that plays it, say).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
  }
}

int DescriptorOf(FILE* stream) { return _fileno(stream); }

bool WidePath(const char* path, wchar_t (&wide)[kMaxWidePath]) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) != 0) {
    return true;
  }
  errno = ENOENT;
  return false;
}

FILE* OpenForReading(const char* path) {
  static wchar_t wide[kMaxWidePath];
  return WidePath(path, wide) ? _wfopen(wide, L"rb") : nullptr;
}

bool DescribeOpenFile(int descriptor, FileFacts& facts) {
  const HANDLE handle = HandleOf(descriptor);
  return handle != INVALID_HANDLE_VALUE && DescribeHandle(handle, facts);
}

// A handle without read or write access describes any file, and one made with
// backup semantics a folder too.
bool DescribePath(const char* path, FileFacts& facts) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return false;
  const HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  const bool described = DescribeHandle(handle, facts);
  CloseHandle(handle);
  return described;
}

bool CanSeek(FILE* stream) { return GetFileType(HandleOf(_fileno(stream))) == FILE_TYPE_DISK; }

// An offset in the OVERLAPPED structure makes a read on a synchronous handle
// positioned; past the end of the file it fails with ERROR_HANDLE_EOF.
int64_t ReadAtOffset(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (ReadFile(HandleOf(descriptor), buffer, static_cast<DWORD>(length), &got, &at)) return got;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  SetErrnoFromLastError();
  return -1;
}

// The C runtime's tmpfile() makes its file in the root of the current drive,
// where a user may not write; the user's temporary folder is the place.
FILE* OpenTemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"d88", 0, path) == 0) {
    SetErrnoFromLastError();
    return nullptr;
  }
  const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    DeleteFileW(path);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

void FactsOf(const struct stat& status, FileFacts& facts) {
  facts.identity.volume = static_cast<uint64_t>(status.st_dev);
  facts.identity.index = static_cast<uint64_t>(status.st_ino);
  facts.identity.known = true;
  facts.regular = S_ISREG(status.st_mode);
  facts.size = static_cast<int64_t>(status.st_size);
  facts.permissions = static_cast<unsigned>(status.st_mode) & 0777U;
}

}  // namespace

FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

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

// In $TMPDIR when it is set, as every POSIX tool does, else in /tmp; the name
// goes at once, so the file lives only as long as it is open.
FILE* OpenTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/d88pick-XXXXXX", folder);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int descriptor = mkstemp(path);
  if (descriptor == -1) return nullptr;
  unlink(path);
  FILE* stream = fdopen(descriptor, "w+b");
  if (stream == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return stream;
}

#endif
