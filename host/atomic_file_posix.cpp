#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "host/atomic_file.h"
#include "host/paths.h"

// The objects that hold a temporary file, for the signal that ends the run
// to go through. It is changed only with the ending signals held, so that
// the handler never finds it half changed. The Windows build has its own
// (atomic_file_windows.cpp), and never both.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct AtomicFileList {
  static AtomicFile* head;

  static void Add(AtomicFile& file) {
    file.next_ = head;
    head = &file;
    file.listed_ = true;
  }

  static void Remove(AtomicFile& file) {
    if (!file.listed_) return;
    for (AtomicFile** at = &head; *at != nullptr; at = &(*at)->next_) {
      if (*at != &file) continue;
      *at = file.next_;
      break;
    }
    file.next_ = nullptr;
    file.listed_ = false;
  }

  // From the signal handler: unlinkat alone, which a handler may call.
  static void RemoveNamedFiles() {
    for (const AtomicFile* file = head; file != nullptr; file = file->next_) {
      if (file->named_ != 0) unlinkat(file->folder_, file->temporary_, 0);
    }
  }
};

AtomicFile* AtomicFileList::head = nullptr;

namespace {

// A signal that would end the run removes the named temporary files first,
// then ends it as the signal would have.
void RemoveOnSignal(int signal) {
  AtomicFileList::RemoveNamedFiles();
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

// The ending signals held back while the list or a name changes, so that
// one that comes in between finds every name to remove.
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

// errno kept over the calls that clean up after a failure.
struct ErrorKept {
  int error = errno;
  ~ErrorKept() { errno = error; }
  ErrorKept() = default;
  ErrorKept(const ErrorKept&) = delete;
  ErrorKept& operator=(const ErrorKept&) = delete;
};

// A temporary name of .d88put-XXXXXX form, a new one at each call.
void SpellTemporaryName(char (&name)[24]) {
  static unsigned counter = 0;
  const auto seed = static_cast<unsigned>(getpid()) * 2654435761U ^
                    static_cast<unsigned>(std::time(nullptr)) ^ (++counter * 40503U);
  std::snprintf(name, sizeof name, ".d88put-%06x", seed & 0xFFFFFFU);
}

constexpr int kNameAttempts = 100;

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

// The last part of path, the name that the file has in its folder.
const char* NameInFolder(const char* path) { return path + FolderLength(path); }

}  // namespace

unsigned OutputPermissions(unsigned base) {
  constexpr unsigned kPermissionBits = 0777U;
  constexpr unsigned kOwnerWrite = 0200U;
  return (base & kPermissionBits & ~CreationMask()) | kOwnerWrite;
}

bool AtomicFile::Create(const char* path, unsigned base) {
  Rollback();
  path_ = path;
  char folder[kPathRoom];
  const int length = static_cast<int>(FolderLength(path));
  std::snprintf(folder, sizeof folder, "%.*s", length, path);
  if (length == 0) std::snprintf(folder, sizeof folder, ".");
  CatchEndingSignals();
  {
    const SignalsHeld held;
    AtomicFileList::Add(*this);
  }
  folder_ = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool made = folder_ != -1;
#if defined(O_TMPFILE)
  // The file without a name needs /proc to be given one (linkat through
  // /proc/self/fd, which needs no privilege).
  if (made && access("/proc/self/fd", X_OK) == 0) {
    descriptor_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    unnamed_ = descriptor_ != -1;
  }
#endif
  for (int attempt = 0; made && descriptor_ == -1 && attempt < kNameAttempts; ++attempt) {
    const SignalsHeld held;
    SpellTemporaryName(temporary_);
    descriptor_ = openat(folder_, temporary_, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor_ != -1) named_ = 1;
    if (descriptor_ == -1 && errno != EEXIST) made = false;
  }
  if (made && descriptor_ != -1 &&
      fchmod(descriptor_, static_cast<mode_t>(OutputPermissions(base))) == 0) {
    return true;
  }
  const ErrorKept error;
  Rollback();
  return false;
}

bool AtomicFile::Sync() {
  for (;;) {
    if (fsync(descriptor_) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// linkat for a file without a name, or from its temporary name, which
// refuses an existing file; rename where one is there to be replaced, or the
// file system has no links. errno says why it was not named.
Naming AtomicFile::GiveName(bool replace) {
  const char* name = NameInFolder(path_);
  char unnamed[64];
  std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", descriptor_);
  struct stat there {};
  const auto somethingThere = [&] {
    return fstatat(folder_, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
  };
  // Where nothing is to be replaced, the link alone, which no kill can leave
  // half done.
  if (!replace || !somethingThere()) {
    const bool linked = unnamed_ ? linkat(AT_FDCWD, unnamed, folder_, name, AT_SYMLINK_FOLLOW) == 0
                                 : linkat(folder_, temporary_, folder_, name, 0) == 0;
    if (linked) return Naming::kNamed;
    const bool exists = errno == EEXIST;
    const bool noLinks = !unnamed_ && (errno == EPERM || errno == EOPNOTSUPP);
    if (exists && !replace) return Naming::kExists;
    if (!exists && !noLinks) return Naming::kFailed;
    if (!replace && somethingThere()) return Naming::kExists;
  }
  // The signals that the run removes the name on wait until it is the
  // path's: only a SIGKILL as the rename enters can leave the temporary
  // name.
  const SignalsHeld held;
  for (int attempt = 0; unnamed_ && named_ == 0 && attempt < kNameAttempts; ++attempt) {
    SpellTemporaryName(temporary_);
    if (linkat(AT_FDCWD, unnamed, folder_, temporary_, AT_SYMLINK_FOLLOW) == 0) {
      named_ = 1;
    } else if (errno != EEXIST) {
      return Naming::kFailed;
    }
  }
  if (named_ == 0 || renameat(folder_, temporary_, folder_, name) != 0) return Naming::kFailed;
  named_ = 0;
  return Naming::kNamed;
}

// The folder's entry for the name made durable, as the file's bytes already
// are. Some file systems cannot sync a folder, and say so: nothing is lost.
bool AtomicFile::SyncFolder() {
  for (;;) {
    if (fsync(folder_) == 0) return true;
    if (errno == EINVAL || errno == EROFS) return true;
    if (errno != EINTR) return false;
  }
}

Naming AtomicFile::Commit(bool replace) {
  Naming naming = GiveName(replace);
  if (naming == Naming::kNamed && !SyncFolder()) naming = Naming::kNotSynced;
  const ErrorKept error;
  // What has the path stays; a temporary name beside it goes.
  Rollback();
  return naming;
}

void AtomicFile::Rollback() {
  if (!listed_) return;  // holds nothing
  if (descriptor_ != -1) close(descriptor_);
  descriptor_ = -1;
  const SignalsHeld held;
  if (named_ != 0) unlinkat(folder_, temporary_, 0);
  named_ = 0;
  unnamed_ = false;
  if (folder_ != -1) close(folder_);
  folder_ = -1;
  AtomicFileList::Remove(*this);
}
