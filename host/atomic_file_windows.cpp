#include "host/atomic_file.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "host/paths.h"

// AtomicFile::temporary_ has room for GetTempFileNameW's name.
static_assert(MAX_PATH == 260, "GetTempFileNameW writes up to MAX_PATH characters and their end");

// The objects that hold a temporary file, for the console's control handler,
// which runs on a thread of its own, to go through: changed and read under
// one lock. The POSIX build has its own, and never both.
struct AtomicFileList {
  static AtomicFile* head;
  static SRWLOCK lock;

  static void Add(AtomicFile& file) {
    AcquireSRWLockExclusive(&lock);
    file.next_ = head;
    head = &file;
    file.listed_ = true;
    ReleaseSRWLockExclusive(&lock);
  }

  // The file closed, its temporary file deleted unless it was named, and
  // the object taken off the list, all under the lock, so that the handler
  // never uses a handle that is being closed.
  static void Close(AtomicFile& file) {
    AcquireSRWLockExclusive(&lock);
    if (file.descriptor_ != -1) _close(file.descriptor_);
    file.descriptor_ = -1;
    file.handle_ = nullptr;
    if (InterlockedExchange(&file.named_, 0) != 0) DeleteFileW(file.temporary_);
    for (AtomicFile** at = &head; file.listed_ && *at != nullptr; at = &(*at)->next_) {
      if (*at != &file) continue;
      *at = file.next_;
      break;
    }
    file.next_ = nullptr;
    file.listed_ = false;
    ReleaseSRWLockExclusive(&lock);
  }

  // The descriptor closed, as a move needs, under the lock.
  static void CloseDescriptor(AtomicFile& file) {
    AcquireSRWLockExclusive(&lock);
    if (file.descriptor_ != -1) _close(file.descriptor_);
    file.descriptor_ = -1;
    file.handle_ = nullptr;
    ReleaseSRWLockExclusive(&lock);
  }

  // Each named temporary file marked for deletion through its handle, or
  // deleted by its name.
  static void RemoveNamedFiles() {
    AcquireSRWLockExclusive(&lock);
    for (AtomicFile* file = head; file != nullptr; file = file->next_) {
      if (InterlockedCompareExchange(&file->named_, 0, 0) == 0) continue;
      FILE_DISPOSITION_INFO gone = {TRUE};
      if (file->handle_ == nullptr ||
          !SetFileInformationByHandle(file->handle_, FileDispositionInfo, &gone, sizeof gone)) {
        DeleteFileW(file->temporary_);
      }
    }
    ReleaseSRWLockExclusive(&lock);
  }
};

AtomicFile* AtomicFileList::head = nullptr;
SRWLOCK AtomicFileList::lock = SRWLOCK_INIT;

namespace {

BOOL WINAPI RemoveOnControl(DWORD) {
  AtomicFileList::RemoveNamedFiles();
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

unsigned OutputPermissions(unsigned) { return 0; }

bool AtomicFile::Create(const char* path, unsigned) {
  Rollback();
  path_ = path;
  static wchar_t folder[kMaxWidePath];
  static char folderUtf8[kPathRoom];
  const int length = static_cast<int>(FolderLength(path));
  std::snprintf(folderUtf8, sizeof folderUtf8, "%.*s", length, path);
  if (length == 0) std::snprintf(folderUtf8, sizeof folderUtf8, ".");
  if (!WidePath(folderUtf8, folder)) return false;
  static bool handlerSet = false;
  if (!handlerSet) handlerSet = SetConsoleCtrlHandler(RemoveOnControl, TRUE) != 0;
  AtomicFileList::Add(*this);
  if (GetTempFileNameW(folder, L"d88", 0, temporary_) == 0) {
    // To this call a folder that is not there is an invalid folder name.
    if (GetLastError() == ERROR_DIRECTORY) {
      errno = ENOENT;
    } else {
      SetErrnoFromLastError();
    }
    Rollback();
    return false;
  }
  InterlockedExchange(&named_, 1);
  const HANDLE handle =
      CreateFileW(temporary_, GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    Rollback();
    return false;
  }
  descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor_ == -1) {
    CloseHandle(handle);
    Rollback();
    return false;
  }
  handle_ = handle;
  return true;
}

bool AtomicFile::Sync() {
  if (FlushFileBuffers(static_cast<HANDLE>(handle_))) return true;
  SetErrnoFromLastError();
  return false;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing file;
// MOVEFILE_WRITE_THROUGH returns once the move is on the disk, so that the
// folder needs nothing more. The file is closed first, as a move needs.
Naming AtomicFile::Commit(bool replace) {
  static wchar_t target[kMaxWidePath];
  AtomicFileList::CloseDescriptor(*this);
  Naming naming = Naming::kFailed;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!WidePath(path_, target)) {
    naming = Naming::kFailed;
  } else if (MoveFileExW(temporary_, target, flags)) {
    InterlockedExchange(&named_, 0);
    naming = Naming::kNamed;
  } else {
    const DWORD error = GetLastError();
    naming = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Naming::kExists
                                                                         : Naming::kFailed;
    SetErrnoFromLastError();
  }
  const int error = errno;
  Rollback();
  errno = error;
  return naming;
}

void AtomicFile::Rollback() {
  if (listed_) AtomicFileList::Close(*this);
}
