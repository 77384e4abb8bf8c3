// d88put on the page: the plan and checks of put/ on the image in memory,
// the edited files that the page hands over under the names d88put would
// find them by in its folder, and the new image made in memory.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "host/path_text.h"
#include "patch/patch.h"
#include "put/patch_put.h"
#include "put/put_plan.h"
#include "put/put_run.h"
#include "web/web_engine.h"

namespace {

// An edited file that the page hands over.
struct EditedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A file of no bytes is there all the same: its edit is refused for its
// length, as d88put refuses an empty file in its folder.
const uint8_t kNoByte = 0;

// What the put is asked: NEW of the edited files, NEW of a patch
// (--patch), or the patch of the edited files (--make-patch).
enum class PutMode { kEdited, kApply, kMake };

// The patch read, or made.
Patch patch;
std::string patchText;  // --make-patch's, as JSON

// d88put's run on the image in memory: the edited files it is given, the
// lines it prints and the new image, empty when none is made. The image is
// planned on as it is in the in-memory file system; NEW is its bytes read
// back, as d88put copies the image, with the put's writes made in them.
class MemoryPut final : public PutOutlet {
 public:
  PutMode mode = PutMode::kEdited;
  const char* path = nullptr;       // the image's, in the in-memory file system
  const char* imageName = nullptr;  // and as the lines name it
  const char* patchName = nullptr;  // the patch's, in the folder the run is in
  PutRequest request;
  std::vector<EditedFile> edited;
  std::vector<uint8_t> newImage;
  bool made = false;  // newImage is d88put's new image (one of no bytes for an empty image)

  void Say(PutStream stream, const char* line) override {
    transcript.Say(stream == PutStream::kError, line);
  }

  bool OpenPlanned(D88Image& reader) override {
    if (reader.Open(path)) return true;
    Complain("d88put: cannot open %s: %s", ShownPath(imageName),
             SystemReason(reader.GetSystemError()));
    return false;
  }

  // Each of the plan's files gets the bytes of the edited file of its name;
  // the others stay missing, as files absent from d88put's folder do.
  bool SetEditedFiles(PutPlan& put) override {
    if (mode == PutMode::kApply) return SetPatchedFiles(request, patchName, patch, put, *this);
    for (int32_t i = 0; i < put.fileCount; ++i) {
      PutFile& file = put.files[i];
      const EditedFile* named = Named(file.region.name);
      file.edited = named == nullptr       ? nullptr
                    : named->bytes.empty() ? &kNoByte
                                           : named->bytes.data();
      file.editedLength = named == nullptr ? 0 : static_cast<int64_t>(named->bytes.size());
    }
    return true;
  }

  // As d88put finds them in its folder: the edited files of the names of a
  // kind of disk that the image has none of.
  uint32_t FindFilesWithoutDisk(const PutPlan& put) override {
    // A patch that changes a file without its disk is refused before this.
    if (mode == PutMode::kApply) return 0;
    const uint32_t names = NamesWithoutDisk(put);
    uint32_t found = 0;
    for (int32_t bit = 0; bit < kFileCount; ++bit) {
      const uint32_t mask = 1U << static_cast<uint32_t>(bit);
      if ((names & mask) != 0 && Named(kFileNames[bit]) != nullptr) found |= mask;
    }
    return found;
  }

  void ClosePlanned(D88Image& reader) override { reader.Close(); }

  NewImageOutcome MakeNew(const PutPlan& put) override {
    if (mode == PutMode::kMake) return MakePatchText(put);
    if (!ReadFileBytes(path, newImage)) return {NewImageResult::kImageUnreadable, errno};
    PatchStretch(put, 0, newImage.data(), static_cast<int64_t>(newImage.size()));
    made = true;
    return {NewImageResult::kWritten, 0};
  }

  void Discard() override {
    newImage.clear();
    patchText.clear();
    made = false;
  }

 private:
  NewImageOutcome MakePatchText(const PutPlan& put) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return {NewImageResult::kImageUnreadable, errno};
    MakePutPatch(put, imageName, static_cast<int64_t>(bytes.size()), patch);
    StringPatchSink sink;
    WritePatchJson(patch, sink.Sink());
    patchText = std::move(sink.text);
    return {NewImageResult::kWritten, 0};
  }

