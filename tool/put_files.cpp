#include "tool/put_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool/output_file.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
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

// A copy that the system cannot make by itself goes through this buffer, a
// stretch of the image at a time: a small image in one read and one write.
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
    // To this call a folder that is not there is an invalid folder name.
    if (GetLastError() == ERROR_DIRECTORY) {
      errno = ENOENT;
    } else {
      SetErrnoFromLastError();
    }
    return nullptr;
  }
  FILE* stream = _wfopen(temporary, L"wb");
  if (stream == nullptr) DeleteFileW(temporary);
  return stream;
}

// Windows keeps a file's access in its folder's rules, not in bits.
bool TakePermissions(FILE*, unsigned) { return true; }

int64_t ReadSome(int descriptor, uint8_t* buffer, size_t length) {
  return _read(descriptor, buffer, static_cast<unsigned>(length));
}

// Writes through the file's handle, from position on or, where that is
// null, at the handle's own position; an offset in the OVERLAPPED structure
// makes a write on a synchronous handle positioned. A write that takes fewer
// bytes goes on with the rest, and one that takes none without an error is a
// full disk. (The C runtime's _write gives no reason for a short write under
// every Windows, hence the handle.)
bool WriteThroughHandle(int descriptor, const int64_t* position, const uint8_t* data,
                        int32_t length) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  int32_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    if (position != nullptr) {
      const auto offset = static_cast<uint64_t>(*position + done);
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    }
    DWORD wrote = 0;
    if (!WriteFile(handle, data + done, static_cast<DWORD>(length - done), &wrote,
                   position != nullptr ? &at : nullptr)) {
      SetErrnoFromLastError();
      return false;
    }
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length) {
  return WriteThroughHandle(descriptor, &position, data, length);
}

bool WriteOn(int descriptor, const uint8_t* data, int32_t length) {
  return WriteThroughHandle(descriptor, nullptr, data, length);
}

enum class SystemCopy { kDone, kNone, kFailed };

// Windows has no copy between open files; the buffer does it.
SystemCopy CopyBySystem(int, int, int64_t&) { return SystemCopy::kNone; }

bool RenameOver(const TemporaryPath& temporary, const char*) {
  if (MoveFileExW(temporary, wideNewPath, MOVEFILE_REPLACE_EXISTING)) return true;
  SetErrnoFromLastError();
  return false;
}

void Remove(const TemporaryPath& temporary) { DeleteFileW(temporary); }

bool ReplaceableAt(const char* path) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return true;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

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

int64_t ReadSome(int descriptor, uint8_t* buffer, size_t length) {
  return read(descriptor, buffer, length);
}

bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    const ssize_t wrote = pwrite(descriptor, data + done, static_cast<size_t>(length - done),
                                 static_cast<off_t>(position + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

bool WriteOn(int descriptor, const uint8_t* data, int32_t length) {
  return WriteAll(descriptor, data, length);
}

enum class SystemCopy { kDone, kNone, kFailed };

// The kernel copies between the files itself, as cp has it do, without
// the bytes passing through the process (on some file systems without
// copying them at all). kNone where it cannot (an older kernel, another
// file system), before anything is copied.
SystemCopy CopyBySystem(int from, int to, int64_t& copied) {
  for (;;) {
    const ssize_t got = copy_file_range(from, nullptr, to, nullptr, kCopyStretch, 0);
    if (got > 0) {
      copied += got;
      continue;
    }
    if (got == 0) return SystemCopy::kDone;
    if (errno == EINTR) continue;
    const bool unsupported = errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                             errno == EOPNOTSUPP || errno == EBADF;
    return copied == 0 && unsupported ? SystemCopy::kNone : SystemCopy::kFailed;
  }
}

bool RenameOver(const TemporaryPath& temporary, const char* newPath) {
  return std::rename(temporary, newPath) == 0;
}

void Remove(const TemporaryPath& temporary) { unlink(temporary); }

// lstat, so that a link is seen as the link that the rename would replace.
bool ReplaceableAt(const char* path) {
  struct stat facts {};
  if (lstat(path, &facts) != 0) return true;
  return S_ISREG(facts.st_mode);
}

#endif

NewImageOutcome Failed(NewImageResult result) { return {result, errno}; }

// The image from source into copy through the buffer.
NewImageOutcome CopyThroughBuffer(int source, int copy, int64_t& copied) {
  for (;;) {
    const int64_t got = ReadSome(source, copyBuffer, kCopyStretch);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(NewImageResult::kImageUnreadable);
    if (got == 0) return {NewImageResult::kWritten, 0};
    if (!WriteOn(copy, copyBuffer, static_cast<int32_t>(got))) {
      return Failed(NewImageResult::kCannotWrite);
    }
    copied += got;
  }
}

// The image copied whole, then each part of the files that changes it
// written where it goes. The image must end where it ended when it was
// described.
NewImageOutcome CopyAndPut(FILE* source, FILE* copy, const PutPlan& plan, int64_t size) {
  const int from = DescriptorOf(source);
  const int to = DescriptorOf(copy);
  int64_t copied = 0;
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  switch (CopyBySystem(from, to, copied)) {
    case SystemCopy::kDone: break;
    case SystemCopy::kNone: outcome = CopyThroughBuffer(from, to, copied); break;
    // Which of the two files failed, the system does not say: the copy did.
    case SystemCopy::kFailed: outcome = Failed(NewImageResult::kCannotWrite); break;
  }
  if (outcome.result != NewImageResult::kWritten) return outcome;
  if (copied != size) return {NewImageResult::kImageChanged, 0};
  const int32_t writes = CollectPutWrites(plan, putWrites);
  for (int32_t w = 0; w < writes; ++w) {
    const PutWrite& write = putWrites[w];
    if (!WriteAt(to, write.position, write.data, write.length)) {
      return Failed(NewImageResult::kCannotWrite);
    }
  }
  return outcome;
}

// The temporary copy, made, written and closed; not yet renamed.
NewImageOutcome WriteCopy(FILE* source, const FileFacts& facts, FILE* copy, const PutPlan& plan) {
  std::setvbuf(copy, nullptr, _IONBF, 0);
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  if (!TakePermissions(copy, facts.permissions)) outcome = Failed(NewImageResult::kCannotWrite);
  if (outcome.result == NewImageResult::kWritten) {
    outcome = CopyAndPut(source, copy, plan, facts.size);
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
    const char* const base = folder == nullptr ? "" : folder;
    const bool separated = *base == '\0' || IsSeparator(base[std::strlen(base) - 1]);
    const int length = std::snprintf(editedPath, sizeof editedPath, "%s%s%s", base,
                                     separated ? "" : "/", file.region.name);
    // A cut-off path would name another, shorter file.
    if (length < 0 || static_cast<size_t>(length) >= sizeof editedPath) {
      result = {false, base, ENAMETOOLONG};
      return result;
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

// A path that cannot be looked at is left to the write, which says why.
bool ReplaceableByFile(const char* path) { return ReplaceableAt(path); }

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
