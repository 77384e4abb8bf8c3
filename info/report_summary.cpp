// d88info --summary: one line an image, its columns parted by tabs, for a
// folder of images at once: what the disks are, what d88pick leaves, what
// the dump marks and which notes the report gives, by their codes.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text_format.h"
#include "info/report_model.h"
#include "info/report_names.h"
#include "info/report_views.h"

namespace {

// What a column holds where it has nothing to list.
constexpr char kNone[] = "-";

// Items parted by commas, each once, in the order first met.
class ItemList {
 public:
  void Add(const std::string& item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  std::string Text() const {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text.empty() ? kNone : text;
  }
  const std::vector<std::string>& Items() const { return items; }

 private:
  std::vector<std::string> items;
};

void AddCodes(const Notes& notes, ItemList& codes) {
  for (const Note& note : notes) codes.Add(note.code);
}

// A distinct disk: one at an offset of its own.
struct DistinctDisk {
  const char* kind;
  std::string sha256;
  std::string contentSha256;
};

// Takes from each disk what the summary shows of it: its kind and digest
// when it is distinct, the marked sectors of its files and its notes'
// codes; a disk that repeats a header adds nothing.
class SummaryDisks final : public DiskReceiver {
 public:
  void OnDisk(const DiskView& disk) override {
    if (disk.sameOffsetAs >= 0) return;
    distinct.push_back({DiskKindName(disk.kind), disk.sha256, disk.contentSha256});
    AddCodes(disk.notes, diskCodes);
    for (const TrackView& track : disk.slots) AddCodes(track.notes, diskCodes);
    // A disk d88pick reports as damaged; the other reasons to pass one over
    // (a second user disk, a blank one) are none.
    if (disk.kind == DiskKind::kCutOff || disk.kind == DiskKind::kShutOut) {
      diskCodes.Add(disk.passedOver.code);
    }
    for (const FileView& file : disk.files) {
      marked += static_cast<int32_t>(file.marked.size());
      if (file.stop.Given()) diskCodes.Add(file.stop.code);
      AddCodes(file.notes, diskCodes);
    }
  }

  // The distinct disks without the zero padding after the last of them, as
  // the report counts them: its first ones.
  std::vector<DistinctDisk> Disks(const ImageReport& report) const {
    std::vector<DistinctDisk> disks = distinct;
    disks.resize(std::min(disks.size(), static_cast<size_t>(report.distinctDisks)));
    return disks;
  }

  int32_t marked = 0;
  ItemList diskCodes;

 private:
  std::vector<DistinctDisk> distinct;
};

// The files by name, a run of M files that follow each other as one item
// (M1-M9).
std::string FileNames(const std::vector<ResultFile>& files) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < files.size()) {
    const std::string name = files[i].name;
    size_t end = i + 1;
    // Of the user disk's files, those whose names follow each other.
    const auto index = [&files](size_t at) { return FileIndex(files[at].name); };
    if (IsUserFile(index(i))) {
      while (end < files.size() && IsUserFile(index(end)) && index(end) == index(end - 1) + 1) {
        ++end;
      }
    }
    names.push_back(end - i > 1 ? name + "-" + files[end - 1].name : name);
    i = end;
  }
  ItemList list;
  for (const std::string& item : names) list.Add(item);
  return list.Text();
}

std::string KindNames(const std::vector<DistinctDisk>& disks) {
  ItemList kinds;
  for (const DistinctDisk& disk : disks) kinds.Add(disk.kind);
  return kinds.Text();
}

// Each distinct disk's digest, of its bytes or of its content, in file
// order, even where two are the same.
std::string DiskDigests(const std::vector<DistinctDisk>& disks, std::string DistinctDisk::*digest) {
  std::string text;
  for (const DistinctDisk& disk : disks) {
    const std::string& value = disk.*digest;
    text += (text.empty() ? "" : ",") + (value.empty() ? kNone : value);
  }
  return text.empty() ? kNone : text;
}

std::string FileDigests(const std::vector<ResultFile>& files) {
  ItemList digests;
  for (const ResultFile& file : files) {
    digests.Add(std::string(file.name) + ":" + (file.sha256.empty() ? kNone : file.sha256));
  }
  return digests.Text();
}

}  // namespace

void PrintImageSummary(D88Image& image, DiskLoop& loop, const char* path, TextSink& out,
                       ReportDigest* digest) {
  SummaryDisks disks;
  const ImageReport report =
      BuildImageReport(image, loop, path, disks, digest, MapDetail::kSummary);
  const std::vector<DistinctDisk> distinct = disks.Disks(report);
  ItemList problems;
  AddCodes(report.notes, problems);
  if (report.readError) problems.Add("read-error");
  for (const std::string& code : disks.diskCodes.Items()) problems.Add(code);
  std::string line = SpellPath(report.path) + Format("\t%d\t", report.distinctDisks) +
                     KindNames(distinct) + "\t" + FileNames(report.files) +
                     Format("\t%d\t%d\t", disks.marked, ExitCode(report.status)) + problems.Text();
  if (digest != nullptr) {
    const std::string whole = HashImage(image, *digest);
    line += "\t" + (whole.empty() ? std::string(kNone) : whole) + "\t" +
            DiskDigests(distinct, &DistinctDisk::sha256) + "\t" + FileDigests(report.files) + "\t" +
            DiskDigests(distinct, &DistinctDisk::contentSha256);
  }
  out.Write(line + "\n");
}

std::string UnopenedSummary(const char* path, bool hashed) {
  std::string line = SpellPath(path) + "\t-\t-\t-\t-\t" +
                     Format("%d", ExitCode(ExitStatus::kNothingDone)) + "\tcannot-open";
  if (hashed) line += "\t-\t-\t-\t-";
  return line + "\n";
}

std::string SummaryHeader(bool hashed) {
  return std::string("path\tdisks\tkinds\tfiles\tmarked\tstatus\tproblems") +
         (hashed ? "\timage_sha256\tdisk_sha256\tfile_sha256\tcontent_sha256" : "") + "\n";
}
