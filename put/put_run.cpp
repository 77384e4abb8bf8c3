#include "put/put_run.h"

#include "host/path_text.h"
#include "image/image_facts.h"
#include "put/put_text.h"

namespace {

// The output stream's counterpart to PutOutlet::Complain, formatted through the same size of
// buffer.
template <typename... Values>
void Tell(PutOutlet& outlet, const char* format, Values... values) {
  PutMessage text;
  FormatInto(text, format, values...);
  outlet.Say(PutStream::kOutput, text);
}

// Every file that d88pick leaves, with its edited bytes, is set against the
// image; false when anything stops the put, said.
bool PlanPut(const PutRequest& request, D88Image& image, DiskLoop& loop, PutPlan& plan,
             PutOutlet& outlet) {
  // An archive is refused whole, as d88pick cuts nothing from it.
  const PackedFormat packed = RefusedArchive(image, loop);
  if (packed != PackedFormat::kNone) {
    outlet.Complain("d88put: %s is %s, not a D88 image: unpack it first", ShownPath(request.image),
                    PackedFormatName(packed));
    return false;
  }
  FindPutFiles(image, loop, plan);
  if (!outlet.SetEditedFiles(plan)) return false;
  const bool passed = CheckPut(image, loop, plan);
  if (image.HasReadError()) {
    if (request.onCopy) {
      SayCopyUnreadable(request, image.GetSystemError(), outlet);
    } else {
      outlet.Complain("d88put: %s could not be read in full", ShownPath(request.image));
    }
    return false;
  }
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount && !passed; ++i) {
    DescribeRefusal(plan, plan.files[i], text);
    if (text[0] != '\0') outlet.Complain("d88put: %s", text);
  }
  return passed;
}

// NEW made: what it gives. A folder that could not be synced leaves NEW
// written, and the run incomplete; of several outputs, some written and
// some not (kPartlyWritten) leave NEW not written, and the run incomplete.
NewImageResult MakeNew(const PutRequest& request, const PutPlan& plan, PutOutlet& outlet) {
  const NewImageOutcome outcome = outlet.MakeNew(plan);
  if (outcome.result != NewImageResult::kWritten) SayNewImageFailed(request, outcome, outlet);
  if (outcome.result != NewImageResult::kWritten && outcome.result != NewImageResult::kNotSynced) {
    outlet.Discard();
  }
  return outcome.result;
}

// The files' lines, NEW, and what has no place.
ExitStatus Report(const PutRequest& request, D88Image& image, const PutPlan& plan,
                  PutOutlet& outlet) {
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribePutFile(plan.files[i], plan.fromPatch, text);
    outlet.Say(PutStream::kOutput, text);
  }
  const uint32_t withoutDisk = outlet.FindFilesWithoutDisk(plan);
  const bool disksPastIndex = image.HasDiskPastIndex();
  outlet.ClosePlanned(image);
  const NewImageResult made =
      request.dryRun ? NewImageResult::kWritten : MakeNew(request, plan, outlet);
  if (made == NewImageResult::kPartlyWritten) return ExitStatus::kIncomplete;
  if (made != NewImageResult::kWritten && made != NewImageResult::kNotSynced) {
    return ExitStatus::kNothingDone;
  }
  const bool incomplete = made == NewImageResult::kNotSynced;
  DescribeDifference(plan.bytesChanged, !request.dryRun, text);
  Tell(outlet, "%s %s: %s from %s", ShownPath(request.newImage),
       request.dryRun ? "not written (--dry-run)" : "written", text, ShownPath(request.image));
  ExitStatus status = incomplete ? ExitStatus::kIncomplete : ExitStatus::kDone;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribeUnplaced(plan.files[i], text);
    if (text[0] == '\0') continue;
    outlet.Complain("d88put: %s", text);
    status = ExitStatus::kIncomplete;
  }
  bool anyFound = false;
  for (int32_t i = 0; i < plan.fileCount; ++i)
    anyFound = anyFound || plan.files[i].edited != nullptr;
  if (plan.fileCount > 0 && !anyFound && withoutDisk == 0) outlet.SayNoneFound();
  PutLine lines[kProgramFileCount + 1];
  const int32_t count = DescribeFilesWithoutDisk(withoutDisk, lines);
  // Each is one PutLine: the precision says so where the index cannot.
  for (int32_t i = 0; i < count; ++i) {
    outlet.Complain("d88put: %.*s", static_cast<int>(kPutLineSize - 1), lines[i]);
  }
  if (count > 0) status = ExitStatus::kIncomplete;
  // As d88pick reads no disk past the index, none of them is put back.
  if (disksPastIndex) {
    outlet.Complain(
        "d88put: %s holds disks past the %dth, which are not read: they stay as they are",
        ShownPath(request.image), kMaxDisks);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

}  // namespace

void SayNewImageFailed(const PutRequest& request, const NewImageOutcome& outcome,
                       PutOutlet& outlet) {
  const char* newImage = ShownPath(outcome.path != nullptr ? outcome.path : request.newImage);
  const char* reason = SystemReason(outcome.error);
  switch (outcome.result) {
    case NewImageResult::kWritten: break;
    case NewImageResult::kImageUnreadable:
      outlet.Complain("d88put: cannot read %s: %s", ShownPath(request.image), reason);
      break;
    case NewImageResult::kImageChanged:
      outlet.Complain("d88put: %s changed while it was read", ShownPath(request.image));
      break;
    case NewImageResult::kCannotWrite:
      outlet.Complain("d88put: cannot write %s: %s", newImage, reason);
      break;
    case NewImageResult::kNewExists:
      outlet.Complain("d88put: %s exists: -f or --force replaces it", newImage);
      break;
    case NewImageResult::kIsInput:
      outlet.Complain("d88put: %s is %s%s itself, by its name or a link", newImage,
                      outcome.input->role, ShownPath(outcome.input->path));
      break;
    case NewImageResult::kNotRegular:
      outlet.Complain("d88put: %s is not a regular file, and would be replaced by one", newImage);
      break;
    case NewImageResult::kNotSynced:
      outlet.Complain("d88put: %s is written, but its folder could not be synced: %s", newImage,
                      reason);
      break;
    case NewImageResult::kPartlyWritten:
      // The ones written are said on standard output; the one that failed
      // is said as a file that cannot be written or is there.
      if (outcome.error == 0) {
        outlet.Complain("d88put: %s exists: -f or --force replaces it", newImage);
      } else {
        outlet.Complain("d88put: cannot write %s: %s", newImage, reason);
      }
      for (int32_t i = 0; i < outcome.keptCount; ++i) {
        outlet.Complain("d88put: %s not written: it is as it was before the run",
                        ShownPath(outcome.kept[i]));
      }
      break;
  }
}

void SayCopyUnreadable(const PutRequest& request, int error, PutOutlet& outlet) {
  outlet.Complain("d88put: cannot read the copy of %s made for %s: %s", ShownPath(request.image),
                  ShownPath(request.newImage), SystemReason(error));
}

ExitStatus RunPut(const PutRequest& request, D88Image& image, DiskLoop& loop, PutPlan& plan,
                  PutOutlet& outlet) {
  ExitStatus status = ExitStatus::kNothingDone;
  if (outlet.OpenPlanned(image) && PlanPut(request, image, loop, plan, outlet)) {
    status = Report(request, image, plan, outlet);
  } else {
    outlet.ClosePlanned(image);
    outlet.Discard();
  }
  if (status == ExitStatus::kNothingDone) outlet.Complain("%s", "d88put: nothing written");
  return status;
}
