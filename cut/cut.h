// d88pick's part of the disk loop: announce each disk's kind, cut its files
// and hand them on, with a complaint for each one that is not whole or not
// kept. The command's outlet writes them into the current directory and its
// lines to the console; the web page's keeps them in memory. Both run
// CutAllDisks, so they say and do the same.
#ifndef D88PICK_CUT_CUT_H
#define D88PICK_CUT_CUT_H

#include <cstdio>

#include "core/disk_run.h"
#include "core/disk_tally.h"
#include "core/exit_status.h"
#include "core/text_format.h"
#include "cut/messages.h"
#include "cut/output_file.h"
#include "image/d88_image.h"

// Which of d88pick's streams a line goes to.
enum class CutStream { kOutput, kError };

// The disk loop's handler: the lines d88pick prints for each disk and file,
// and whether every file came out whole and was kept.
template <typename Outlet>
struct FileCutter {
  Outlet& outlet;
  DiskTally tally;
  bool allKept = true;
  bool saidAnything = false;
  int32_t filesKept = 0;

  void Say(CutStream stream, const char* text) {
    outlet.Say(stream, text);
    saidAnything = true;
  }
  template <typename... Values>
  void Say(CutStream stream, const char* format, Values... values) {
    char text[kLongestLine + 1];
    Say(stream, FormatInto(text, format, values...));
  }
  void Complain(const char* text) {
    Say(CutStream::kError, text);
    allKept = false;
  }
  template <typename... Values>
  void Complain(const char* format, Values... values) {
    Say(CutStream::kError, format, values...);
    allKept = false;
  }

  // A later user or scenario disk, and a disk that holds no record, are
  // passed over in silence; a disk that gives nothing because it is damaged
  // is said once, however often a size field of 0 indexes its header again.
  void OnDisk(const DiskStep& disk) {
    tally.Add(disk);
    switch (disk.kind) {
      case DiskKind::kProgram: Say(CutStream::kOutput, msg::kProgramDisk); break;
      case DiskKind::kUser: Say(CutStream::kOutput, msg::kUserDisk); break;
      case DiskKind::kSecondUser:
      case DiskKind::kBlank: break;
      case DiskKind::kCutOff:
        if (disk.repeat) break;
        if (ReadsAsNoImage(disk)) {
          Complain(msg::kNoImageOrCutOff);
        } else {
          Complain("%s%d%s", msg::kImageEndsInDisk, disk.index, msg::kImageEndsInDiskEnd);
        }
        break;
      case DiskKind::kShutOut:
        if (!disk.repeat) Complain("%s%d%s", msg::kSizeShutsOut, disk.index, msg::kSizeShutsOutEnd);
        break;
    }
  }

  void OnFile(const FileStep& file) {
    const Region& region = file.region;
    Say(CutStream::kOutput, "%s\n", region.name);
    // What the dump marks was read as the drive gave it: said, not refused.
    if (file.run.markedSectors > 0) {
      Say(CutStream::kError, "%s: %s%d%s", region.name, msg::kMarkedSectors, file.run.markedSectors,
          msg::kMarkedSectorsEnd);
    }
    if (file.read != region.length) {
      Complain("%s: %d%s%d%s", region.name, region.length, msg::kShortReadOf, file.read,
               msg::kShortReadOnly);
    }
    const OutputResult result = outlet.Keep(file);
    if (result == OutputResult::kWritten) {
      ++filesKept;
      return;
    }
    const char* why = result == OutputResult::kIsTheImage     ? msg::kIsTheImage
                      : result == OutputResult::kCannotCreate ? msg::kCreateError
                                                              : msg::kWriteError;
    Complain("%s: %s", region.name, why);
  }
};

// How a cut went: the exit status it earns, and how many files were kept.
struct CutOutcome {
  ExitStatus status;
  int32_t filesKept;
};

// Runs the disk loop over an open image, handing every planned file to the
// outlet as it is read, then says so when the image could not be read in
// full. The outlet takes d88pick's lines, Shift_JIS texts that end in a
// newline, through Say(CutStream, const char*), and each cut file through
// OutputResult Keep(const FileStep&). The run is incomplete when some file of
// some disk is incomplete or was not kept, a disk is damaged so that it
// gives nothing, disks lie past the ones read, or the image was not read in
// full, or ends inside a disk or its header; an archive is refused whole,
// as nothing in it is a disk to read.
template <typename Outlet>
CutOutcome CutAllDisks(D88Image& image, DiskLoop& loop, Outlet& outlet) {
  FileCutter<Outlet> cutter{outlet, {}};
  const PackedFormat packed = RefusedArchive(image, loop);
  if (packed != PackedFormat::kNone) {
    cutter.Say(CutStream::kError, "%s%s%s", msg::kPackedFile, PackedFormatShortName(packed),
               msg::kPackedFileEnd);
    return {ExitStatus::kNothingDone, 0};
  }
  RunDisks(image, loop, cutter);
  cutter.tally.Finish(image);
  const DiskTally& tally = cutter.tally;
  if (tally.HeaderCutOff() >= 0) {
    cutter.Complain("%s%d%s", msg::kImageEndsInDisk, tally.HeaderCutOff(),
                    msg::kImageEndsInDiskEnd);
  }
  if (tally.ShorterThanAHeader()) cutter.Complain(msg::kNoImageOrCutOff);
  if (tally.DisksPastIndex()) cutter.Complain(msg::kDisksPastIndex);
  if (image.HasReadError()) cutter.Complain(msg::kImageReadError);
  if (!cutter.saidAnything) cutter.Say(CutStream::kError, msg::kNothingToCut);
  return {cutter.allKept ? ExitStatus::kDone : ExitStatus::kIncomplete, cutter.filesKept};
}

#endif  // D88PICK_CUT_CUT_H
