// d88pick's part of the disk loop: announce each disk's kind, cut its files
// and hand them on, with a complaint for each one that is not whole or not
// kept. The command writes them into the current directory; the web page
// keeps them in memory. Both run CutAllDisks, so they say and do the same.
#ifndef D88PICK_TOOL_EXTRACT_H
#define D88PICK_TOOL_EXTRACT_H

#include <cstdio>

#include "image/d88_image.h"
#include "tool/console.h"
#include "tool/disk_run.h"
#include "tool/messages.h"
#include "tool/output_file.h"

// Which of d88pick's streams a line goes to.
enum class CutStream { kOutput, kError };

// Hands outlet.Say the text that printf would make of format and its values.
template <typename Outlet, typename... Values>
void SayFormatted(Outlet& outlet, CutStream stream, const char* format, Values... values) {
  char text[kLongestText + 1];
  std::snprintf(text, sizeof text, format, values...);
  outlet.Say(stream, text);
}

// The disk loop's handler: the lines d88pick prints for each disk and file,
// and whether every file came out whole and was kept.
template <typename Outlet>
struct FileCutter {
  Outlet& outlet;
  bool allKept = true;

  // A later user or scenario disk, and a disk that holds no record, are
  // passed over in silence, but for a disk that the image's end cuts off.
  void OnDisk(const DiskStep& disk) {
    switch (disk.kind) {
      case DiskKind::kProgram: outlet.Say(CutStream::kOutput, msg::kProgramDisk); break;
      case DiskKind::kUser: outlet.Say(CutStream::kOutput, msg::kUserDisk); break;
      case DiskKind::kSecondUser: break;
      case DiskKind::kBlank:
        if (disk.imageEndsInside) {
          SayFormatted(outlet, CutStream::kError, "%s%d%s", msg::kImageEndsInDisk, disk.index,
                       msg::kImageEndsInDiskEnd);
          allKept = false;
        }
        break;
    }
  }

  void OnFile(const FileStep& file) {
    const Region& region = file.region;
    SayFormatted(outlet, CutStream::kOutput, "%s\n", region.name);
    if (file.read != region.length) {
      SayFormatted(outlet, CutStream::kError, "%s: %d%s%d%s", region.name, region.length,
                   msg::kShortReadOf, file.read, msg::kShortReadOnly);
      allKept = false;
    }
    const OutputResult result = outlet.Keep(file);
    if (result == OutputResult::kWritten) return;
    const char* why = result == OutputResult::kIsTheImage     ? msg::kIsTheImage
                      : result == OutputResult::kCannotCreate ? msg::kCreateError
                                                              : msg::kWriteError;
    SayFormatted(outlet, CutStream::kError, "%s: %s", region.name, why);
    allKept = false;
  }
};

// Runs the disk loop over an open image, handing every planned file to the
// outlet as it is read, then says so when the image could not be read in
// full. The outlet takes d88pick's lines, Shift_JIS texts that end in a
// newline, through Say(CutStream, const char*), and each cut file through
// OutputResult Keep(const FileStep&). Returns false when some file of some
// disk is incomplete or was not kept, a disk is cut off by the end of the
// image, or the image was not read in full.
template <typename Outlet>
bool CutAllDisks(D88Image& image, Outlet& outlet) {
  FileCutter<Outlet> cutter{outlet};
  RunDisks(image, cutter);
  if (image.HasReadError()) {
    outlet.Say(CutStream::kError, msg::kImageReadError);
    cutter.allKept = false;
  }
  return cutter.allKept;
}

// CutAllDisks into the console: the lines on standard output and standard
// error, the files written into the current directory.
bool ExtractAllDisks(D88Image& image);

#endif  // D88PICK_TOOL_EXTRACT_H
