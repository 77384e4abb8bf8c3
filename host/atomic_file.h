// An output written whole before it has its name: each file is made as a
// temporary file in the folder of the path it is to have, written, made
// durable, and only then given that path, so that a reader of the path finds
// the old file or the new one whole, never a part. One object for each
// output, owning its temporary file's descriptor, name and whether it has
// one; every object that holds a named temporary file is on one list, which
// a signal that ends the run (SIGINT, SIGTERM, SIGHUP; on Windows a closed
// window or Ctrl+C) goes through to remove those files first.
//
// Where the system makes files without a name (O_TMPFILE, on the usual Linux
// file systems) the temporary file has none until it is given the path, so
// that a run stopped at any moment, by any signal, leaves nothing behind;
// over an existing file it then takes a temporary name for the one rename
// that replaces the old file. Elsewhere it is named .d88put-XXXXXX from the
// start (on Windows GetTempFileNameW's d88XXXX.tmp). Each platform's calls
// are in a file of their own (atomic_file_posix.cpp, atomic_file_windows.cpp).
#ifndef D88PICK_HOST_ATOMIC_FILE_H
#define D88PICK_HOST_ATOMIC_FILE_H

#include <csignal>
#include <cstdint>

// The permission bits that every output takes: base (IMAGE's for d88put's
// NEW, 0666 for any other file) less the umask, plus the owner's write bit
// (so that an emulator can write a read-only image's NEW), and never
// set-user-ID, set-group-ID or sticky. Nothing on Windows, which keeps a
// file's access in its folder's rules.
unsigned OutputPermissions(unsigned base);

enum class Naming {
  kNamed,
  kNotSynced,  // named, but its folder could not be made durable (errno says why)
  kExists,     // something else has the name, and is not to be replaced
  kFailed,     // errno says why
};

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Rollback(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file for path, open to read and write, with
  // OutputPermissions(base); path is kept, not copied, and must outlive the
  // object's use of it. False, with errno set, when it cannot be made (the
  // object then holds nothing).
  bool Create(const char* path, unsigned base);

  // The C runtime descriptor of the temporary file; -1 when there is none.
  int fd() const { return descriptor_; }

  // Makes the temporary file's bytes durable; false, with errno set, when
  // they may not be.
  bool Sync();

  // Gives the temporary file its path, made durable in its folder: over an
  // existing file only when replace is set, else never, whatever appears
  // there meanwhile. The file is closed, named or not: whatever is not
  // named is removed.
  Naming Commit(bool replace);

  // Closes the temporary file and removes it; nothing once it is named.
  void Rollback();

 private:
  friend struct AtomicFileList;

  const char* path_ = nullptr;  // the path it is to have
  AtomicFile* next_ = nullptr;  // on the list of live files
  int descriptor_ = -1;
#if defined(_WIN32)
  void* handle_ = nullptr;           // the descriptor's handle, which may mark it for deletion
  volatile long named_ = 0;          // temporary_ names a file that the run must remove
  bool listed_ = false;              // on the list, from Create to Rollback
  wchar_t temporary_[260 + 1] = {};  // GetTempFileNameW's name: MAX_PATH and its end
#else
  int folder_ = -1;                  // the folder of path_, open, for the calls at names in it
  volatile sig_atomic_t named_ = 0;  // temporary_ names a file that the run must remove
  bool listed_ = false;              // on the list, from Create to Rollback
  bool unnamed_ = false;             // made without a name (O_TMPFILE)
  char temporary_[24] = {};          // its temporary name in the folder, while named_ is set

  Naming GiveName(bool replace);
  bool SyncFolder();
#endif
};

// One output for WriteFilesAtomically: bytes to be the file at path,
// permission bits from base (OutputPermissions), over an existing file only
// when replace is set.
struct AtomicWrite {
  const char* path = nullptr;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  unsigned base = 0666U;
  bool replace = false;
};

// The most outputs one run writes together.
constexpr int32_t kMostAtomicWrites = 16;

// What WriteFilesAtomically did.
struct AtomicWrites {
  // How many of the outputs, from the first, have their new content under
  // their paths: all of them, none (every old file as it was, no temporary
  // file left), or some, the others as they were.
  int32_t named = 0;
  int32_t failed = -1;             // the output that failed, or -1
  Naming naming = Naming::kNamed;  // why it failed: kExists, or kFailed with error
  int error = 0;
  int32_t unsynced = -1;  // the first whose folder could not be made durable, or -1
  int syncError = 0;      // and why

  bool AllNamed(int32_t count) const { return named == count; }
};

// Writes each output to a temporary file beside it and makes it durable;
// only when every one is complete names them, one after another, in the
// order given, each folder made durable after its name. A failure before the
// naming leaves every old file as it was and no temporary file.
AtomicWrites WriteFilesAtomically(const AtomicWrite* writes, int32_t count);

// One output so: the same as a list of one.
AtomicWrites WriteFileAtomically(const char* path, const uint8_t* bytes, int32_t length,
                                 unsigned base, bool replace);

#endif  // D88PICK_HOST_ATOMIC_FILE_H
