// The command's side of d88put's run: IMAGE opened as a file and copied into
// the temporary file that becomes NEW, the plan made on that copy (on IMAGE
// itself for --dry-run), the edited files read from a folder, and NEW named
// once it is whole. Its lines and the terminal's question are left to the
// command, which alone writes to the console.
#ifndef D88PICK_PUT_FOLDER_OUTLET_H
#define D88PICK_PUT_FOLDER_OUTLET_H

#include <cstdint>
#include <cstdio>

#include "image/file_io.h"
#include "patch/patch.h"
#include "put/edited_files.h"
#include "put/new_image.h"
#include "put/patch_put.h"
#include "put/put_run.h"

// What a patch does in place of the folder's edited files or of NEW.
enum class PatchRole {
  kNone,
  kApply,  // its changes are the edited files; the folder is not read
  kMake,   // it is written in place of NEW, of what the edited files change
};

struct FolderPut {
  const char* from = nullptr;   // --from's folder, which must be there to be read
  const char* files = nullptr;  // the folder of the edited files, nullptr for the current one
  bool force = false;           // NEW (the patch and IPS files too) is replaced if it exists
  PatchRole patchRole = PatchRole::kNone;
  const char* patchPath = nullptr;  // the patch's path: read, or written as NEW
  const char* ipsFolder = nullptr;  // kMake: where an IPS patch of each changed file goes
  const char* bpsFolder = nullptr;  // kMake: where a BPS patch of each changed file goes
  Patch* patch = nullptr;           // the patch, read before the run or made in it
  const FileIdentity* patchIdentity = nullptr;  // kApply: the file it was read from
  // kApply: a folder's patches of one file each, read before the run, in
  // place of patch.
  const FilePatchSet* filePatches = nullptr;
  // kMake: a patcher page with the patch inside, and the page it is made
  // of, read before the run; nullptr for none. The outlet keeps a copy of
  // this, made when it is: everything is set before.
  const PatcherSource* patcher = nullptr;
  const FileIdentity* pageIdentity = nullptr;
  const char* pagePath = nullptr;
};

class FolderOutlet : public PutOutlet {
 public:
  // The edited files' room is left as it is: only what a read puts there is
  // read, and zeroing it for every put would cost more than the reads.
  // cppcheck-suppress uninitMemberVar
  FolderOutlet(const PutRequest& request, const FolderPut& folder)
      : request_(request), folder_(folder) {}

  bool OpenPlanned(D88Image& image) override;
  bool SetEditedFiles(PutPlan& plan) override;
  uint32_t FindFilesWithoutDisk(const PutPlan& plan) override;
  void SayNoneFound() override;
  void ClosePlanned(D88Image& image) override;
  NewImageOutcome MakeNew(const PutPlan& plan) override;
  void Discard() override;

 protected:
  // Whether an existing NEW is to be replaced, asked where the command can
  // ask (a terminal): kNotAsked where it cannot, and the put is refused.
  enum class Answer { kNotAsked, kYes, kNo };
  virtual Answer AskToReplace(const char* newImage) = 0;

  ~FolderOutlet() = default;

 private:
  bool OpenImage();
  bool CheckNew();
  bool OpenCopy(D88Image& image);

  const PutRequest& request_;
  FolderPut folder_;
  bool replace_ = false;             // NEW is to be replaced: asked once, before any work
  FILE* stream_ = nullptr;           // IMAGE, open for reading,
  FileFacts facts_;                  // and what it was when it was opened
  EditedBytes edited_;               // the folder's edited files, which the plan points into
  RunInput inputs_[kMostRunInputs];  // the files read, which no output may be
  int32_t inputCount_ = 0;
};

#endif  // D88PICK_PUT_FOLDER_OUTLET_H
