// d88put's patches. Read (patch_read.cpp): a patch file of d88pick's files,
// or a folder of patches of one file each (NAME.ips, NAME.bps) from any
// tool, set against the plan's files in place of a folder's edited files, so
// that the put goes on as a folder would have it. Written (patch_write.cpp):
// the patch of what the edited files change, made in memory, and written in
// place of NEW with an IPS or BPS patch of each changed file where asked.
#ifndef D88PICK_PUT_PATCH_PUT_H
#define D88PICK_PUT_PATCH_PUT_H

#include <cstdint>
#include <vector>

#include "host/paths.h"
#include "image/file_io.h"
#include "patch/patch.h"
#include "put/new_image.h"
#include "put/patcher_page.h"
#include "put/put_run.h"

// --- Reading ---------------------------------------------------------------

// How a small input of the run was read.
enum class InputRead {
  kRead,
  kMissing,  // nothing is there, where that is allowed
  kRefused,  // it is no regular file, or cannot be read: said
};

// The small input at path read whole into bytes, at most limit of them and
// one more, which tells a longer file; its identity, which no output may
// have. Opened first and looked at by its descriptor (a FIFO is refused,
// never waited on).
InputRead ReadInputWhole(const char* path, int64_t limit, bool mayBeMissing,
                         std::vector<uint8_t>& bytes, FileIdentity& identity, PutOutlet& outlet);

// Reads the patch file at path into patch, and gives its identity, which no
// output may have; false when it cannot be read or is no patch, said.
bool ReadPatchFile(const char* path, Patch& patch, FileIdentity& identity, PutOutlet& outlet);

// Sets the edited bytes of each file that patch changes: the image's file
// with the patch's to bytes, once every run is found to hold its from
// bytes. A patch already applied leaves every file as it is, said on
// standard output; one that does not fit the image (a file it changes
// missing or of another length, bytes that are neither its from nor its
// to, some runs applied and some not) is refused, said: false.
bool SetPatchedFiles(const PutRequest& request, const char* patchPath, const Patch& patch,
                     PutPlan& plan, PutOutlet& outlet);

// The longest patch of one file that is read: far more than any patch of
// the longest file that a tool writes.
constexpr int32_t kLongestFilePatch = 1 << 16;

enum class FilePatchFormat { kIps, kBps };

// A folder's patches of d88pick's files, one at most for each, as read.
struct FilePatchSet {
  struct Entry {
    int32_t index = -1;  // of the file, in kFileNames
    FilePatchFormat format = FilePatchFormat::kIps;
    char path[kPathRoom] = {};
    uint8_t bytes[kLongestFilePatch];
    int32_t length = 0;
    FileIdentity identity;
  };
  Entry entries[kFileCount];
  int32_t count = 0;
};

// Reads each NAME.ips and NAME.bps of d88pick's names in folder; false when
// one cannot be read, is too long, a name has both, or there is none, said.
bool ReadFilePatches(const char* folder, FilePatchSet& patches, PutOutlet& outlet);

// Applies each of patches to its file as the image holds it and makes the
// result that file's edited bytes; the others stay missing. A BPS patch
// whose target the file is already leaves it unchanged, said on standard
// output; one made on another file (its CRC-32 or length) or making one of
// another length is refused, as is an IPS patch that reaches past the file
// or a patch that is none: said, false. An IPS patch checks nothing: its
// file is marked unchecked.
bool SetFilePatchedFiles(const PutRequest& request, const FilePatchSet& patches, PutPlan& plan,
                         PutOutlet& outlet);

// The page at path (nullptr: none was given or installed) that a patcher
// page at outPath is made of, read whole into page; false, said, when there
// is none, it cannot be read, or it is not d88pick's built page (or one
// that carries a patch already).
bool ReadPatcherPage(const char* path, const char* outPath, std::vector<uint8_t>& page,
                     FileIdentity& identity, PutOutlet& outlet);

// --- Writing ---------------------------------------------------------------

// The patch of what the plan's edited files change, with what it says of
// the image it was made on: the last part of imagePath, its size, and each
// disk's kind and name.
void MakePutPatch(const PutPlan& plan, const char* imagePath, int64_t imageSize, Patch& patch);

// The page a patcher page is made of, read before the run.
struct PatcherSource {
  const char* outPath = nullptr;  // the patcher page's path
  const char* title = nullptr;    // its title, or nullptr
  const uint8_t* page = nullptr;  // the built page's bytes
  size_t pageLength = 0;
  HexSha256 sha256 = nullptr;
};

// Where the patch and the patches of its files go.
struct PatchOutputs {
  const char* patchPath = nullptr;         // PATCH
  const char* ipsFolder = nullptr;         // NAME.ips of each changed file, or nullptr
  const char* bpsFolder = nullptr;         // NAME.bps of each changed file, or nullptr
  const PatcherSource* patcher = nullptr;  // a patcher page with the patch inside, or nullptr
  bool replace = false;                    // an existing file is replaced
};

// MakePutPatch's patch written to outputs.patchPath, with the patches of its
// files in their folders (each made where it is missing, and removed again
// when nothing is written in it) and the patcher page where asked, all of
// them or none; none of inputs, the files the run read, is ever written.
// Each file beside PATCH that is written is said on standard output, the
// patcher page with its page's and its patch's SHA-256.
NewImageOutcome WritePatchFiles(const PutPlan& plan, const char* imagePath, int64_t imageSize,
                                const RunInput* inputs, int32_t inputCount,
                                const PatchOutputs& outputs, Patch& patch, PutOutlet& outlet);

#endif  // D88PICK_PUT_PATCH_PUT_H
