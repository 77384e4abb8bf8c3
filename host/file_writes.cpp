#include "host/file_writes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#endif

namespace {

bool IsSeparator(char ch, PathSpelling spelling) {
  return ch == '/' || (spelling == PathSpelling::kWindows && ch == '\\');
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position);

PositionedWrite positionedWrite = PositionedWriteOf;

}  // namespace

size_t FolderLength(const char* path, PathSpelling spelling) {
  const size_t length = std::strlen(path);
  for (size_t i = length; i > 0; --i) {
    if (IsSeparator(path[i - 1], spelling)) return i;
  }
  // "D:game.d88": the drive's current folder.
  if (spelling == PathSpelling::kWindows && length >= 2 && path[1] == ':') return 2;
  return 0;
}

bool JoinPath(const char* folder, const char* name, char (&path)[kPathRoom]) {
  const char* const base = folder == nullptr ? "" : folder;
  const size_t length = std::strlen(base);
  const bool separated = length == 0 || FolderLength(base) == length;
  const int made = std::snprintf(path, sizeof path, "%s%s%s", base, separated ? "" : "/", name);
  if (made >= 0 && static_cast<size_t>(made) < sizeof path) return true;
  errno = ENAMETOOLONG;
  return false;
}

int64_t ReadUpTo(int descriptor, uint8_t* bytes, int64_t room) {
  int64_t got = 0;
  while (got < room) {
#if defined(_WIN32)
    const int64_t some = _read(descriptor, bytes + got, static_cast<unsigned>(room - got));
#else
    const int64_t some = read(descriptor, bytes + got, static_cast<size_t>(room - got));
    if (some < 0 && errno == EINTR) continue;
#endif
    if (some < 0) return -1;
    if (some == 0) break;
    got += some;
  }
  return got;
}

bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    const int64_t wrote = positionedWrite(descriptor, data + done,
                                          static_cast<size_t>(length - done), position + done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

void SetPositionedWrite(PositionedWrite write) {
  positionedWrite = write != nullptr ? write : PositionedWriteOf;
}

#if defined(_WIN32)

namespace {

int WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return _write(descriptor, data, static_cast<unsigned>(length));
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(position));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  DWORD wrote = 0;
  if (!WriteFile(handle, data, static_cast<DWORD>(length), &wrote, &at)) {
    SetErrnoFromLastError();
    return -1;
  }
  return wrote;
}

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

