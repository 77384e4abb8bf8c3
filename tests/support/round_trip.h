// The round trip of d88put as a property of any image, for the tests and the
// fuzz target: the files d88pick leaves, put back unchanged, give a new image
// equal to the old one byte for byte; edited, they are either refused for a
// byte that is also structure (or held by another part, or an identifying
// byte), or give a new image from which d88pick's own loop cuts exactly the
// edited files, and which differs from the old one in exactly the edited
// bytes. Everything runs in one process through the libraries.
#ifndef D88PICK_TESTS_SUPPORT_ROUND_TRIP_H
#define D88PICK_TESTS_SUPPORT_ROUND_TRIP_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "core/disk_run.h"
#include "image/d88_image.h"
#include "put/new_image.h"
#include "put/put_plan.h"

namespace round_trip {

using Files = std::map<std::string, Bytes>;

// The files as d88pick leaves them: a later disk's file of a name replaces
// the earlier one.
struct Collector {
  Files files;
  void OnDisk(const DiskStep&) {}
  void OnFile(const FileStep& file) {
    files[file.region.name] = Bytes(file.data, file.data + file.region.length);
  }
};

inline Files CutFiles(const std::string& path) {
  auto image = std::make_unique<D88Image>();
  auto loop = std::make_unique<DiskLoop>();
  Collector collector;
  if (image->Open(path.c_str())) RunDisks(*image, *loop, collector);
  return collector.files;
}

// One byte of a file set to another value.
struct Edit {
  std::string file;
  int32_t offset;
  uint8_t value;
};

// One put: the edits (each of another byte of the files, to a value other
// than its own) and the files left out of the folder.
struct Trial {
  std::vector<Edit> edits;
  std::set<std::string> missing;
};

struct Outcome {
  bool refused = false;
  std::set<Refusal> why;  // the refusals' reasons
  std::string broken;     // what broke the property; empty when it held
};

// An image opened once, with its plan, for many trials.
class Subject {
 public:
  Subject(std::string imagePath, std::string newPath)
      : imagePath_(std::move(imagePath)),
        newPath_(std::move(newPath)),
        image_(std::make_unique<D88Image>()),
        loop_(std::make_unique<DiskLoop>()),
        plan_(std::make_unique<PutPlan>()) {
    opened_ = image_->Open(imagePath_.c_str());
    if (opened_) FindPutFiles(*image_, *loop_, *plan_);
    cut_ = CutFiles(imagePath_);
    original_ = ReadBytes(imagePath_);
  }

  bool Opened() const { return opened_; }
  const PutPlan& Plan() const { return *plan_; }
  const Files& Cut() const { return cut_; }

  Outcome Run(const Trial& trial) {
    Outcome outcome;
    Files edited = cut_;
    for (const Edit& edit : trial.edits)
      edited[edit.file][static_cast<size_t>(edit.offset)] = edit.value;
    auto plan = std::make_unique<PutPlan>(*plan_);
    for (int32_t i = 0; i < plan->fileCount; ++i) {
      PutFile& file = plan->files[i];
      const std::string name = file.region.name;
      if (trial.missing.count(name) > 0 || edited.count(name) == 0) continue;
      file.edited = edited[name].data();
      file.editedLength = static_cast<int64_t>(edited[name].size());
    }
    // The check goes through the structure that the plan's loop logged; a
    // second loop over the image, watching, must find the same.
    auto rerun = std::make_unique<PutPlan>(*plan);
    rerun->structure.overflowed = true;
    const bool rerunPassed = CheckPut(*image_, *loop_, *rerun);
    const bool passed = CheckPut(*image_, *loop_, *plan);
    outcome.broken = LogBroken(*plan, passed, *rerun, rerunPassed);
    if (!outcome.broken.empty()) return outcome;
    if (!passed) {
      outcome.refused = true;
      for (int32_t i = 0; i < plan->fileCount; ++i) outcome.why.insert(plan->files[i].refusal);
      outcome.why.erase(Refusal::kNone);
      outcome.broken = RefusalBroken(*plan, trial);
      return outcome;
    }
    outcome.broken = NewImageBroken(*plan, trial, edited);
    return outcome;
  }

 private:
  // The structure log gives every refusal that a second run of the loop gives.
  static std::string LogBroken(const PutPlan& logged, bool loggedPassed, const PutPlan& rerun,
                               bool rerunPassed) {
    if (loggedPassed != rerunPassed) return "the structure log and a second loop disagree";
    for (int32_t i = 0; i < logged.fileCount; ++i) {
      const PutFile& a = logged.files[i];
      const PutFile& b = rerun.files[i];
      if (a.refusal != b.refusal || a.refused.position != b.refused.position ||
          a.refused.disk != b.refused.disk || a.refused.as != b.refused.as) {
        return std::string("the structure log and a second loop refuse ") + a.region.name +
               " differently";
      }
    }
    return "";
  }

  // A refusal is only ever for bytes that the trial changes, and only for
  // what those can touch: never for a length, or for an untouched image.
  std::string RefusalBroken(const PutPlan& plan, const Trial& trial) const {
    if (trial.edits.empty()) return "a put of the files as cut was refused";
    static PutWrite writes[kMaxPutWrites];
    if (CollectPutWrites(plan, writes) != 0) return "a refused put still has writes";
    for (int32_t i = 0; i < plan.fileCount; ++i) {
      const PutFile& file = plan.files[i];
      if (file.refusal == Refusal::kNone) continue;
      if (file.refusal == Refusal::kWrongLength) return "a file of the right length was refused";
      bool edited = false;
      for (const Edit& edit : trial.edits) edited = edited || edit.file == file.region.name;
      if (!edited) return std::string("a file without edits was refused: ") + file.region.name;
    }
    return "";
  }