  const EditedFile* Named(const char* name) const {
    for (const EditedFile& file : edited) {
      if (file.name == name) return &file;
    }
    return nullptr;
  }
};

MemoryPut put;
PutPlan plan;

// Forgets the edited files of the last put.
EMSCRIPTEN_KEEPALIVE void d88web_put_clear() { put.edited.clear(); }

// Room for the length bytes of the edited file called name, which the page
// fills at once, before it calls anything else here.
EMSCRIPTEN_KEEPALIVE uint8_t* d88web_put_room(const char* name, int length) {
  put.edited.push_back({name, std::vector<uint8_t>(static_cast<size_t>(length < 0 ? 0 : length))});
  return put.edited.back().bytes.data();
}

// Where the page puts a patch it hands over: a folder of its own, which
// the run is in while the patch is read, so that d88put's lines name the
// patch by its own name.
constexpr char kPatchFolder[] = "/patch";

int Run(PutMode mode, const char* path, const char* imageName, const char* newName,
        const char* patchName) {
  transcript.Clear();
  put.newImage.clear();
  patchText.clear();
  put.made = false;
  put.mode = mode;
  put.path = path;
  put.imageName = imageName;
  put.patchName = patchName;
  put.request = {imageName, newName, false, false};
  if (mode == PutMode::kApply) {
    const bool moved = chdir(kPatchFolder) == 0;
    FileIdentity identity;
    const bool read = moved && ReadPatchFile(patchName, patch, identity, put);
    if (moved && chdir("/") != 0) return ExitCode(ExitStatus::kNothingDone);
    if (!read) {
      put.Complain("%s", "d88put: nothing written");
      return ExitCode(ExitStatus::kNothingDone);
    }
  }
  return ExitCode(RunPut(put.request, image, loop, plan, put));
}

}  // namespace

extern "C" {

// Forgets the edited files of the last put.
EMSCRIPTEN_KEEPALIVE void d88web_put_clear() { put.edited.clear(); }

// Room for the length bytes of the edited file called name, which the page
// fills at once, before it calls anything else here.
EMSCRIPTEN_KEEPALIVE uint8_t* d88web_put_room(const char* name, int length) {
  put.edited.push_back({name, std::vector<uint8_t>(static_cast<size_t>(length < 0 ? 0 : length))});
  return put.edited.back().bytes.data();
}

// d88put IMAGE NEW on the image at path with the edited files handed over,
// its image and new image called imageName and newName in its lines: returns
// its exit status. The new image is made in memory, as d88put writes it.
EMSCRIPTEN_KEEPALIVE int d88web_put(const char* path, const char* imageName, const char* newName) {
  return Run(PutMode::kEdited, path, imageName, newName, "");
}

// d88put --patch PATCH IMAGE NEW, the patch called patchName in the page's
// patch folder (kPatchFolder).
EMSCRIPTEN_KEEPALIVE int d88web_patch(const char* path, const char* imageName, const char* newName,
                                      const char* patchName) {
  return Run(PutMode::kApply, path, imageName, newName, patchName);
}

// d88put --make-patch PATCH IMAGE with the edited files handed over, PATCH
// called patchName in its lines; the patch is d88web_made_patch's.
EMSCRIPTEN_KEEPALIVE int d88web_make_patch(const char* path, const char* imageName,
                                           const char* patchName) {
  return Run(PutMode::kMake, path, imageName, patchName, "");
}
EMSCRIPTEN_KEEPALIVE const char* d88web_made_patch() { return patchText.c_str(); }

// The new image of the last put: its bytes and length, -1 when it made none.
EMSCRIPTEN_KEEPALIVE const uint8_t* d88web_put_image_data() { return put.newImage.data(); }
EMSCRIPTEN_KEEPALIVE int d88web_put_image_length() {
  return put.made ? static_cast<int>(put.newImage.size()) : -1;
}

}  // extern "C"
