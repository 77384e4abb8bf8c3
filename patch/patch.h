// Patches keyed by the files d88pick leaves (DEMO, P1, P2, M1 to M9): for
// each file that changes, its length and runs of {offset, from, to}, so that
// a patch fits any copy of the disks whose files hold the bytes it guards,
// whatever the container around them. With them the image's own facts, as
// context for a reader of the patch; they are never checked.
//
// Beside them, patches of one file in the formats other tools make and
// take: IPS and BPS, written from a file before and after, and applied from
// any tool to the file at hand.
//
// Everything here works on files in memory and knows no image layout: the
// caller cuts the files (d88put from one image, a comparison from two) and
// writes the result back. Nothing is allocated: a Patch holds every run it
// can have, about 0.5 MiB, and is meant to live in static storage.
#ifndef D88PICK_PATCH_PATCH_H
#define D88PICK_PATCH_PATCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/disk_plan.h"

// The version of the JSON form; a change to its keys or their meaning counts
// it up, and a reader takes only its own.
constexpr int32_t kPatchSchema = 1;

// One file as a caller holds it: d88pick's name, and its bytes (nullptr
// when it is not there).
struct FileBytes {
  const char* name = nullptr;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
};

// A stretch of a file whose bytes the patch changes: from[] and to[] of its
// PatchFile hold them at offset to offset + length.
struct PatchRun {
  int32_t offset = 0;
  int32_t length = 0;
};

constexpr int32_t kPatchNameRoom = 8;  // "DEMO" and its terminator, with room

struct PatchFile {
  char name[kPatchNameRoom] = {};
  int32_t disk = -1;   // the disk it was cut from, as context; -1 when not known
  int32_t length = 0;  // the file's length, which the file patched must have
  // In offset order, never overlapping, each at least one byte long.
  PatchRun runs[kLongestFileLength];
  int32_t runCount = 0;
  // The file's bytes before and after, meaningful inside the runs only.
  uint8_t from[kLongestFileLength] = {};
  uint8_t to[kLongestFileLength] = {};
};

constexpr int32_t kPatchTextRoom = 1024;  // the image's path, in UTF-8
constexpr int32_t kPatchKindRoom = 16;    // "second-user" and the like
constexpr int32_t kPatchDiskNameBytes = 17;

// What a patch says of the image it was made on.
struct PatchDisk {
  int32_t index = 0;
  char kind[kPatchKindRoom] = {};          // "program", "user", "blank", ...
  uint8_t name[kPatchDiskNameBytes] = {};  // the header's name bytes, up to the first 0
  int32_t nameLength = 0;
};

struct PatchContext {
  char image[kPatchTextRoom] = {};  // the image's name, as the maker was given it
  int64_t size = 0;                 // its length in bytes
  PatchDisk disks[kMaxDisks];
  int32_t diskCount = 0;
};

struct Patch {
  PatchContext context;
  PatchFile files[kFileCount];  // each name at most once
  int32_t fileCount = 0;
};

class FilesLeft;

// Fills context's disks with each disk's kind and name as the run that cut
// files met them (patch_context.cpp).
void AddDisksMet(const FilesLeft& files, PatchContext& context);

// The files a run leaves as a patch takes them, in their order, with the disk
// each was cut from in disks where it is given: how many.
int32_t LeftFileBytes(const FilesLeft& left, FileBytes (&files)[kFileCount],
                      int32_t* disks = nullptr);

// The index of the file called name in patch, or -1.
int32_t FindPatchFile(const Patch& patch, const char* name);

// --- Making a patch ---------------------------------------------------------

enum class MakeResult {
  kMade,
  kNoBefore,     // a file of after has no file of its name in before
  kWrongLength,  // a file of after is not as long as before's
  kUnknownName,  // a file is not one of d88pick's names
};

struct MakeOutcome {
  MakeResult result = MakeResult::kMade;
  const char* name = nullptr;  // the file it is about
};

// The patch that makes the files before into the files after: a file of
// after that is missing (nullptr bytes, or no entry) leaves before's as it
// is; each run is a stretch of bytes that differ, as long as it goes. Files
// without a change are left out. disks[k] (by the order of before) gives
// the disk each file was cut from, nullptr for none; context is copied in.
MakeOutcome MakePatch(const FileBytes before[], int32_t beforeCount, const FileBytes after[],
                      int32_t afterCount, const int32_t* disks, const PatchContext& context,
                      Patch& patch);

