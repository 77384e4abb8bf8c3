#include "put/new_image.h"

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "host/atomic_file.h"
#include "host/output_files.h"
#include "host/paths.h"

namespace {

char defaultNewPath[kPathRoom];

// The copy of the image goes through this buffer where the system cannot
// make it by itself, a stretch of the image at a time.
constexpr size_t kCopyStretch = size_t{1} << 20;
uint8_t copyBuffer[kCopyStretch];

// Where the copy differs from the image.
PutWrite putWrites[kMaxPutWrites];

// The permission bits of NEW: IMAGE's less the umask, and the owner's write
// bit, so that an emulator can write into a read-only image's NEW.
unsigned NewPermissions(unsigned imagePermissions) {
  constexpr unsigned kPermissionBits = 0777U;
  constexpr unsigned kOwnerWrite = 0200U;
  return ((imagePermissions & kPermissionBits) & ~CreationMask()) | kOwnerWrite;
}

NewImageOutcome Outcome(NewImageResult result, int error = 0) { return {result, error}; }
NewImageOutcome Failed(NewImageResult result) { return {result, errno}; }

// The temporary file made durable and named path.
NewImageOutcome FinishNamed(const char* path, bool replace) {
  if (!SyncTemporary()) return Failed(NewImageResult::kCannotWrite);
  NewImageOutcome named = Outcome(NewImageResult::kWritten);
  switch (NameTemporary(path, replace)) {
    case Naming::kNamed: break;
    case Naming::kNotSynced: named = Failed(NewImageResult::kNotSynced); break;
    case Naming::kExists: return Outcome(NewImageResult::kNewExists);
    case Naming::kFailed: return Failed(NewImageResult::kCannotWrite);
  }
  CloseTemporary();
  return named;
}

}  // namespace

bool NamesFile(const char* path, const FileIdentity& identity) {
  FileFacts facts;
  return DescribePath(path, facts) && facts.identity.SameFileAs(identity);
}

const char* DefaultNewPath(const char* imagePath) {
  const size_t folder = FolderLength(imagePath);
  const char* name = imagePath + folder;
  const char* dot = std::strrchr(name, '.');
  // A name that starts with its only dot has no extension.
  if (dot == name) dot = nullptr;
  const int stem = static_cast<int>(dot == nullptr ? std::strlen(imagePath) : dot - imagePath);
  const bool fits =
      FormatInto(defaultNewPath, "%.*s-new%s", stem, imagePath, dot == nullptr ? ".d88" : dot);
  return fits ? defaultNewPath : nullptr;
}

NewImageOutcome StartNewImage(const char* newPath, unsigned permissions) {
  if (!MakeTemporary(newPath) || !SetTemporaryPermissions(NewPermissions(permissions))) {
    const NewImageOutcome outcome = Failed(NewImageResult::kCannotWrite);
    RemoveTemporary();
    return outcome;
  }
  return Outcome(NewImageResult::kWritten);
}

int NewImageDescriptor() { return TemporaryDescriptor(); }

NewImageOutcome CopyImageIntoNew(int descriptor, int64_t size) {
  const HoleCopy copy = CopyKeepingHoles(descriptor, TemporaryDescriptor(), 0, INT64_MAX,
                                         copyBuffer, sizeof copyBuffer);
  if (copy.readFailed) return Outcome(NewImageResult::kImageUnreadable, copy.error);
  if (copy.writeFailed) return Outcome(NewImageResult::kCannotWrite, copy.error);
  if (copy.copied != size) return Outcome(NewImageResult::kImageChanged);
  return Outcome(NewImageResult::kWritten);
}

NewImageOutcome FinishNewImage(const PutPlan& plan, const char* newPath, bool replace) {
  const int32_t writes = CollectPutWrites(plan, putWrites);
  for (int32_t w = 0; w < writes; ++w) {
    const PutWrite& write = putWrites[w];
    if (!WriteAt(TemporaryDescriptor(), write.position, write.data, write.length)) {
      return Failed(NewImageResult::kCannotWrite);
    }
  }
  return FinishNamed(newPath, replace);
}

NewImageOutcome WriteWholeFile(const char* path, const uint8_t* bytes, int32_t length,
                               bool replace) {
  constexpr unsigned kNewFileBits = 0666U;
  NewImageOutcome outcome = StartNewImage(path, kNewFileBits);
  if (outcome.result != NewImageResult::kWritten) return outcome;
  if (!WriteAll(TemporaryDescriptor(), bytes, length)) {
    outcome = Failed(NewImageResult::kCannotWrite);
  } else {
    outcome = FinishNamed(path, replace);
  }
  if (outcome.result != NewImageResult::kWritten && outcome.result != NewImageResult::kNotSynced) {
    RemoveTemporary();
  }
  outcome.path = path;
  return outcome;
}

void DiscardNewImage() { RemoveTemporary(); }