  // Blocks that memcmp finds equal are passed over whole: the edits are few,
  // and a byte loop over every image is slow under the fuzzer's counters.
  static size_t CountDifferingBytes(const Bytes& a, const Bytes& b) {
    constexpr size_t kBlock = 4096;
    size_t differing = 0;
    for (size_t start = 0; start < a.size(); start += kBlock) {
      const size_t length = std::min(kBlock, a.size() - start);
      if (std::memcmp(a.data() + start, b.data() + start, length) == 0) continue;
      for (size_t i = start; i < start + length; ++i) differing += a[i] != b[i] ? 1 : 0;
    }
    return differing;
  }

  std::string NewImageBroken(const PutPlan& plan, const Trial& trial, const Files& edited) const {
    std::remove(newPath_.c_str());
    if (!WriteNew(plan)) return "the new image was not written";
    const Bytes made = ReadBytes(newPath_);
    if (made.size() != original_.size()) return "the new image has another length";
    // Patched in two stretches, the second from inside the first write on, as
    // a caller that holds a stretch of the image at a time patches it.
    Bytes patched = original_;
    static PutWrite writes[kMaxPutWrites];
    const auto size = static_cast<int64_t>(patched.size());
    const int64_t split = CollectPutWrites(plan, writes) > 0 ? writes[0].position + 1 : size;
    PatchStretch(plan, 0, patched.data(), split);
    PatchStretch(plan, split, patched.data() + split, size - split);
    if (patched != made) return "the image patched in memory differs from the one written";
    const size_t differing = CountDifferingBytes(made, original_);
    if (differing != trial.edits.size()) {
      return "the new image differs in " + std::to_string(differing) + " bytes, not in the " +
             std::to_string(trial.edits.size()) + " edited";
    }
    Files expected = edited;
    for (const std::string& name : trial.missing) expected[name] = cut_.at(name);
    if (CutFiles(newPath_) != expected) return "d88pick cuts other files from the new image";
    return "";
  }

  // The image copied into the new image's temporary file and the plan,
  // made on the image's same bytes, put into it, as d88put does.
  bool WriteNew(const PutPlan& plan) const {
    FILE* source = OpenForReading(imagePath_.c_str());
    FileFacts facts;
    if (source == nullptr) return false;
    NewImageOutcome outcome = {NewImageResult::kCannotWrite, 0};
    if (DescribeOpenFile(DescriptorOf(source), facts)) {
      outcome = StartNewImage(newPath_.c_str(), facts.permissions);
    }
    if (outcome.result == NewImageResult::kWritten) {
      outcome = CopyImageIntoNew(DescriptorOf(source), facts.size);
    }
    std::fclose(source);
    if (outcome.result == NewImageResult::kWritten) {
      outcome = FinishNewImage(plan, false);
    }
    if (outcome.result != NewImageResult::kWritten) DiscardNewImage();
    return outcome.result == NewImageResult::kWritten;
  }

  std::string imagePath_;
  std::string newPath_;
  std::unique_ptr<D88Image> image_;
  std::unique_ptr<DiskLoop> loop_;
  std::unique_ptr<PutPlan> plan_;
  bool opened_ = false;
  Files cut_;
  Bytes original_;
};

// Where the plan puts offset of file: the choice of edits takes each image
// byte once, so that the edits are as many as the bytes they change.
inline int64_t PositionOf(const PutFile& file, int32_t offset) {
  for (int32_t k = 0; k < file.run.placeCount; ++k) {
    if (offset < file.places[k].length) return file.places[k].position + offset;
    offset -= file.places[k].length;
  }
  return -1;
}

// Draws a trial from next(), which gives any number: up to maxEdits edits of
// bytes that the image holds (of different bytes of the image, each to
// another value), and now and then a file left out.
template <typename Next>
Trial DrawTrial(const PutPlan& plan, const Files& cut, int maxEdits, Next next) {
  Trial trial;
  if (plan.fileCount == 0) return trial;
  std::set<int64_t> taken;
  const int edits = 1 + static_cast<int>(next() % static_cast<uint32_t>(maxEdits));
  for (int e = 0; e < edits; ++e) {
    const PutFile& file = plan.files[next() % static_cast<uint32_t>(plan.fileCount)];
    if (file.placed == 0) continue;
    const std::string name = file.region.name;
    const auto offset = static_cast<int32_t>(next() % static_cast<uint32_t>(file.placed));
    if (!taken.insert(PositionOf(file, offset)).second) continue;
    const uint8_t old = cut.at(name)[static_cast<size_t>(offset)];
    trial.edits.push_back({name, offset, static_cast<uint8_t>(old ^ (1 + next() % 255))});
  }
  if (next() % 4 == 0) {
    const PutFile& left = plan.files[next() % static_cast<uint32_t>(plan.fileCount)];
    const std::string name = left.region.name;
    bool edited = false;
    for (const Edit& edit : trial.edits) edited = edited || edit.file == name;
    if (!edited) trial.missing.insert(name);
  }
  return trial;
}

}  // namespace round_trip

#endif  // D88PICK_TESTS_SUPPORT_ROUND_TRIP_H