// --- Applying a patch -------------------------------------------------------

enum class PatchFit {
  kApplies,         // every run holds its from bytes: it can be applied
  kAlreadyApplied,  // every run holds its to bytes already: nothing to do
  kNoFile,          // a file it changes is not there
  kWrongLength,     // a file it changes is of another length
  kMismatch,        // a run holds bytes that are neither its from nor its to
  kPartlyApplied,   // some runs hold their to bytes, others their from bytes
};

// The bytes of a refusal that a line shows, at most.
constexpr int32_t kShownPatchBytes = 16;

struct PatchCheck {
  PatchFit fit = PatchFit::kApplies;
  int32_t file = -1;   // the patch's file that the refusal is about
  int32_t length = 0;  // kWrongLength: the length of the file at hand
  int32_t offset = 0;  // kMismatch, kPartlyApplied: where in the file
  int32_t shown = 0;   // how many bytes follow: expected the from bytes,
  uint8_t expected[kShownPatchBytes] = {};
  uint8_t found[kShownPatchBytes] = {};  // found what the file holds there
  int32_t appliedRuns = 0;               // kPartlyApplied: runs that hold their to bytes,
  int32_t runCount = 0;                  // of all the runs that change a byte
};

// Whether patch fits the files at hand (by name; a file missing from files
// or with nullptr bytes is not there). The first trouble found, file by
// file in the patch's order, is the one told; a mismatch goes before a
// partly applied patch, and both after a missing file or a wrong length.
PatchCheck CheckPatch(const Patch& patch, const FileBytes files[], int32_t count);

// Writes the to bytes of file's runs into bytes, file.length of them.
void ApplyPatchFile(const PatchFile& file, uint8_t* bytes);

// --- Writing and reading the JSON form --------------------------------------

// Where written bytes go: false from write stops the writing.
struct PatchSink {
  void* context = nullptr;
  bool (*write)(void* context, const char* bytes, size_t length) = nullptr;
};

// A sink into a fixed room of bytes, which fails once the room is full:
// for the callers that allocate nothing.
struct RoomSink {
  char* bytes;
  size_t room;
  size_t used = 0;

  RoomSink(void* into, size_t size) : bytes(static_cast<char*>(into)), room(size) {}
  static bool Write(void* context, const char* data, size_t length) {
    auto& sink = *static_cast<RoomSink*>(context);
    if (length > sink.room - sink.used) return false;
    std::memcpy(sink.bytes + sink.used, data, length);
    sink.used += length;
    return true;
  }
  PatchSink Sink() { return {this, Write}; }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(bytes); }
};

// A sink into a string, which grows as it takes.
struct StringPatchSink {
  std::string text;

  static bool Write(void* context, const char* data, size_t length) {
    static_cast<StringPatchSink*>(context)->text.append(data, length);
    return true;
  }
  PatchSink Sink() { return {this, Write}; }
};

// The patch as a JSON document in UTF-8, one run to a line, ending in a
// line end. False when the sink failed.
bool WritePatchJson(const Patch& patch, const PatchSink& sink);

// The longest document that ReadPatchJson takes; no patch that
// WritePatchJson writes comes near it.
constexpr size_t kLongestPatchJson = 8u << 20;

struct PatchReadError {
  int32_t line = 0;    // from 1; 0 when the document was read
  int32_t column = 0;  // from 1, in bytes
  const char* what = "";
};

// Reads a document that WritePatchJson writes, strictly: JSON of the schema
// it writes, every key known and there once, every value of its type and
// within its bounds (runs in order inside their file, hex of whole bytes,
// d88pick's names and lengths at most), nothing after it. Any other text,
// longer ones included, is refused with where and why; patch then holds
// nothing usable. Reads no further than length.
bool ReadPatchJson(const char* text, size_t length, Patch& patch, PatchReadError& error);

// --- IPS ---------------------------------------------------------------------

// The most bytes that an IPS patch reaches: its offsets are 3 bytes long.
constexpr int64_t kIpsReach = int64_t{1} << 24;

