/*
 * Splits and joins paths, finds the installed page, and makes and removes output folders.
 * InstalledPagePath chains the helpers: OwnPath, cut by FolderLength, extended by JoinPath and
 * checked by DescribePath. An OutputFolder removes only what its own Open made, which made_
 * records until Keep or Close clears it.
 */
#include "host/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool IsSeparator(char ch, PathSpelling spelling) {
  return ch == '/' || (spelling == PathSpelling::kWindows && ch == '\\');
}

}  // namespace

// Scans back from the end to the last separator: "disks/game.d88" gives 6, the length of "disks/".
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
  // True when the folder needs no slash added: it is empty, ends in a separator, or is a bare "D:"
  // on Windows, where a slash would turn the drive's current folder into its root.
  const bool separated = length == 0 || FolderLength(base) == length;
  const int made = std::snprintf(path, sizeof path, "%s%s%s", base, separated ? "" : "/", name);
  // snprintf returns the length it needed, so a value equal to the room already means a cut path.
  if (made >= 0 && static_cast<size_t>(made) < sizeof path) return true;
  errno = ENAMETOOLONG;
  return false;
}

namespace {

// The running command's own path, or false.
bool OwnPath(char (&path)[kPathRoom]);

// Where a package puts the page, from the command's folder.
#if defined(_WIN32)
constexpr char kPageFromCommand[] = "d88pick.html";
#else
constexpr char kPageFromCommand[] = "../share/d88pick/d88pick.html";
#endif

}  // namespace

const char* InstalledPagePath() {
  static char path[kPathRoom];
  char own[kPathRoom];
  if (!OwnPath(own)) return nullptr;
  // Cuts after the last separator, so "/usr/bin/d88put" leaves "/usr/bin/".
  own[FolderLength(own)] = '\0';
  if (!JoinPath(own, kPageFromCommand, path)) return nullptr;
  FileFacts facts;
  return DescribePath(path, facts) && facts.regular ? path : nullptr;
}

bool OutputFolder::Open(const char* path) {
  FileFacts facts;
  if (DescribePath(path, facts)) {
    if (facts.folder) return true;
    errno = ENOTDIR;
    return false;
  }
  // Only a path where nothing stands is made into a folder; after other failures errno keeps the
  // reason.
  if (errno != ENOENT || !MakeFolder(path)) return false;
  path_ = path;
  made_ = true;
  return true;
}

#if defined(_WIN32)

bool SomethingAt(const char* path) {
  static wchar_t wide[kMaxWidePath];
  return WidePath(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

namespace {

bool OwnPath(char (&path)[kPathRoom]) {
  static wchar_t wide[kMaxWidePath];
  const DWORD length = GetModuleFileNameW(nullptr, wide, kMaxWidePath);
  // A path that was cut gives back the full buffer size, so that counts as failure too.
  if (length == 0 || length >= static_cast<DWORD>(kMaxWidePath)) return false;
  const int made = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), path,
                                       static_cast<int>(sizeof path) - 1, nullptr, nullptr);
  if (made <= 0) return false;
  path[made] = '\0';
  return true;
}

}  // namespace

bool OutputFolder::MakeFolder(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return false;
  if (CreateDirectoryW(wide, nullptr) != 0) return true;
  SetErrnoFromLastError();
  return false;
}

// Removes only an empty folder: one that something was put in stays.
void OutputFolder::Close() {
  static wchar_t wide[kMaxWidePath];
  if (made_ && WidePath(path_, wide)) RemoveDirectoryW(wide);
  made_ = false;
}

#else

bool SomethingAt(const char* path) {
  struct stat facts {};
  return lstat(path, &facts) == 0;
}

namespace {

bool OwnPath(char (&path)[kPathRoom]) {
  // readlink writes no closing zero, hence the byte held back for it.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  return true;
}

}  // namespace

bool OutputFolder::MakeFolder(const char* path) {
  constexpr mode_t kFolderBits = 0777;
  return mkdir(path, kFolderBits) == 0;
}

// Removes only an empty folder: one that something was put in stays.
void OutputFolder::Close() {
  if (made_) rmdir(path_);
  // Cleared so that the destructor, running after an earlier Close, does not try the removal
  // again.
  made_ = false;
}

#endif
