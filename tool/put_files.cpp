#include "tool/put_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace {

// The longest path a folder and a file name make here.
#if defined(_WIN32)
constexpr size_t kPathRoom = 3 * kMaxWidePath;
#else
constexpr size_t kPathRoom = PATH_MAX;
#endif

// The edited files, one room each beyond the longest file, so that a longer
// file shows as one.
uint8_t editedBytes[kPutFileCount][kLongestFileLength + 1];
char editedPath[kPathRoom];

// Copies go through this buffer, a stretch of the image at a time: a
// small image in one read and one write.
constexpr size_t kCopyStretch = size_t{1} << 20;
uint8_t copyBuffer[kCopyStretch];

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

// Reads file's bytes from path, or leaves it missing when path names no
// file: false, with errno set, when it is there but cannot be read. One byte
// more than the file's length tells a longer file.
bool ReadEdited(const char* path, PutFile& file, uint8_t* bytes) {
  FileFacts facts;
  if (!DescribePath(path, facts)) return errno == ENOENT;
  if (!facts.regular) {
    errno = 0;
    return false;
  }
  FILE* stream = OpenForReading(path);
  if (stream == nullptr) return false;
  const auto room = static_cast<size_t>(file.region.length) + 1;
  const size_t got = std::fread(bytes, 1, room, stream);
  const bool failed = std::ferror(stream) != 0;
  const int error = errno;
  std::fclose(stream);
  if (failed) {
    errno = error;
    return false;
  }
  file.edited = bytes;
  file.editedLength = static_cast<int32_t>(got);
  // Of a longer file the length is said as the file system tells it.
  if (got == room && facts.size > static_cast<int64_t>(got)) {
    file.editedLength = facts.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(facts.size);
  }
  return true;
}

#if defined(_WIN32)

using TemporaryPath = wchar_t[kMaxWidePath];

wchar_t wideNewPath[kMaxWidePath];

// GetTempFileNameW makes the file, under a name of its own in the folder.
FILE* CreateBeside(const char* newPath, TemporaryPath& temporary) {
  static wchar_t folder[kMaxWidePath];
  static char folderUtf8[kPathRoom];
  const size_t length = FolderLength(newPath);
  std::snprintf(folderUtf8, sizeof folderUtf8, "%.*s", static_cast<int>(length), newPath);
  if (length == 0) std::snprintf(folderUtf8, sizeof folderUtf8, ".");
  if (!WidePath(newPath, wideNewPath) || !WidePath(folderUtf8, folder)) return nullptr;
  if (GetTempFileNameW(folder, L"d88", 0, temporary) == 0) {
    SetErrnoFromLastError();
    return nullptr;
  }
  FILE* stream = _wfopen(temporary, L"wb");
  if (stream == nullptr) DeleteFileW(temporary);
  return stream;
}

// Windows keeps a file's access in its folder's rules, not in bits.
bool TakePermissions(FILE*, unsigned) { return true; }

bool RenameOver(const TemporaryPath& temporary, const char*) {
  if (MoveFileExW(temporary, wideNewPath, MOVEFILE_REPLACE_EXISTING)) return true;
  SetErrnoFromLastError();
  return false;
}

void Remove(const TemporaryPath& temporary) { DeleteFileW(temporary); }

#else

using TemporaryPath = char[kPathRoom];

// A name that no other file has, in newPath's folder, so that the rename
// stays within one file system.
FILE* CreateBeside(const char* newPath, TemporaryPath& temporary) {
  const size_t length = FolderLength(newPath);
  const int made = std::snprintf(temporary, sizeof temporary, "%.*s.d88put-XXXXXX",
                                 static_cast<int>(length), newPath);
  if (made < 0 || static_cast<size_t>(made) >= sizeof temporary) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int descriptor = mkstemp(temporary);
  if (descriptor == -1) return nullptr;
  FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int error = errno;
    close(descriptor);
    unlink(temporary);
    errno = error;
  }
  return stream;
}

bool TakePermissions(FILE* stream, unsigned permissions) {
  return fchmod(fileno(stream), static_cast<mode_t>(permissions)) == 0;
}

