/*
 * Collects a run's outputs and hands them over as one batch. OpenFolder gives out folder numbers,
 * Add uses them to build each full path beside its AtomicWrite, and Write passes the filled
 * entries to WriteFilesAtomically. Clear then closes the folders and empties the set.
 */
#include "host/output_set.h"

#include <cerrno>
#include <cstring>

void OutputSet::Clear() {
  for (int32_t i = 0; i < folderCount_; ++i) {
    folders_[i].Close();
    folderPaths_[i] = nullptr;
  }
  folderCount_ = 0;
  count_ = 0;
}

int32_t OutputSet::OpenFolder(const char* path) {
  for (int32_t i = 0; i < folderCount_; ++i) {
    // Compared as text: "out" and "out/" take two numbers.
    if (std::strcmp(folderPaths_[i], path) == 0) return i;
  }
  if (folderCount_ == kMostFolders) {
    errno = EMFILE;
    return -1;
  }
  if (!folders_[folderCount_].Open(path)) return -1;
  // Only the pointer is kept, so the caller's text must last until Clear. The count moves on only
  // after a successful Open, which lets a failed slot be used again.
  folderPaths_[folderCount_] = path;
  return folderCount_++;
}

bool OutputSet::Add(int32_t folder, const char* name, const uint8_t* bytes, int32_t length,
                    bool replace) {
  if (count_ == kMostAtomicWrites) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (folder == kNoFolder) {
    const size_t nameLength = std::strlen(name);
    if (nameLength >= sizeof paths_[count_]) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::memcpy(paths_[count_], name, nameLength + 1);
  } else if (!JoinPath(folderPaths_[folder], name, paths_[count_])) {
    return false;
  }
  constexpr unsigned kNewFileBits = 0666U;
  AtomicWrite& write = writes_[count_];
  // Points into this object's own paths_.
  write.path = paths_[count_];
  write.bytes = bytes;
  write.length = length;
  write.base = kNewFileBits;
  write.replace = replace;
  folderOf_[count_] = folder;
  ++count_;
  return true;
}

AtomicWrites OutputSet::Write() {
  const AtomicWrites written = WriteFilesAtomically(writes_, count_);
  // named counts from the first output added, so this relies on files being named in that order.
  for (int32_t i = 0; i < written.named; ++i) {
    if (folderOf_[i] != kNoFolder) folders_[folderOf_[i]].Keep();
  }
  return written;
}
