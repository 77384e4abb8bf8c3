// What d88put's disk loop read as the image's structure, in order, with
// the disks' and files' steps among the reads, so that a put is checked
// against the loop's own reads rather than by reading the image again.
#ifndef D88PICK_PUT_STRUCTURE_LOG_H
#define D88PICK_PUT_STRUCTURE_LOG_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/d88_image.h"

// Reads of one kind and length that go forward through the file the same
// distance each time, as a walk over records of one size reads their
// headers, take one entry. A loop that reads more than it holds (a million
// entries, 24 MiB) leaves it overflowed, and the caller runs the loop again.
struct StructureLog {
  static constexpr size_t kMostEntries = size_t{1} << 20;
  struct Entry {
    int64_t position;  // of the first read; for a step, the step's disk
    int32_t length;    // of each read; kStep for a step
    int32_t reads;     // of length bytes each
    int32_t stride;    // from each read's position to the next one's, once reads > 1
    StructureRead what;
    // Past the last byte that the last read takes.
    int64_t End() const { return position + int64_t{stride} * (reads - 1) + length; }
  };
  static_assert(sizeof(Entry) == 24, "a million entries in 24 MiB");
  static constexpr int32_t kStep = -1;
  // Room for this many at first, which an ordinary image's loop never fills.
  static constexpr size_t kFirstEntries = 16384;
  std::vector<Entry> entries;
  bool overflowed = false;

  void Clear();
  void Read(StructureRead what, int64_t position, int32_t length);
  // The loop's step onto a disk or a file of that disk.
  void Step(int32_t disk);

  // The reads and steps once more, as a second run of the loop over the
  // same bytes would give them: check.Attribute(disk) for each step, and
  // check.Seen(what, position, length) for each read of an entry whose
  // stretch check.AnySpanWithin(first, end) says may matter.
  template <typename Check>
  void Replay(Check& check) const {
    for (const Entry& entry : entries) {
      if (entry.length == kStep) {
        check.Attribute(static_cast<int32_t>(entry.position));
        continue;
      }
      if (!check.AnySpanWithin(entry.position, entry.End())) continue;
      int64_t at = entry.position;
      for (int32_t read = 0; read < entry.reads; ++read, at += entry.stride) {
        check.Seen(entry.what, at, entry.length);
      }
    }
  }

 private:
  void Add(const Entry& entry);
};

// The image's structure reads into the StructureLog at context
// (D88Image::WatchStructure's form).
void LogStructureRead(void* context, StructureRead what, int64_t position, int32_t length);

#endif  // D88PICK_PUT_STRUCTURE_LOG_H
