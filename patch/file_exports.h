// The patches of one file that go beside a patch of d88pick's files, for the
// tools that take IPS or BPS: for each file the patch changes, NAME.ips or
// NAME.bps or both, made from the file as it stands before the patch (the
// source) into the file with the patch's runs applied (the target). Each is
// held whole in memory, to be written with the patch, all or none.
#ifndef D88PICK_PATCH_FILE_EXPORTS_H
#define D88PICK_PATCH_FILE_EXPORTS_H

#include <cstddef>
#include <cstdint>

#include "patch/patch.h"

// Which formats are made: bits that may be or-ed.
enum ExportFormat : uint32_t { kExportIps = 1U, kExportBps = 2U };

// The longest IPS patch of a file: its marks, and at most a record of six
// bytes for each of its bytes.
constexpr size_t kLongestFileIps = 8 + 6 * static_cast<size_t>(kLongestFileLength);
// The longest BPS patch of a file: its head, at most an action of one byte
// and a byte of its own for each of the file's bytes, and its CRC-32s.
constexpr size_t kLongestFileBps = 64 + 2 * static_cast<size_t>(kLongestFileLength);

constexpr int32_t kMostFileExports = 2 * kFileCount;
constexpr int32_t kExportNameRoom = kPatchNameRoom + 4;  // "DEMO.bps" and its end

struct FileExport {
  ExportFormat format = kExportIps;
  char name[kExportNameRoom] = {};  // d88pick's name and the format's extension
  const uint8_t* bytes = nullptr;   // into the FileExports that holds it
  int32_t length = 0;
};

// Every export of a patch: the IPS files, then the BPS files, each in the
// patch's order of files. About 0.4 MiB: meant to live in static storage.
struct FileExports {
  FileExport files[kMostFileExports];
  int32_t count = 0;

  uint8_t ips[kFileCount][kLongestFileIps];
  uint8_t bps[kFileCount][kLongestFileBps];
  uint8_t target[kLongestFileLength];  // the file patched, while its exports are made
};

// The exports in formats of each file that patch changes, sources giving
// each file's bytes before it by name. False when a source is missing or of
// another length than the patch's file, which the caller has checked.
bool MakeFileExports(const Patch& patch, const FileBytes* sources, int32_t sourceCount,
                     uint32_t formats, FileExports& exports);

#endif  // D88PICK_PATCH_FILE_EXPORTS_H
