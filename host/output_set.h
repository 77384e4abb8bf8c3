// Several outputs of one run, written together, all or none: each is a whole
// file (AtomicWrite) at a path of its own or in one of a few folders, which
// are made where they are missing and go again when nothing was named in
// them. The caller guards each path before the set is written.
#ifndef D88PICK_HOST_OUTPUT_SET_H
#define D88PICK_HOST_OUTPUT_SET_H

#include <cstdint>

#include "host/atomic_file.h"
#include "host/paths.h"

class OutputSet {
 public:
  // The folders a set may put files in.
  static constexpr int32_t kMostFolders = 4;

  OutputSet() = default;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Forgets every output, for another set; the folders made for the last
  // one and left empty are removed. The paths' text stays until the next
  // Add, for the lines that name them.
  void Clear();

  // The folder at path, opened (made where it is missing) for files to go
  // in: its number, or -1 with errno set when it cannot be (ENOTDIR where
  // something else stands there). The same path gives the same number.
  int32_t OpenFolder(const char* path);

  // An output of bytes named name in the folder of that number, or at path
  // itself for kNoFolder; false, errno ENAMETOOLONG, when the path does not
  // fit, or the set is full. The bytes must outlive the write.
  static constexpr int32_t kNoFolder = -1;
  bool Add(int32_t folder, const char* name, const uint8_t* bytes, int32_t length, bool replace);

  int32_t Count() const { return count_; }
  const char* Path(int32_t output) const { return writes_[output].path; }

  // Writes them all as WriteFilesAtomically does, in the order they were
  // added; each folder that an output was named in stays.
  AtomicWrites Write();

 private:
  const char* folderPaths_[kMostFolders] = {};
  OutputFolder folders_[kMostFolders];
  int32_t folderCount_ = 0;
  char paths_[kMostAtomicWrites][kPathRoom] = {};
  int32_t folderOf_[kMostAtomicWrites] = {};
  AtomicWrite writes_[kMostAtomicWrites];
  int32_t count_ = 0;
};

#endif  // D88PICK_HOST_OUTPUT_SET_H
