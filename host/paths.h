// What the commands need to know of paths: a path's folder, a name joined to
// a folder, and whether anything stands at a path.
#ifndef D88PICK_HOST_PATHS_H
#define D88PICK_HOST_PATHS_H

#include <climits>
#include <cstddef>

#include "image/file_io.h"

// How a path is spelt: on POSIX systems '/' alone separates its folders; on
// Windows '\\' does too, and "D:" names a drive's current folder.
enum class PathSpelling { kPosix, kWindows };

#if defined(_WIN32)
constexpr PathSpelling kHostSpelling = PathSpelling::kWindows;
// The longest path a folder and a file name make, in UTF-8.
constexpr size_t kPathRoom = 3 * kMaxWidePath;
#else
constexpr PathSpelling kHostSpelling = PathSpelling::kPosix;
constexpr size_t kPathRoom = PATH_MAX;
#endif

// The bytes of path that name its folder, its last separator included ("D:"
// alone for a drive's current folder): 0 for a path in the current folder.
size_t FolderLength(const char* path, PathSpelling spelling = kHostSpelling);

// folder (nullptr or "" for the current one) and name as one path; false,
// with errno set, when it does not fit (a cut-off path would name another
// file).
bool JoinPath(const char* folder, const char* name, char (&path)[kPathRoom]);

// Whether anything is at path (a link that leads nowhere included).
bool SomethingAt(const char* path);

// The page that a package installs beside the commands, for d88put to make
// a patcher page of: share/d88pick/d88pick.html in the folder above the
// running command's own (on Windows d88pick.html beside the .exe); nullptr
// when there is none.
const char* InstalledPagePath();

// The folder that some of a run's outputs go into. A missing one is made,
// one level (its own folder must be there), with 0777 less the umask; the
// object then owns it, and removes it again at its end unless told to keep
// it, so that a run that writes nothing there leaves nothing behind. A
// folder that was there already is never removed.
class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder() { Close(); }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // The folder at path, made where nothing stands there; path is kept, not
  // copied. False, with errno set, when it cannot be made, or something
  // other than a folder stands there (ENOTDIR).
  bool Open(const char* path);

  // Something was written in it: it stays.
  void Keep() { made_ = false; }

  // Done with: the folder is removed when it was made and is still empty.
  void Close();

 private:
  static bool MakeFolder(const char* path);

  const char* path_ = nullptr;
  bool made_ = false;
};

#endif  // D88PICK_HOST_PATHS_H
