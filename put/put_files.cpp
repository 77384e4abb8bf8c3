#include "put/put_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cut/output_file.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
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

// The longest path a folder and a file name make here.
#if defined(_WIN32)
constexpr size_t kPathRoom = 3 * kMaxWidePath;
#else
constexpr size_t kPathRoom = PATH_MAX;
#endif

// Bytes read of an edited file beyond the length that d88pick cuts: a longer
// file shows as one, and a line end that an editor added (LF, or CR LF) is
// there whole.
constexpr int32_t kReadBeyond = 2;

// The edited files.
uint8_t editedBytes[kPutFileCount][kLongestFileLength + kReadBeyond];
char editedPath[kPathRoom];
char defaultNewPath[kPathRoom];
char folderPart[kPathRoom];

// The copy of the image goes through this buffer where the system cannot
// make it by itself, a stretch of the image at a time.
constexpr size_t kCopyStretch = size_t{1} << 20;
uint8_t copyBuffer[kCopyStretch];

// Where the copy differs from the image.
PutWrite putWrites[kMaxPutWrites];

bool IsSeparator(char ch) {
#if defined(_WIN32)
  return ch == '/' || ch == '\\' || ch == ':';
#else
  return ch == '/';
#endif
}

// The bytes of path that name its folder, the last separator included.
size_t FolderLength(const char* path) {
  for (size_t i = std::strlen(path); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

// folder and name as one path in path; false, with errno set, when it does
// not fit (a cut-off path would name another file).
bool JoinPath(const char* folder, const char* name, char (&path)[kPathRoom]) {
  const char* const base = folder == nullptr ? "" : folder;
  const bool separated = *base == '\0' || IsSeparator(base[std::strlen(base) - 1]);
  const int length = std::snprintf(path, sizeof path, "%s%s%s", base, separated ? "" : "/", name);
  if (length >= 0 && static_cast<size_t>(length) < sizeof path) return true;
  errno = ENAMETOOLONG;
  return false;
}

#if defined(_WIN32)

int64_t ReadSome(int descriptor, uint8_t* buffer, size_t length) {
  return _read(descriptor, buffer, static_cast<unsigned>(length));
}

int OpenToRead(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return -1;
  return _wopen(wide, _O_RDONLY | _O_BINARY);
}

void CloseDescriptor(int descriptor) { _close(descriptor); }

#else

// A read that a signal interrupts is made again.
int64_t ReadSome(int descriptor, uint8_t* buffer, size_t length) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, length);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int OpenToRead(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

void CloseDescriptor(int descriptor) { close(descriptor); }

#endif

// Up to room bytes of the file open on descriptor: the bytes read, or -1.
int64_t ReadUpTo(int descriptor, uint8_t* bytes, int64_t room) {
  int64_t got = 0;
  while (got < room) {
    const int64_t some = ReadSome(descriptor, bytes + got, static_cast<size_t>(room - got));
    if (some < 0) return -1;
    if (some == 0) break;
    got += some;
  }
  return got;
}

// Reads file's bytes from path, or leaves it missing when path names no
// file: false, with errno set, when it is there but cannot be read.
bool ReadEdited(const char* path, PutFile& file, uint8_t* bytes) {
  FileFacts facts;
  if (!DescribePath(path, facts)) return errno == ENOENT;
  if (!facts.regular) {
    errno = 0;
    return false;
  }
  const int descriptor = OpenToRead(path);
  if (descriptor < 0) return false;
  const int64_t room = file.region.length + kReadBeyond;
  const int64_t got = ReadUpTo(descriptor, bytes, room);
  const int error = errno;
  CloseDescriptor(descriptor);
  if (got < 0) {
    errno = error;
    return false;
  }
  file.edited = bytes;
  file.editedLength = got;
  // Of a longer file the length is said as the file system tells it.
  if (got == room && facts.size > got) file.editedLength = facts.size;
  return true;
}

// The permission bits of NEW: IMAGE's less the umask, and the owner's write
// bit, so that an emulator can write into a read-only image's NEW.
unsigned NewPermissions(unsigned imagePermissions) {
  constexpr unsigned kPermissionBits = 0777U;
  constexpr unsigned kOwnerWrite = 0200U;
#if defined(_WIN32)
  return (imagePermissions & kPermissionBits) | kOwnerWrite;
#else
  const mode_t mask = umask(0);
  umask(mask);
  return ((imagePermissions & kPermissionBits) & ~static_cast<unsigned>(mask)) | kOwnerWrite;
#endif
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position);

PositionedWrite positionedWrite = PositionedWriteOf;

// A write that takes fewer bytes goes on with the rest, and one that takes
// none without an error is a full disk.
bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    const int64_t wrote = positionedWrite(descriptor, data + done,
                                          static_cast<size_t>(length - done), position + done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;
    if (wrote <= 0) return false;
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

NewImageOutcome Outcome(NewImageResult result, int error = 0) { return {result, error}; }
NewImageOutcome Failed(NewImageResult result) { return {result, errno}; }

#if defined(_WIN32)

// The temporary file: GetTempFileNameW's name in NEW's folder, open through
// a handle that may mark it for deletion, which the console's control
// handler does when the window is closed or Ctrl+C pressed.
struct Temporary {
  wchar_t path[kMaxWidePath];
  wchar_t newPath[kMaxWidePath];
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

NewImageOutcome MakeTemporary(const char* newPath, unsigned) {
  static wchar_t folder[kMaxWidePath];
  static char folderUtf8[kPathRoom];
  const size_t length = FolderLength(newPath);
  std::snprintf(folderUtf8, sizeof folderUtf8, "%.*s", static_cast<int>(length), newPath);
  if (length == 0) std::snprintf(folderUtf8, sizeof folderUtf8, ".");
  if (!WidePath(newPath, temporary.newPath) || !WidePath(folderUtf8, folder)) {
    return Failed(NewImageResult::kCannotWrite);
  }
  static bool handlerSet = false;
  if (!handlerSet) handlerSet = SetConsoleCtrlHandler(RemoveOnControl, TRUE) != 0;
  if (GetTempFileNameW(folder, L"d88", 0, temporary.path) == 0) {
    // To this call a folder that is not there is an invalid folder name.
    if (GetLastError() == ERROR_DIRECTORY) {
      errno = ENOENT;
    } else {
      SetErrnoFromLastError();
    }
    return Failed(NewImageResult::kCannotWrite);
  }
  InterlockedExchange(&temporary.named, 1);
  temporary.handle =
      CreateFileW(temporary.path, GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (temporary.handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return Failed(NewImageResult::kCannotWrite);
  }
  temporary.descriptor =
      _open_osfhandle(reinterpret_cast<intptr_t>(temporary.handle), _O_RDWR | _O_BINARY);
  if (temporary.descriptor == -1) {
    CloseHandle(temporary.handle);
    temporary.handle = INVALID_HANDLE_VALUE;
    return Failed(NewImageResult::kCannotWrite);
  }
  return Outcome(NewImageResult::kWritten);
}

// Windows keeps a file's access in its folder's rules, not in bits.
bool TakePermissions(unsigned) { return true; }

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

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing NEW;
// MOVEFILE_WRITE_THROUGH returns once the move is on the disk, so that the
// folder needs nothing more.
NewImageOutcome NameTemporary(const char*, bool replace) {
  CloseTemporary();
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(temporary.path, temporary.newPath, flags)) {
    InterlockedExchange(&temporary.named, 0);
    return Outcome(NewImageResult::kWritten);
  }
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return Outcome(NewImageResult::kNewExists);
  }
  SetErrnoFromLastError();
  return Failed(NewImageResult::kCannotWrite);
}

void RemoveTemporary() {
  CloseTemporary();
  if (InterlockedExchange(&temporary.named, 0) != 0) DeleteFileW(temporary.path);
}

bool ReplaceableAt(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return true;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool PresentAt(const char* path) {
  static wchar_t wide[kMaxWidePath];
  return WidePath(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

#else

// The temporary file: one without a name (O_TMPFILE) where the file system
// makes one, else one named .d88put-XXXXXX, which a signal that ends the run
// removes. A file without a name gets one only as it becomes NEW; over an
// existing NEW, a temporary name first and then the rename, in the two
// calls between which alone a SIGKILL can leave a file behind.
struct Temporary {
  int descriptor = -1;
  bool unnamed = false;
  char path[kPathRoom] = "";  // the name it has, while named is set
  volatile sig_atomic_t named = 0;
  char folder[kPathRoom] = "";  // NEW's folder, as the system takes it
} temporary;

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  return pwrite(descriptor, data, length, static_cast<off_t>(position));
}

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

NewImageOutcome MakeTemporary(const char* newPath, unsigned) {
  const size_t length = FolderLength(newPath);
  std::snprintf(temporary.folder, sizeof temporary.folder, "%.*s", static_cast<int>(length),
                newPath);
  CatchEndingSignals();
  if (MakeUnnamed() || MakeNamed()) return Outcome(NewImageResult::kWritten);
  return Failed(NewImageResult::kCannotWrite);
}

bool TakePermissions(unsigned permissions) {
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

// The folder's entry for NEW made durable, as the file's bytes already are.
// A folder that cannot be opened for it is left to the system.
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

// NEW, named: its folder made durable too.
NewImageOutcome Named() {
  return SyncFolder() ? Outcome(NewImageResult::kWritten) : Failed(NewImageResult::kNotSynced);
}

// NEW's name for the temporary file: linkat for one without a name, link
// for a named one, each of which refuses an existing NEW; rename where NEW
// is there to be replaced, or the file system has no links.
NewImageOutcome NameTemporary(const char* newPath, bool replace) {
  char unnamed[64];
  std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", temporary.descriptor);
  // Where nothing is to be replaced, the link alone, which no kill can
  // leave half done.
  if (!replace || !SomethingAt(newPath)) {
    const bool linked = temporary.unnamed
                            ? linkat(AT_FDCWD, unnamed, AT_FDCWD, newPath, AT_SYMLINK_FOLLOW) == 0
                            : link(temporary.path, newPath) == 0;
    if (linked) {
      Unname();
      return Named();
    }
    const bool exists = errno == EEXIST;
    const bool noLinks = !temporary.unnamed && (errno == EPERM || errno == EOPNOTSUPP);
    if (exists && !replace) return Outcome(NewImageResult::kNewExists);
    if (!exists && !noLinks) return Failed(NewImageResult::kCannotWrite);
    if (!replace && SomethingAt(newPath)) return Outcome(NewImageResult::kNewExists);
  }
  // The signals that the run removes the name on wait until it is NEW's:
  // only a SIGKILL as the rename enters can leave the temporary name.
  const SignalsHeld held;
  if (temporary.unnamed && !LinkUnderTemporaryName(unnamed)) {
    return Failed(NewImageResult::kCannotWrite);
  }
  if (std::rename(temporary.path, newPath) != 0) return Failed(NewImageResult::kCannotWrite);
  temporary.named = 0;
  return Named();
}

void RemoveTemporary() {
  CloseTemporary();
  Unname();
}

// lstat, so that a link is seen as the link that the rename would replace.
bool ReplaceableAt(const char* path) {
  struct stat facts {};
  if (lstat(path, &facts) != 0) return true;
  return S_ISREG(facts.st_mode);
}

bool PresentAt(const char* path) {
  struct stat facts {};
  return lstat(path, &facts) == 0;
}

#endif

}  // namespace

EditedFilesRead ReadEditedFiles(const char* folder, PutPlan& plan) {
  EditedFilesRead result;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    PutFile& file = plan.files[i];
    file.edited = nullptr;
    file.editedLength = 0;
    if (!JoinPath(folder, file.region.name, editedPath)) {
      result = {false, folder == nullptr ? "" : folder, ENAMETOOLONG};
      return result;
    }
    if (!ReadEdited(editedPath, file, editedBytes[i])) {
      result = {false, editedPath, errno};
      return result;
    }
  }
  return result;
}

uint32_t FindFilesWithoutDisk(const char* folder, const PutPlan& plan) {
  bool program = false;
  bool user = false;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    (plan.files[i].region.name[0] == 'M' ? user : program) = true;
  }
  uint32_t found = 0;
  for (int32_t bit = 0; bit < kPutFileCount; ++bit) {
    const bool userFile = bit >= kProgramFileCount;
    if ((userFile ? user : program) || !JoinPath(folder, PutFileName(bit), editedPath)) {
      continue;
    }
    if (SomethingAt(editedPath)) found |= 1U << static_cast<uint32_t>(bit);
  }
  return found;
}

bool NamesFile(const char* path, const FileIdentity& identity) {
  FileFacts facts;
  return DescribePath(path, facts) && facts.identity.SameFileAs(identity);
}

// A path that cannot be looked at is left to the write, which says why.
bool ReplaceableByFile(const char* path) { return ReplaceableAt(path); }

bool SomethingAt(const char* path) { return PresentAt(path); }

const char* DefaultNewPath(const char* imagePath) {
  const size_t folder = FolderLength(imagePath);
  const char* name = imagePath + folder;
  const char* dot = std::strrchr(name, '.');
  // A name that starts with its only dot has no extension.
  if (dot == name) dot = nullptr;
  const int stem = static_cast<int>(dot == nullptr ? std::strlen(imagePath) : dot - imagePath);
  const int made = std::snprintf(defaultNewPath, sizeof defaultNewPath, "%.*s-new%s", stem,
                                 imagePath, dot == nullptr ? ".d88" : dot);
  return made >= 0 && static_cast<size_t>(made) < sizeof defaultNewPath ? defaultNewPath : nullptr;
}

const char* FolderOf(const char* path) {
  std::snprintf(folderPart, sizeof folderPart, "%.*s", static_cast<int>(FolderLength(path)), path);
  return folderPart;
}

NewImageOutcome StartNewImage(const char* newPath, unsigned permissions) {
  NewImageOutcome outcome = MakeTemporary(newPath, permissions);
  if (outcome.result != NewImageResult::kWritten) {
    RemoveTemporary();
    return outcome;
  }
  if (!TakePermissions(NewPermissions(permissions))) {
    outcome = Failed(NewImageResult::kCannotWrite);
    RemoveTemporary();
  }
  return outcome;
}

int NewImageDescriptor() { return temporary.descriptor; }

NewImageOutcome CopyImageIntoNew(int descriptor, int64_t size) {
  const HoleCopy copy = CopyKeepingHoles(descriptor, temporary.descriptor, 0, INT64_MAX, copyBuffer,
                                         sizeof copyBuffer);
  if (copy.readFailed) return Outcome(NewImageResult::kImageUnreadable, copy.error);
  if (copy.writeFailed) return Outcome(NewImageResult::kCannotWrite, copy.error);
  if (copy.copied != size) return Outcome(NewImageResult::kImageChanged);
  return Outcome(NewImageResult::kWritten);
}

NewImageOutcome FinishNewImage(const PutPlan& plan, const char* newPath, bool replace) {
  const int32_t writes = CollectPutWrites(plan, putWrites);
  for (int32_t w = 0; w < writes; ++w) {
    const PutWrite& write = putWrites[w];
    if (!WriteAt(temporary.descriptor, write.position, write.data, write.length)) {
      return Failed(NewImageResult::kCannotWrite);
    }
  }
  if (!SyncTemporary()) return Failed(NewImageResult::kCannotWrite);
  const NewImageOutcome named = NameTemporary(newPath, replace);
  if (named.result == NewImageResult::kWritten || named.result == NewImageResult::kNotSynced) {
    CloseTemporary();
  }
  return named;
}

void DiscardNewImage() { RemoveTemporary(); }

void SetPositionedWrite(PositionedWrite write) {
  positionedWrite = write != nullptr ? write : PositionedWriteOf;
}