// The offset that a record may not start at: its 3 bytes spell the end mark.
constexpr int64_t kIpsEndMarkOffset = 0x454F46;

// An IPS patch that makes before into after, both length bytes long: the
// mark PATCH, a record for each stretch of bytes that differ (3 bytes of
// offset and 2 of length, big-endian, then the bytes; a longer stretch in
// several), and the mark EOF. A record that would start at the end mark's
// offset starts one byte earlier, with that byte as after holds it. False
// when length is past the format's reach or the sink failed.
bool WriteIps(const uint8_t* before, const uint8_t* after, int64_t length, const PatchSink& sink);

// --- Per-file patches of any tool: IPS and BPS, applied ----------------------

// What a patch of one file (IPS or BPS, made by this tool or any other)
// comes to on the file at hand.
enum class FilePatchFit {
  kApplies,         // out holds the file patched
  kAlreadyApplied,  // BPS: the file's CRC-32 is the target's already: nothing to do
  kSourceMismatch,  // BPS: the file's CRC-32 is not the source's
  kSourceSize,      // BPS: the patch is made on a source of another length
  kTargetSize,      // the file patched would be of another length (BPS, IPS's truncation)
  kPastTheFile,     // IPS: a record reaches past the file's end
  kMalformed,       // not a patch of its format, or one at odds with itself
};

struct FilePatchOutcome {
  FilePatchFit fit = FilePatchFit::kApplies;
  uint32_t fileCrc = 0;    // BPS: the file's CRC-32 as it stands,
  uint32_t sourceCrc = 0;  // the source's that the patch gives,
  uint32_t targetCrc = 0;  // and the target's
  // kSourceSize, kTargetSize: the length the patch gives; kPastTheFile:
  // where in the file the record ends.
  int64_t size = 0;
  int64_t at = 0;        // kMalformed, kPastTheFile, kTargetSize: where in the patch
  const char* why = "";  // kMalformed: what is wrong there

  static FilePatchOutcome Refused(FilePatchFit fit, size_t at, const char* why = "") {
    FilePatchOutcome outcome;
    outcome.fit = fit;
    outcome.at = static_cast<int64_t>(at);
    outcome.why = why;
    return outcome;
  }
};

// Applies an IPS patch of patchLength bytes to the file's length bytes,
// into out (length bytes, apart from file): records, run records (a length
// of 0, a count and one byte to repeat) and the end mark EOF, after which
// only the 3 bytes of a length to cut the file at may follow, which must be
// the file's own. An IPS patch checks nothing: whatever the file holds, it
// applies where its records lie inside the file. Reads nothing outside the
// patch and the file, writes nothing outside out, allocates nothing; out
// holds the file patched only when the outcome is kApplies.
FilePatchOutcome ApplyIps(const uint8_t* patch, size_t patchLength, const uint8_t* file,
                          int64_t length, uint8_t* out);

// A BPS patch that makes source into target: the mark BPS1, the source's
// and the target's length and an empty metadata block as BPS numbers (7 bits
// a byte, low first, the high bit set on the last, each byte past the first
// standing for one more), then actions: SourceRead for each stretch where
// target holds source's bytes, TargetRead with the bytes for each where it
// differs; then the CRC-32s of source, target and the patch's bytes before
// this last one, 4 bytes each, little-endian. False when a write failed.
bool WriteBps(const uint8_t* source, int64_t sourceLength, const uint8_t* target,
              int64_t targetLength, const PatchSink& sink);

// Applies a BPS patch of patchLength bytes, made by any tool, to the file's
// length bytes, into out (length bytes, apart from file). In this order: the
// patch must hold its own CRC-32; a target of another length than the file
// is refused; a file whose CRC-32 is the target's is already applied; then
// the source's length and CRC-32 must be the file's. The four actions
// (SourceRead, TargetRead, SourceCopy and TargetCopy, whose offsets move by
// signed steps) must stay inside the source, the target made so far and the
// patch, and make all of the target, whose CRC-32 must then be the patch's.
// Bounded like ApplyIps; out holds the file patched only on kApplies.
FilePatchOutcome ApplyBps(const uint8_t* patch, size_t patchLength, const uint8_t* file,
                          int64_t length, uint8_t* out);

#endif  // D88PICK_PATCH_PATCH_H
