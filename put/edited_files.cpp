#include "put/edited_files.h"

#include <cerrno>

#include "core/text_format.h"
#include "host/output_files.h"
#include "host/paths.h"
#include "image/file_io.h"

namespace {

// Where FolderOf spells its answer.
char folderPart[kPathRoom];

// Reads file's bytes from path, or leaves it missing when path names no
// file: false, with errno set, when it is there but cannot be read (0: it is
// no regular file).
bool ReadEdited(const char* path, PutFile& file, uint8_t* bytes, FileIdentity& identity) {
  int descriptor = -1;
  FileFacts facts;
  switch (OpenInputFile(path, descriptor, facts)) {
    case InputOpen::kOpened: break;
    case InputOpen::kMissing: return true;
    case InputOpen::kNotRegular: errno = 0; return false;
    case InputOpen::kFailed: return false;
  }
  identity = facts.identity;
  const int64_t room = file.region.length + kReadBeyond;
  const int64_t got = ReadUpTo(descriptor, bytes, room);
  const int error = errno;
  CloseFile(descriptor);
  if (got < 0) {
    errno = error;
    return false;
  }
  file.edited = bytes;
  file.editedLength = got;
  // Of a longer file the length is said as the file system tells it.
  if (got == room && facts.size > got) file.editedLength = facts.size;
  return true;
}

}  // namespace

EditedFilesRead ReadEditedFiles(const char* folder, EditedBytes& room, PutPlan& plan) {
  // The path of the file that could not be read outlives the call.
  static char editedPath[kPathRoom];
  EditedFilesRead result;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    PutFile& file = plan.files[i];
    file.edited = nullptr;
    file.editedLength = 0;
    room.identities[i] = FileIdentity{};
    if (!JoinPath(folder, file.region.name, editedPath)) {
      result = {false, folder == nullptr ? "" : folder, ENAMETOOLONG};
      return result;
    }
    if (!ReadEdited(editedPath, file, room.files[i], room.identities[i])) {
      result = {false, editedPath, errno};
      return result;
    }
  }
  return result;
}

uint32_t FindFilesWithoutDisk(const char* folder, const PutPlan& plan) {
  const uint32_t names = NamesWithoutDisk(plan);
  uint32_t found = 0;
  char editedPath[kPathRoom];
  for (int32_t bit = 0; bit < kPutFileCount; ++bit) {
    const uint32_t mask = 1U << static_cast<uint32_t>(bit);
    if ((names & mask) == 0 || !JoinPath(folder, kFileNames[bit], editedPath)) continue;
    if (SomethingAt(editedPath)) found |= mask;
  }
  return found;
}

const char* FolderOf(const char* path) {
  FormatInto(folderPart, "%.*s", static_cast<int>(FolderLength(path)), path);
  return folderPart;
}
