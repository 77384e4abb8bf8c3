// d88put's run, once for every place it runs in: the plan found on an open
// reader, the edited files set against it, the refusals, the files' lines,
// NEW and what has no place, each said as d88put says it. Where the image,
// the edited files, the lines and NEW come from and go is the outlet's: the
// command's takes them from files and writes its lines to the console, the
// page's keeps everything in memory. Both run RunPut, so they say and do
// the same.
#ifndef D88PICK_PUT_PUT_RUN_H
#define D88PICK_PUT_PUT_RUN_H

#include <cstddef>
#include <cstdint>

#include "core/exit_status.h"
#include "core/text_format.h"
#include "image/d88_image.h"
#include "put/new_image.h"
#include "put/put_plan.h"

// Which of d88put's streams a line goes to.
enum class PutStream { kOutput, kError };

// Every line of d88put is far shorter; a longer one is cut.
constexpr size_t kLongestPutLine = 1024;
using PutMessage = char[kLongestPutLine + 1];

// What the put is asked, by the names that its lines give.
struct PutRequest {
  const char* image = nullptr;     // IMAGE's path
  const char* newImage = nullptr;  // NEW's
  bool dryRun = false;             // NEW is not made: it is said what would change
  bool onCopy = false;             // the plan is made on the copy of IMAGE that becomes NEW
};

// Where a put takes its image and edited files from, and leaves its lines
// and NEW.
class PutOutlet {
 public:
  PutOutlet() = default;
  PutOutlet(const PutOutlet&) = delete;
  PutOutlet& operator=(const PutOutlet&) = delete;

  // A line of d88put, UTF-8 without its line end, for one of its streams.
  virtual void Say(PutStream stream, const char* line) = 0;

  // The reader opened on what the put is planned on; false when it cannot
  // be, said.
  virtual bool OpenPlanned(D88Image& image) = 0;

  // The edited bytes of each of the plan's files set, or left missing;
  // false when a file that is there cannot be read, said.
  virtual bool SetEditedFiles(PutPlan& plan) = 0;

  // The edited files of d88pick's names whose kind of disk the plan has
  // none of: bit k for kFileNames[k].
  virtual uint32_t FindFilesWithoutDisk(const PutPlan& plan) = 0;

  // Said when none of the plan's files was found where the outlet looked
  // for them, so that a put run in the wrong folder is not taken for one
  // that changed nothing; the outlet says where it looked.
  virtual void SayNoneFound() {}

  // The reader closed, and what it was opened on.
  virtual void ClosePlanned(D88Image& image) = 0;

  // NEW made: the image with the plan's writes in it.
  virtual NewImageOutcome MakeNew(const PutPlan& plan) = 0;

  // What was begun of NEW given up, as when the put is refused.
  virtual void Discard() = 0;

  // The text that printf makes of format, on standard error.
  template <typename... Values>
  void Complain(const char* format, Values... values) {
    PutMessage text;
    FormatInto(text, format, values...);
    Say(PutStream::kError, text);
  }

 protected:
  ~PutOutlet() = default;
};

// d88put's run, through the outlet, on the reader and the plan given: the
// exit status it earns. Nothing is written for a put that is refused or an
// image that could not be read in full; the run is incomplete when changed
// bytes have no place in the image, or disks lie past the ones read.
ExitStatus RunPut(const PutRequest& request, D88Image& image, DiskLoop& loop, PutPlan& plan,
                  PutOutlet& outlet);

// What a failed step of NEW's making says, the image named as IMAGE.
void SayNewImageFailed(const PutRequest& request, const NewImageOutcome& outcome,
                       PutOutlet& outlet);

// What a failed read of the copy that the put is planned on says.
void SayCopyUnreadable(const PutRequest& request, int error, PutOutlet& outlet);

#endif  // D88PICK_PUT_PUT_RUN_H
