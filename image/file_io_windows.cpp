// The file calls of file_io.h on Windows, through the C runtime's descriptors
// and the handles under them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "image/file_io.h"
#include "image/file_io_calls.h"

namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool DescribeHandle(HANDLE handle, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts.identity.volume = info.dwVolumeSerialNumber;
  facts.identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.identity.known = true;
  facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = GetFileType(handle) == FILE_TYPE_DISK && !facts.folder;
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

FILE* ReopenForReading(int descriptor) {
  const int own = _dup(descriptor);
  if (own == -1) return nullptr;
  FILE* stream = _fdopen(own, "rb");
  if (stream == nullptr) _close(own);
  return stream;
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

const char* TemporaryFolder() { return "the temporary folder"; }

// The calls that the copy keeping holes is made of (file_io_calls.h).

int64_t ReadOnce(int descriptor, uint8_t* buffer, size_t length) {
  return _read(descriptor, buffer, static_cast<unsigned>(length));
}

// Through the descriptor's handle, at its position: the C runtime's _write
// gives no reason for a short write under every Windows. A write that takes
// none without an error is a full disk.
bool WriteWhole(int descriptor, const uint8_t* data, size_t length) {
  const HANDLE handle = HandleOf(descriptor);
  while (length > 0) {
    constexpr size_t kLongestWrite = size_t{1} << 30;
    DWORD wrote = 0;
    if (!WriteFile(handle, data,
                   static_cast<DWORD>(length < kLongestWrite ? length : kLongestWrite), &wrote,
                   nullptr)) {
      SetErrnoFromLastError();
      return false;
    }
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    data += wrote;
    length -= wrote;
  }
  return true;
}

int64_t SeekTo(int descriptor, int64_t position, int whence) {
  return _lseeki64(descriptor, position, whence);
}

bool SetLength(int descriptor, int64_t length) {
  const errno_t error = _chsize_s(descriptor, length);
  if (error != 0) errno = error;
  return error == 0;
}
