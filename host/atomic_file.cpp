/*
 * Runs a list of outputs through AtomicFile in two passes, create, write and sync for each, then
 * Commit in list order, and the one-file form is a list of one.
 */
#include "host/atomic_file.h"

#include <cerrno>

#include "host/output_files.h"

AtomicWrites WriteFilesAtomically(const AtomicWrite* writes, int32_t count) {
  AtomicWrites outcome;
  if (count > kMostAtomicWrites) {
    // With 17 outputs this gives 16, the index of the first that has no slot in files.
    outcome.failed = kMostAtomicWrites;
    outcome.naming = Naming::kFailed;
    outcome.error = EMFILE;
    return outcome;
  }
  // Each destroyed at the end: what was not named is removed.
  AtomicFile files[kMostAtomicWrites];
  for (int32_t i = 0; i < count; ++i) {
    const AtomicWrite& write = writes[i];
    AtomicFile& file = files[i];
    if (!file.Create(write.path, write.base) || !WriteAll(file.fd(), write.bytes, write.length) ||
        !file.Sync()) {
      outcome.failed = i;
      outcome.naming = Naming::kFailed;
      // Read before the return destroys files, since their cleanup makes calls that may change
      // errno.
      outcome.error = errno;
      return outcome;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const Naming naming = files[i].Commit(writes[i].replace);
    // kNotSynced is not a failure here: the file has its path, so it counts as named and the loop
    // goes on.
    if (naming == Naming::kExists || naming == Naming::kFailed) {
      outcome.failed = i;
      outcome.naming = naming;
      outcome.error = naming == Naming::kFailed ? errno : 0;
      // Names already given stay: a failure at index 2 returns with named at 2.
      return outcome;
    }
    if (naming == Naming::kNotSynced && outcome.unsynced < 0) {
      outcome.unsynced = i;
      outcome.syncError = errno;
    }
    ++outcome.named;
  }
  return outcome;
}

AtomicWrites WriteFileAtomically(const char* path, const uint8_t* bytes, int32_t length,
                                 unsigned base, bool replace) {
  AtomicWrite write;
  write.path = path;
  write.bytes = bytes;
  write.length = length;
  write.base = base;
  write.replace = replace;
  return WriteFilesAtomically(&write, 1);
}
