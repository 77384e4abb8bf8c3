#include "host/atomic_file.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "host/paths.h"

namespace {

// The temporary file: GetTempFileNameW's name in its folder, open through a
// handle that may mark it for deletion, which the console's control handler
// does when the window is closed or Ctrl+C pressed.
struct Temporary {
  wchar_t path[kMaxWidePath];
  wchar_t newPath[kMaxWidePath];  // the name it is to be given
  HANDLE handle = INVALID_HANDLE_VALUE;
  int descriptor = -1;
  volatile LONG named = 0;  // path names a file that the run must remove
} temporary;

BOOL WINAPI RemoveOnControl(DWORD) {
  if (InterlockedCompareExchange(&temporary.named, 0, 0) != 0) {
    FILE_DISPOSITION_INFO gone = {TRUE};
    if (temporary.handle == INVALID_HANDLE_VALUE ||
        !SetFileInformationByHandle(temporary.handle, FileDispositionInfo, &gone, sizeof gone)) {
      DeleteFileW(temporary.path);
    }
  }
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

bool MakeTemporary(const char* path) {
  static wchar_t folder[kMaxWidePath];
  static char folderUtf8[kPathRoom];
  const size_t length = FolderLength(path);
  std::snprintf(folderUtf8, sizeof folderUtf8, "%.*s", static_cast<int>(length), path);
  if (length == 0) std::snprintf(folderUtf8, sizeof folderUtf8, ".");
  if (!WidePath(path, temporary.newPath) || !WidePath(folderUtf8, folder)) return false;
  static bool handlerSet = false;
  if (!handlerSet) handlerSet = SetConsoleCtrlHandler(RemoveOnControl, TRUE) != 0;
  if (GetTempFileNameW(folder, L"d88", 0, temporary.path) == 0) {
    // To this call a folder that is not there is an invalid folder name.
    if (GetLastError() == ERROR_DIRECTORY) {
      errno = ENOENT;
    } else {
      SetErrnoFromLastError();
    }
    return false;
  }
  InterlockedExchange(&temporary.named, 1);
  temporary.handle =
      CreateFileW(temporary.path, GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (temporary.handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  temporary.descriptor =
      _open_osfhandle(reinterpret_cast<intptr_t>(temporary.handle), _O_RDWR | _O_BINARY);
  if (temporary.descriptor == -1) {
    CloseHandle(temporary.handle);
    temporary.handle = INVALID_HANDLE_VALUE;
    return false;
  }
  return true;
}

// Windows keeps a file's access in its folder's rules, not in bits.
bool SetTemporaryPermissions(unsigned) { return true; }

bool SyncTemporary() {
  if (FlushFileBuffers(temporary.handle)) return true;
  SetErrnoFromLastError();
  return false;
}

void CloseTemporary() {
  if (temporary.descriptor != -1) _close(temporary.descriptor);
  temporary.descriptor = -1;
  temporary.handle = INVALID_HANDLE_VALUE;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing file;
// MOVEFILE_WRITE_THROUGH returns once the move is on the disk, so that the
// folder needs nothing more.
// The name is the one that MakeTemporary was given.
Naming NameTemporary(const char*, bool replace) {
  CloseTemporary();
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(temporary.path, temporary.newPath, flags)) {
    InterlockedExchange(&temporary.named, 0);
    return Naming::kNamed;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Naming::kExists;
  SetErrnoFromLastError();
  return Naming::kFailed;
}

void RemoveTemporary() {
  CloseTemporary();
  if (InterlockedExchange(&temporary.named, 0) != 0) DeleteFileW(temporary.path);
}

int TemporaryDescriptor() { return temporary.descriptor; }
