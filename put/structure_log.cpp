#include "put/structure_log.h"

#include <climits>

namespace {

// A read of the kind and length of the last entry's joins it where it lies
// as far past the entry's last read as that read lay past the one before.
bool Joins(const StructureLog::Entry& last, const StructureLog::Entry& entry) {
  if (last.length != entry.length || last.what != entry.what) return false;
  const int64_t lastRead = last.position + int64_t{last.stride} * (last.reads - 1);
  const int64_t stride = entry.position - lastRead;
  if (last.reads > 1) return stride == last.stride;
  return stride > 0 && stride <= INT32_MAX;
}

}  // namespace

void StructureLog::Clear() {
  entries.clear();
  entries.reserve(kFirstEntries);
  overflowed = false;
}

void StructureLog::Read(StructureRead what, int64_t position, int32_t length) {
  const Entry entry{position, length, 1, 0, what};
  if (!entries.empty()) {
    Entry& last = entries.back();
    if (last.length != kStep && Joins(last, entry)) {
      if (last.reads == 1) last.stride = static_cast<int32_t>(entry.position - last.position);
      ++last.reads;
      return;
    }
  }
  Add(entry);
}

void StructureLog::Step(int32_t disk) { Add({disk, kStep, 1, 0, StructureRead::kDiskHeader}); }

void StructureLog::Add(const Entry& entry) {
  if (entries.size() == kMostEntries) {
    overflowed = true;
    return;
  }
  entries.push_back(entry);
}

void LogStructureRead(void* context, StructureRead what, int64_t position, int32_t length) {
  static_cast<StructureLog*>(context)->Read(what, position, length);
}
