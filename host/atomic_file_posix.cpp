#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/atomic_file.h"
#include "host/paths.h"

namespace {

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

int TemporaryDescriptor() { return temporary.descriptor; }