bool ReplaceableByFile(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return true;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool SomethingAt(const char* path) {
  static wchar_t wide[kMaxWidePath];
  return WidePath(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

int OpenToRead(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return -1;
  return _wopen(wide, _O_RDONLY | _O_BINARY);
}

bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

int CreateNewFile(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int OpenWithoutTruncating(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Windows has no FIFOs that a plain open could wait on.
bool MakeBlocking(int) { return true; }

bool TruncateToEmpty(int descriptor) { return _chsize(descriptor, 0) == 0; }

unsigned CreationMask() { return 0; }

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

#else

namespace {

ssize_t WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return write(descriptor, data, length);
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  return pwrite(descriptor, data, length, static_cast<off_t>(position));
}

// The temporary file: one without a name (O_TMPFILE) where the file system
// makes one, else one named .d88put-XXXXXX, which a signal that ends the run
// removes. A file without a name gets one only as it is named; over an
// existing file, a temporary name first and then the rename, in the two
// calls between which alone a SIGKILL can leave a file behind.
struct Temporary {
  int descriptor = -1;
  bool unnamed = false;
  char path[kPathRoom] = "";  // the name it has, while named is set
  volatile sig_atomic_t named = 0;
  char folder[kPathRoom] = "";  // its folder, as the system takes it
} temporary;

// A signal that would end the run removes the named temporary file first,
// then ends it as the signal would have.
void RemoveOnSignal(int signal) {
  if (temporary.named != 0) unlink(temporary.path);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Signals that are ignored (nohup's SIGHUP) stay ignored.
void CatchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction remove {};
    remove.sa_handler = RemoveOnSignal;
    sigemptyset(&remove.sa_mask);
    sigaction(signal, &remove, nullptr);
  }
}

// The ending signals held back while a name is made and noted, so that one
// that comes in between finds the name to remove.
struct SignalsHeld {
  sigset_t old{};
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// The file without a name needs /proc to be given one (linkat through
// /proc/self/fd, which needs no privilege).
bool MakeUnnamed() {
#if defined(O_TMPFILE)
  if (access("/proc/self/fd", X_OK) != 0) return false;
  const char* folder = temporary.folder[0] == '\0' ? "." : temporary.folder;
  temporary.descriptor = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  temporary.unnamed = temporary.descriptor != -1;
  return temporary.unnamed;
#else
  return false;
#endif
}

bool MakeNamed() {
  const int made =
      std::snprintf(temporary.path, sizeof temporary.path, "%s.d88put-XXXXXX", temporary.folder);
  if (made < 0 || static_cast<size_t>(made) >= sizeof temporary.path) {
    errno = ENAMETOOLONG;
    return false;
  }
  const SignalsHeld held;
  temporary.descriptor = mkostemp(temporary.path, O_CLOEXEC);
  if (temporary.descriptor == -1) return false;
  temporary.named = 1;
  return true;
}

void Unname() {
  if (temporary.named == 0) return;
  unlink(temporary.path);
  temporary.named = 0;
}

// A name of .d88put-XXXXXX form that nothing has, given to the file without
// a name, with the ending signals held by the caller.
bool LinkUnderTemporaryName(const char* unnamed) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto seed = static_cast<unsigned>(getpid()) * 2654435761U ^
                      static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503U);
    const int made = std::snprintf(temporary.path, sizeof temporary.path, "%s.d88put-%06x",
                                   temporary.folder, seed & 0xFFFFFFU);
    if (made < 0 || static_cast<size_t>(made) >= sizeof temporary.path) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (linkat(AT_FDCWD, unnamed, AT_FDCWD, temporary.path, AT_SYMLINK_FOLLOW) == 0) {
      temporary.named = 1;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The folder's entry for the name made durable, as the file's bytes
// already are. A folder that cannot be opened for it is left to the system.
bool SyncFolder() {
  const char* folder = temporary.folder[0] == '\0' ? "." : temporary.folder;
  const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor == -1) return true;
  bool synced = fsync(descriptor) == 0;
  // Some file systems cannot sync a folder, and say so: nothing is lost.
  if (!synced && (errno == EINVAL || errno == EROFS)) synced = true;
  const int error = errno;
  close(descriptor);
  errno = error;
  return synced;
}

// Named: its folder made durable too.
Naming Named() { return SyncFolder() ? Naming::kNamed : Naming::kNotSynced; }

}  // namespace

// lstat, so that a link is seen as the link that the rename would replace.
bool ReplaceableByFile(const char* path) {
  struct stat facts {};
  if (lstat(path, &facts) != 0) return true;
  return S_ISREG(facts.st_mode);
}

bool SomethingAt(const char* path) {
  struct stat facts {};
  return lstat(path, &facts) == 0;
}

int OpenToRead(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

bool CloseFile(int descriptor) { return close(descriptor) == 0; }

int CreateNewFile(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Non-blocking only for the open: a FIFO without a reader fails at once
// instead of waiting for ever.
int OpenWithoutTruncating(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}

bool MakeBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

bool TruncateToEmpty(int descriptor) { return ftruncate(descriptor, 0) == 0; }

// umask cannot fail, but a call that a tracer makes fail gives no mask and
// changes nothing: the usual mask is taken then, and the process's own is
// not set to what the failed call returned.
unsigned CreationMask() {
  constexpr mode_t kUsualMask = 022;
  const mode_t mask = umask(0);
  if ((mask & ~static_cast<mode_t>(0777)) != 0) return kUsualMask;
  umask(mask);
  return static_cast<unsigned>(mask);
}

bool MakeTemporary(const char* path) {
  const size_t length = FolderLength(path);
  std::snprintf(temporary.folder, sizeof temporary.folder, "%.*s", static_cast<int>(length), path);
  CatchEndingSignals();
  return MakeUnnamed() || MakeNamed();
}

bool SetTemporaryPermissions(unsigned permissions) {
  return fchmod(temporary.descriptor, static_cast<mode_t>(permissions)) == 0;
}

bool SyncTemporary() {
  for (;;) {
    if (fsync(temporary.descriptor) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void CloseTemporary() {
  if (temporary.descriptor != -1) close(temporary.descriptor);
  temporary.descriptor = -1;
}

// linkat for a file without a name, link for a named one, each of which
// refuses an existing file; rename where one is there to be replaced, or the
// file system has no links.
Naming NameTemporary(const char* path, bool replace) {
  char unnamed[64];
  std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", temporary.descriptor);
  // Where nothing is to be replaced, the link alone, which no kill can
  // leave half done.
  if (!replace || !SomethingAt(path)) {
    const bool linked = temporary.unnamed
                            ? linkat(AT_FDCWD, unnamed, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0
                            : link(temporary.path, path) == 0;
    if (linked) {
      Unname();
      return Named();
    }
    const bool exists = errno == EEXIST;
    const bool noLinks = !temporary.unnamed && (errno == EPERM || errno == EOPNOTSUPP);
    if (exists && !replace) return Naming::kExists;
    if (!exists && !noLinks) return Naming::kFailed;
    if (!replace && SomethingAt(path)) return Naming::kExists;
  }
  // The signals that the run removes the name on wait until it is path's:
  // only a SIGKILL as the rename enters can leave the temporary name.
  const SignalsHeld held;
  if (temporary.unnamed && !LinkUnderTemporaryName(unnamed)) return Naming::kFailed;
  if (std::rename(temporary.path, path) != 0) return Naming::kFailed;
  temporary.named = 0;
  return Named();
}

void RemoveTemporary() {
  CloseTemporary();
  Unname();
}

#endif

int TemporaryDescriptor() { return temporary.descriptor; }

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
