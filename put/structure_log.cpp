#include "put/structure_log.h"

#include <climits>

namespace {

// A read of the kind and length of the last entry's joins it where it lies
// as far past the entry's last read as that read lay past the one before:
// the distance it lies past the last read, or 0 where it does not join.
int32_t JoiningStride(const StructureLog::Entry& last, StructureRead what, int64_t position,
                      int32_t length) {
  if (last.length != length || last.what != what) return 0;
  const int64_t lastRead = last.position + static_cast<int64_t>(last.stride) * (last.reads - 1);
  const int64_t past = position - lastRead;
  if (last.reads > 1) return past == last.stride ? last.stride : 0;
  return past > 0 && past <= INT32_MAX ? static_cast<int32_t>(past) : 0;
}

}  // namespace

void StructureLog::Clear() {
  entries.clear();
  entries.reserve(kFirstEntries);
  overflowed = false;
}

void StructureLog::Read(StructureRead what, int64_t position, int32_t length) {
  if (!entries.empty() && entries.back().length != kStep) {
    Entry& last = entries.back();
    const int32_t stride = JoiningStride(last, what, position, length);
    if (stride > 0) {
      last.stride = stride;
      ++last.reads;
      return;
    }
  }
  Add({position, length, 1, 0, what});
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
