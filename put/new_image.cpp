/*
 * Builds the new image in a single temporary file kept in file-scope state, so one image is in the
 * making at a time. StartNewImage creates that file, CopyImageIntoNew fills it, and FinishNewImage
 * writes the plan's changes over the copy before committing it; DiscardNewImage rolls it back
 * instead. GuardOutput and DefaultNewPath stand apart from this sequence and leave the temporary
 * file alone.
 */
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

// The one new image of the run: its temporary file, which becomes NEW.
AtomicFile newImage;

NewImageOutcome Outcome(NewImageResult result, int error = 0) { return {result, error}; }
// Reads errno, so it must directly follow the call that failed, before another call can change it.
NewImageOutcome Failed(NewImageResult result) { return {result, errno}; }

// What a naming of the temporary file gives.
NewImageOutcome NamingOutcome(Naming naming) {
  switch (naming) {
    case Naming::kNamed: break;
    case Naming::kNotSynced: return Failed(NewImageResult::kNotSynced);
    case Naming::kExists: return Outcome(NewImageResult::kNewExists);
    case Naming::kFailed: return Failed(NewImageResult::kCannotWrite);
  }
  return Outcome(NewImageResult::kWritten);
}

}  // namespace

NewImageOutcome GuardOutput(const char* path, bool replace, const RunInput* inputs, int32_t count) {
  FileIdentity identities[kMostRunInputs];
  const int32_t known = count < kMostRunInputs ? count : kMostRunInputs;
  for (int32_t i = 0; i < known; ++i) identities[i] = inputs[i].identity;
  const OutputCheck check = CheckOutput(path, identities, known);
  NewImageOutcome outcome = {NewImageResult::kWritten, 0, path};
  switch (check.place) {
    case OutputPlace::kFree: break;
    case OutputPlace::kFile:
      // With replace set the outcome stays kWritten, which here means only that path may be
      // written.
      if (!replace) outcome.result = NewImageResult::kNewExists;
      break;
    case OutputPlace::kNotRegular: outcome.result = NewImageResult::kNotRegular; break;
    case OutputPlace::kInput:
      outcome.result = NewImageResult::kIsInput;
      // The identities were copied in the order of inputs, so the index fits both; the outcome
      // points into the caller's array, which must outlive it.
      outcome.input = &inputs[check.input];
      break;
    case OutputPlace::kUnknown: outcome = {NewImageResult::kCannotWrite, check.error, path}; break;
  }
  return outcome;
}

const char* DefaultNewPath(const char* imagePath) {
  const size_t folder = FolderLength(imagePath);
  const char* name = imagePath + folder;
  // Searching only behind the folder keeps a dot in a folder's name from counting: "a.b/disk"
  // gives "a.b/disk-new.d88".
  const char* dot = std::strrchr(name, '.');
  // A name that starts with its only dot has no extension.
  if (dot == name) dot = nullptr;
  // The stem is counted from the start of the path, folder included: for "games/disk.d88" it is
  // 10.
  const int stem = static_cast<int>(dot == nullptr ? std::strlen(imagePath) : dot - imagePath);
  const bool fits =
      FormatInto(defaultNewPath, "%.*s-new%s", stem, imagePath, dot == nullptr ? ".d88" : dot);
  return fits ? defaultNewPath : nullptr;
}

NewImageOutcome StartNewImage(const char* newPath, unsigned permissions) {
  if (!newImage.Create(newPath, permissions)) return Failed(NewImageResult::kCannotWrite);
  return Outcome(NewImageResult::kWritten);
}

int NewImageDescriptor() { return newImage.fd(); }

NewImageOutcome CopyImageIntoNew(int descriptor, int64_t size) {
  // The limit is INT64_MAX rather than size, so that an image that has grown shows up in the count
  // compared below.
  const HoleCopy copy =
      CopyKeepingHoles(descriptor, newImage.fd(), 0, INT64_MAX, copyBuffer, sizeof copyBuffer);
  if (copy.readFailed) return Outcome(NewImageResult::kImageUnreadable, copy.error);
  if (copy.writeFailed) return Outcome(NewImageResult::kCannotWrite, copy.error);
  if (copy.copied != size) return Outcome(NewImageResult::kImageChanged);
  return Outcome(NewImageResult::kWritten);
}

NewImageOutcome FinishNewImage(const PutPlan& plan, bool replace) {
  const int32_t writes = CollectPutWrites(plan, putWrites);
  for (int32_t w = 0; w < writes; ++w) {
    const PutWrite& write = putWrites[w];
    if (!WriteAt(newImage.fd(), write.position, write.data, write.length)) {
      return Failed(NewImageResult::kCannotWrite);
    }
  }
  // Synced before the commit, so that NEW's name is not given to contents that are not yet
  // durable.
  if (!newImage.Sync()) return Failed(NewImageResult::kCannotWrite);
  return NamingOutcome(newImage.Commit(replace));
}

void DiscardNewImage() { newImage.Rollback(); }