bool RenameOver(const TemporaryPath& temporary, const char* newPath) {
  return std::rename(temporary, newPath) == 0;
}

void Remove(const TemporaryPath& temporary) { unlink(temporary); }

#endif

NewImageOutcome Failed(NewImageResult result) { return {result, errno}; }

// The image from source into copy, a stretch at a time, each with the
// plan's files put in before it is written. The image must end where it
// ended when it was described.
NewImageOutcome CopyPatched(FILE* source, FILE* copy, const PutPlan& plan, int64_t size) {
  int64_t copied = 0;
  for (;;) {
    const size_t got = std::fread(copyBuffer, 1, kCopyStretch, source);
    if (got < kCopyStretch && std::ferror(source)) return Failed(NewImageResult::kImageUnreadable);
    PatchStretch(plan, copied, copyBuffer, static_cast<int64_t>(got));
    if (got > 0 && std::fwrite(copyBuffer, 1, got, copy) != got) {
      return Failed(NewImageResult::kCannotWrite);
    }
    copied += static_cast<int64_t>(got);
    if (got < kCopyStretch) break;
  }
  if (copied != size) return {NewImageResult::kImageChanged, 0};
  return {NewImageResult::kWritten, 0};
}

// The temporary copy, made, written and closed; not yet renamed.
NewImageOutcome WriteCopy(FILE* source, const FileFacts& facts, FILE* copy, const PutPlan& plan) {
  std::setvbuf(copy, nullptr, _IONBF, 0);
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  if (!TakePermissions(copy, facts.permissions)) outcome = Failed(NewImageResult::kCannotWrite);
  if (outcome.result == NewImageResult::kWritten) {
    outcome = CopyPatched(source, copy, plan, facts.size);
  }
  const bool closed = std::fclose(copy) == 0;
  if (outcome.result == NewImageResult::kWritten && !closed) {
    outcome = Failed(NewImageResult::kCannotWrite);
  }
  return outcome;
}

}  // namespace

EditedFilesRead ReadEditedFiles(const char* folder, PutPlan& plan) {
  EditedFilesRead result;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    PutFile& file = plan.files[i];
    file.edited = nullptr;
    file.editedLength = 0;
    if (folder == nullptr) {
      std::snprintf(editedPath, sizeof editedPath, "%s", file.region.name);
    } else {
      const bool separated = *folder != '\0' && IsSeparator(folder[std::strlen(folder) - 1]);
      std::snprintf(editedPath, sizeof editedPath, "%s%s%s", folder, separated ? "" : "/",
                    file.region.name);
    }
    if (!ReadEdited(editedPath, file, editedBytes[i])) {
      result = {false, editedPath, errno};
      return result;
    }
  }
  return result;
}

bool NamesFile(const char* path, const FileIdentity& identity) {
  FileFacts facts;
  return DescribePath(path, facts) && facts.identity.SameFileAs(identity);
}

NewImageOutcome WriteNewImage(const char* imagePath, const FileIdentity& image, const char* newPath,
                              const PutPlan& plan) {
  FILE* source = OpenForReading(imagePath);
  if (source == nullptr) return Failed(NewImageResult::kImageUnreadable);
  std::setvbuf(source, nullptr, _IONBF, 0);
  FileFacts facts;
  if (!DescribeOpenFile(DescriptorOf(source), facts) || !facts.identity.SameFileAs(image)) {
    std::fclose(source);
    return {NewImageResult::kImageChanged, 0};
  }
  static TemporaryPath temporary;
  FILE* copy = CreateBeside(newPath, temporary);
  if (copy == nullptr) {
    const NewImageOutcome outcome = Failed(NewImageResult::kCannotWrite);
    std::fclose(source);
    return outcome;
  }
  NewImageOutcome outcome = WriteCopy(source, facts, copy, plan);
  std::fclose(source);
  if (outcome.result == NewImageResult::kWritten && !RenameOver(temporary, newPath)) {
    outcome = Failed(NewImageResult::kCannotWrite);
  }
  if (outcome.result != NewImageResult::kWritten) Remove(temporary);
  return outcome;
}
