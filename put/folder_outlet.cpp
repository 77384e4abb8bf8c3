#include "put/folder_outlet.h"

#include <cerrno>

#include "host/output_files.h"
#include "host/path_text.h"
#include "host/paths.h"
#include "put/edited_files.h"
#include "put/new_image.h"
#include "put/patch_put.h"

// IMAGE must be a regular file that opens, and still the file its name
// gave; false when it is not, said.
bool FolderOutlet::OpenImage() {
  const char* path = request_.image;
  FileFacts named;
  if (!DescribePath(path, named)) {
    Complain("d88put: cannot open %s: %s", ShownPath(path), SystemReason(errno));
    return false;
  }
  if (!named.regular) {
    Complain("d88put: %s is not a regular file", ShownPath(path));
    return false;
  }
  stream_ = OpenForReading(path);
  if (stream_ == nullptr || !DescribeOpenFile(DescriptorOf(stream_), facts_)) {
    Complain("d88put: cannot open %s: %s", ShownPath(path), SystemReason(errno));
    return false;
  }
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  if (!facts_.identity.SameFileAs(named.identity)) {
    Complain("d88put: %s changed while it was read", ShownPath(path));
    return false;
  }
  inputs_[0] = {facts_.identity, "", path};
  inputCount_ = 1;
  if (folder_.patchRole == PatchRole::kApply && folder_.filePatches != nullptr) {
    const FilePatchSet& set = *folder_.filePatches;
    for (int32_t i = 0; i < set.count && inputCount_ < kMostRunInputs; ++i) {
      inputs_[inputCount_++] = {set.entries[i].identity, "the patch ", set.entries[i].path};
    }
  } else if (folder_.patchRole == PatchRole::kApply && folder_.patchIdentity != nullptr) {
    inputs_[inputCount_++] = {*folder_.patchIdentity, "the patch ", folder_.patchPath};
  }
  if (folder_.pageIdentity != nullptr) {
    inputs_[inputCount_++] = {*folder_.pageIdentity, "the page ", folder_.pagePath};
  }
  return true;
}

// NEW may be written: no input of the run, nothing that a file cannot
// replace, and replaced only when --force or the terminal's answer says so;
// false when it may not, said.
bool FolderOutlet::CheckNew() {
  const char* newImage = request_.newImage;
  const NewImageOutcome guard = GuardOutput(newImage, true, inputs_, inputCount_);
  if (guard.result != NewImageResult::kWritten) {
    SayNewImageFailed(request_, guard, *this);
    return false;
  }
  if (folder_.force || !SomethingAt(newImage)) return true;
  if (request_.dryRun) {
    Complain("d88put: %s exists: the put would be refused without -f or --force",
             ShownPath(newImage));
    return false;
  }
  switch (AskToReplace(newImage)) {
    case Answer::kYes: return true;
    case Answer::kNo: return false;
    case Answer::kNotAsked: break;
  }
  SayNewImageFailed(request_, {NewImageResult::kNewExists, 0}, *this);
  return false;
}

// The reader on what the put is planned on: IMAGE itself for --dry-run and
// a patch made in place of NEW, else the copy of IMAGE that becomes NEW, so
// that NEW is IMAGE as it was at one moment, checked against itself. False
// when it cannot be made or read, said.
bool FolderOutlet::OpenCopy(D88Image& image) {
  if (!request_.onCopy) {
    if (image.OpenDescriptor(DescriptorOf(stream_))) return true;
    Complain("d88put: cannot open %s: %s", ShownPath(request_.image),
             SystemReason(image.GetSystemError()));
    return false;
  }
  NewImageOutcome outcome = StartNewImage(request_.newImage, facts_.permissions);
  if (outcome.result == NewImageResult::kWritten) {
    outcome = CopyImageIntoNew(DescriptorOf(stream_), facts_.size);
  }
  if (outcome.result != NewImageResult::kWritten) {
    SayNewImageFailed(request_, outcome, *this);
    return false;
  }
  if (image.OpenDescriptor(NewImageDescriptor())) return true;
  SayCopyUnreadable(request_, image.GetSystemError(), *this);
  return false;
}

bool FolderOutlet::OpenPlanned(D88Image& image) {
  replace_ = folder_.force || SomethingAt(request_.newImage);
  if (!OpenImage() || !CheckNew() || !OpenCopy(image)) return false;
  FileFacts from;
  if (folder_.from != nullptr && !DescribePath(folder_.from, from)) {
    Complain("d88put: cannot read the folder %s: %s", ShownPath(folder_.from), SystemReason(errno));
    return false;
  }
  return true;
}

bool FolderOutlet::SetEditedFiles(PutPlan& plan) {
  if (folder_.patchRole == PatchRole::kApply && folder_.filePatches != nullptr) {
    return SetFilePatchedFiles(request_, *folder_.filePatches, plan, *this);
  }
  if (folder_.patchRole == PatchRole::kApply) {
    return SetPatchedFiles(request_, folder_.patchPath, *folder_.patch, plan, *this);
  }
  const EditedFilesRead read = ReadEditedFiles(folder_.files, edited_, plan);
  for (int32_t i = 0; i < plan.fileCount && inputCount_ < kMostRunInputs; ++i) {
    if (!edited_.identities[i].known) continue;
    inputs_[inputCount_++] = {edited_.identities[i], "the edited file ", plan.files[i].region.name};
  }
  if (read.read) return true;
  if (read.error == 0) {
    Complain("d88put: %s is not a regular file", ShownPath(read.path));
  } else {
    Complain("d88put: cannot read %s: %s", ShownPath(read.path), SystemReason(read.error));
  }
  return false;
}

uint32_t FolderOutlet::FindFilesWithoutDisk(const PutPlan& plan) {
  // A patch that changes a file without its disk is refused before this.
  if (folder_.patchRole == PatchRole::kApply) return 0;
  return ::FindFilesWithoutDisk(folder_.files, plan);
}

void FolderOutlet::SayNoneFound() {
  // A patch's files are the patch's, not the folder's.
  if (folder_.patchRole == PatchRole::kApply) return;
  const char* image = ShownPath(request_.image);
  if (folder_.files == nullptr || folder_.files[0] == '\0') {
    Complain(
        "d88put: none of the files that d88pick cuts from %s is in the current folder: "
        "nothing is put back (d88pick %s here cuts them; --from DIR names their folder)",
        image, image);
  } else {
    Complain("d88put: none of the files that d88pick cuts from %s is in %s: nothing is put back",
             image, ShownPath(folder_.files));
  }
}

void FolderOutlet::ClosePlanned(D88Image& image) {
  image.Close();
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}

// NEW (or PATCH) guarded again, now that every input is known: an edited
// file read since the first look may be it.
NewImageOutcome FolderOutlet::MakeNew(const PutPlan& plan) {
  const NewImageOutcome guard = GuardOutput(request_.newImage, true, inputs_, inputCount_);
  if (guard.result != NewImageResult::kWritten) return guard;
  if (folder_.patchRole == PatchRole::kMake) {
    PatchOutputs outputs;
    outputs.patchPath = request_.newImage;
    outputs.ipsFolder = folder_.ipsFolder;
    outputs.bpsFolder = folder_.bpsFolder;
    outputs.patcher = folder_.patcher;
    outputs.replace = replace_;
    return WritePatchFiles(plan, request_.image, facts_.size, inputs_, inputCount_, outputs,
                           *folder_.patch, *this);
  }
  return FinishNewImage(plan, replace_);
}

void FolderOutlet::Discard() { DiscardNewImage(); }
