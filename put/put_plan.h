// d88put's plan: which files d88pick leaves and where in the image each of
// their bytes lies, found by d88pick's own disk loop; then the edited files
// set against it, what they change, and why a put is refused. It works on an
// open reader and files in memory. Writing the new image is the caller's:
// CollectPutWrites says what goes where in a copy of the image, PatchStretch
// makes those writes in bytes in memory, and put/new_image.h in a copy
// written through a temporary file.
#ifndef D88PICK_PUT_PUT_PLAN_H
#define D88PICK_PUT_PUT_PLAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/disk_plan.h"
#include "core/disk_run.h"
#include "core/files_left.h"
#include "image/d88_image.h"
#include "put/structure_log.h"

// Why a file is not put back; any refusal leaves the whole put undone.
enum class Refusal {
  kNone,
  kWrongLength,      // it is not as long as d88pick cuts it
  kUserMark,         // a changed byte is the identifying byte of a user or scenario disk
  kIdentifyingByte,  // a changed byte is the identifying byte of a program disk
  kSharedBytes,      // a byte of the image that another part also reaches would hold two values
  kStructure,        // a changed byte is also read as a disk header or a record header
};

// The byte that a refusal is about: where it lies in the file and in the
// image, and whose it also is.
struct RefusedByte {
  int32_t offset = 0;    // in the file
  int64_t position = 0;  // in the image
  int32_t disk = -1;   // kUserMark, kIdentifyingByte, kStructure: the disk whose byte or read it is
  int32_t other = -1;  // kSharedBytes: the file whose part also reaches it
  int32_t otherOffset = 0;                          // and where in that file
  StructureRead as = StructureRead::kRecordHeader;  // kStructure: what it is read as
};

// A file that d88pick leaves, as it cuts it (its name and run, where its
// bytes lie, data: the file itself), with its edit.
struct PutFile : LeftFile {
  // The edited file, set by the caller before CheckPut: its bytes, or
  // nullptr when it is missing (its sectors then stay as they are). Of a
  // longer file, at least the two bytes after d88pick's length are there,
  // where an editor's line end would be.
  const uint8_t* edited = nullptr;
  int64_t editedLength = 0;  // as long as the file is, which may be far longer
  // The edit came of an IPS patch of any tool, which checks nothing of the
  // file it is applied to.
  bool unchecked = false;

  // What CheckPut finds.
  int32_t changed = 0;   // placed bytes that the edit changes
  int32_t unplaced = 0;  // bytes after those that are not d88pick's zeros: they have no place
  Refusal refusal = Refusal::kNone;
  RefusedByte refused;
};

// Where a disk's identifying byte lies in the image.
struct IdentifyingByte {
  int64_t position;
  int32_t disk;
  bool marksUserDisk;  // it holds the user-disk mark
};

struct PutPlan {
  // What d88pick's run leaves, and every disk it met, as a patch made of the
  // put tells of the image.
  FilesLeft left;
  PutFile files[kFileCount];  // left's files, in the order in which d88pick first writes them
  int32_t fileCount = 0;
  // The edited files come of a patch rather than of a folder: a file the
  // patch does not change is no file missing.
  bool fromPatch = false;
  IdentifyingByte identifying[kMaxDisks] = {};  // of each disk whose byte the image holds
  int32_t identifyingCount = 0;
  StructureLog structure;

  // What CheckPut finds.
  bool refused = false;
  bool unplacedBytes = false;  // some file has bytes without a place
  int64_t bytesChanged = 0;    // distinct bytes of the image that the put changes
};

// Runs d88pick's disk loop over an open image and notes the files it leaves:
// DEMO, P1 and P2 of the last program disk, M1 to M9 of the first user or
// scenario disk, each missing until the caller sets its edited bytes. False
// when the image could not be read in full.
bool FindPutFiles(D88Image& image, DiskLoop& loop, PutPlan& plan);

// The files of d88pick's names whose kind of disk plan has none of (DEMO, P1
// and P2 without a program disk, M1 to M9 without a user disk): bit k for
// kFileNames[k].
uint32_t NamesWithoutDisk(const PutPlan& plan);

// The index of the file called name in plan, or -1.
int32_t FindPutFile(const PutPlan& plan, const char* name);

// Whether file's edited bytes are there and as long as d88pick cuts it.
bool UsableEdit(const PutFile& file);

// The byte that a put leaves at offset of file: the edited one, or the
// image's own where the file is missing or cannot be used.
uint8_t PutByte(const PutFile& file, int32_t offset);

// Sets each file's edited bytes against the image: what changes, what has
// no place, and what is refused; a put that changes bytes goes through every
// structure that FindPutFiles's loop read (and runs the loop once more,
// watching, where there were more than its log holds). image is the one that
// FindPutFiles was given. False when some file is refused or the image could
// not be read in full.
bool CheckPut(D88Image& image, DiskLoop& loop, PutPlan& plan);

// One stretch of the new image that differs from the image: a sector's part
// of an edited file, length bytes from data, to go at position.
struct PutWrite {
  int64_t position;
  int32_t length;
  const uint8_t* data;
};

constexpr int32_t kMaxPutWrites = kFileCount * kLongestFileSectors;

// The writes that make a copy of the image the new image, one for each part
// of a file that changes a byte: none when CheckPut refused the put.
int32_t CollectPutWrites(const PutPlan& plan, PutWrite (&writes)[kMaxPutWrites]);

// The same writes made in bytes, which hold the image's length bytes from
// position start on: the whole image in memory, or a stretch of it.
void PatchStretch(const PutPlan& plan, int64_t start, uint8_t* bytes, int64_t length);

#endif  // D88PICK_PUT_PUT_PLAN_H
