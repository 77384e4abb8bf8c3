/*
 * Builds standalone IPS or BPS bytes for each file of a patch. Each file's unpatched source is
 * found by name and a scratch copy of it is patched, then the format's writer compares the two
 * into a buffer inside the caller's FileExports.
 */
#include "patch/file_exports.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Entries without a name are skipped, and the first of duplicates wins.
const FileBytes* FindSource(const FileBytes* sources, int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i) {
    if (sources[i].name != nullptr && std::strcmp(sources[i].name, name) == 0) return &sources[i];
  }
  return nullptr;
}

// Call it once the writer has succeeded: used is taken as the final length.
void AddExport(const PatchFile& file, ExportFormat format, const RoomSink& sink,
               FileExports& exports) {
  FileExport& made = exports.files[exports.count++];
  made.format = format;
  std::snprintf(made.name, sizeof made.name, "%s.%s", file.name,
                format == kExportIps ? "ips" : "bps");
  made.bytes = sink.Data();
  made.length = static_cast<int32_t>(sink.used);
}

}  // namespace

bool MakeFileExports(const Patch& patch, const FileBytes* sources, int32_t sourceCount,
                     uint32_t formats, FileExports& exports) {
  exports.count = 0;
  for (const ExportFormat format : {kExportIps, kExportBps}) {
    if ((formats & format) == 0) continue;
    // With two files and both formats, the BPS of file 0 is files[2] but fills bps[0].
    for (int32_t p = 0; p < patch.fileCount; ++p) {
      const PatchFile& file = patch.files[p];
      const FileBytes* source = FindSource(sources, sourceCount, file.name);
      if (source == nullptr || source->bytes == nullptr || source->length != file.length ||
          file.length > kLongestFileLength) {
        return false;
      }
      // The runs are applied in place, so a copy keeps the source intact for the writer to
      // compare.
      std::memcpy(exports.target, source->bytes, static_cast<size_t>(file.length));
      ApplyPatchFile(file, exports.target);
      const bool ips = format == kExportIps;
      RoomSink sink(ips ? exports.ips[p] : exports.bps[p],
                    ips ? sizeof exports.ips[p] : sizeof exports.bps[p]);
      const bool made =
          ips ? WriteIps(source->bytes, exports.target, file.length, sink.Sink())
              : WriteBps(source->bytes, file.length, exports.target, file.length, sink.Sink());
      if (!made) return false;
      AddExport(file, format, sink, exports);
    }
  }
  return true;
}
