#include "put/put_plan.h"

#include <algorithm>
#include <cstring>

#include "core/disk_run.h"

namespace {

// d88pick's loop, noting every disk's identifying byte and what the run
// leaves.
struct FileFinder {
  const D88Image& image;
  PutPlan& plan;

  void OnDisk(const DiskStep& disk) {
    plan.left.OnDisk(image, disk);
    if (disk.identifyingPosition < 0 || plan.identifyingCount >= kMaxDisks) return;
    const bool user = disk.kind == DiskKind::kUser || disk.kind == DiskKind::kSecondUser;
    plan.identifying[plan.identifyingCount++] = {disk.identifyingPosition, disk.index, user};
  }

  void OnFile(const FileStep& step) { plan.left.OnFile(step); }
};

bool Changes(const PutFile& file, int32_t offset) {
  return PutByte(file, offset) != file.data[offset];
}

// The first reason found is the one a file is refused for.
void Refuse(PutFile& file, Refusal why, const RefusedByte& byte) {
  if (file.refusal != Refusal::kNone) return;
  file.refusal = why;
  file.refused = byte;
}

void CompareEdit(PutFile& file) {
  file.changed = 0;
  file.unplaced = 0;
  file.refusal = Refusal::kNone;
  file.refused = RefusedByte();
  if (file.edited == nullptr) return;
  if (file.editedLength != file.region.length) {
    Refuse(file, Refusal::kWrongLength, RefusedByte());
    return;
  }
  for (int32_t k = 0; k < file.region.length; ++k) {
    if (!Changes(file, k)) continue;
    if (k < file.placed) {
      ++file.changed;
    } else {
      ++file.unplaced;
    }
  }
}

// One sector's bytes of a file, where they lie in the image.
struct Part {
  int64_t position;
  int32_t length;
  int32_t file;
  int32_t offset;  // of its first byte in the file

  int64_t End() const { return position + length; }
};

constexpr int32_t kMaxParts = kFileCount * kLongestFileSectors;

// Every part of every file, sorted by position: those of a missing file
// hold the image's own bytes, which stay.
struct Parts {
  Part parts[kMaxParts];
  int32_t count = 0;

  void Collect(const PutPlan& plan) {
    count = 0;
    for (int32_t i = 0; i < plan.fileCount; ++i) {
      const PutFile& file = plan.files[i];
      int32_t offset = 0;
      for (int32_t k = 0; k < file.run.placeCount; ++k) {
        parts[count++] = {file.places[k].position, file.places[k].length, i, offset};
        offset += file.places[k].length;
      }
    }
    std::sort(parts, parts + count,
              [](const Part& a, const Part& b) { return a.position < b.position; });
  }
};

// The file's byte that lies at position of the image, in part.
int32_t OffsetAt(const Part& part, int64_t position) {
  return part.offset + static_cast<int32_t>(position - part.position);
}

void CheckIdentifyingBytes(PutPlan& plan, const Parts& parts) {
  for (int32_t p = 0; p < parts.count; ++p) {
    const Part& part = parts.parts[p];
    PutFile& file = plan.files[part.file];
    for (int32_t d = 0; d < plan.identifyingCount; ++d) {
      const IdentifyingByte& id = plan.identifying[d];
      if (id.position < part.position || id.position >= part.End()) continue;
      const int32_t offset = OffsetAt(part, id.position);
      if (!Changes(file, offset)) continue;
      RefusedByte byte;
      byte.offset = offset;
      byte.position = id.position;
      byte.disk = id.disk;
      Refuse(file, id.marksUserDisk ? Refusal::kUserMark : Refusal::kIdentifyingByte, byte);
    }
  }
}

// Two parts that reach the same byte must leave the same value there; the
// file refused is the one that changes the byte.
void CheckSharedBytes(PutPlan& plan, const Parts& parts) {
  for (int32_t a = 0; a < parts.count; ++a) {
    const Part& first = parts.parts[a];
    for (int32_t b = a + 1; b < parts.count && parts.parts[b].position < first.End(); ++b) {
      const Part& second = parts.parts[b];
      const int64_t end = std::min(first.End(), second.End());
      for (int64_t position = second.position; position < end; ++position) {
        const int32_t firstOffset = OffsetAt(first, position);
        const int32_t secondOffset = OffsetAt(second, position);
        if (PutByte(plan.files[first.file], firstOffset) ==
            PutByte(plan.files[second.file], secondOffset)) {
          continue;
        }
        const bool firstChanges = Changes(plan.files[first.file], firstOffset);
        const Part& refused = firstChanges ? first : second;
        const Part& other = firstChanges ? second : first;
        RefusedByte byte;
        byte.offset = OffsetAt(refused, position);
        byte.position = position;
        byte.other = other.file;
        byte.otherOffset = OffsetAt(other, position);
        Refuse(plan.files[refused.file], Refusal::kSharedBytes, byte);
        break;
      }
    }
  }
}

// Every structure that the disk loop reads, as the log or a second loop
// gives them; a changed byte inside one refuses its file. The refusal names
// the disk whose step made the read, which the loop announces after its
// reads.
struct StructureCheck {
  PutPlan& plan;
  const Parts& parts;
  // The stretch of each part that holds its changed bytes, by start.
  struct Span {
    int64_t start;
    int64_t end;
    const Part* part;
  };
  Span spans[kMaxParts] = {};
  int32_t spanCount = 0;
  int64_t longestSpan = 0;
  int64_t spansEnd = 0;  // the furthest end of any span

  void CollectSpans() {
    for (int32_t p = 0; p < parts.count; ++p) {
      const Part& part = parts.parts[p];
      const PutFile& file = plan.files[part.file];
      int64_t start = -1;
      int64_t end = -1;
      for (int32_t k = 0; k < part.length; ++k) {
        if (!Changes(file, part.offset + k)) continue;
        if (start < 0) start = part.position + k;
        end = part.position + k + 1;
      }
      if (start < 0) continue;
      spans[spanCount++] = {start, end, &part};
      longestSpan = std::max(longestSpan, end - start);
      spansEnd = std::max(spansEnd, end);
    }
  }

  // Whether a read of the bytes from position to end can reach a span.
  bool MayReach(int64_t position, int64_t end) const {
    return spanCount > 0 && end > spans[0].start && position < spansEnd;
  }

  // The first span that can reach position: one that does starts less than
  // the longest span before it.
  const Span* FirstReaching(int64_t position) const {
    return std::lower_bound(spans, spans + spanCount, position - longestSpan + 1,
                            [](const Span& s, int64_t from) { return s.start < from; });
  }

  // Whether some span holds a byte from position to end.
  bool AnySpanWithin(int64_t position, int64_t end) const {
    if (!MayReach(position, end)) return false;
    for (const Span* span = FirstReaching(position); span != spans + spanCount && span->start < end;
         ++span) {
      if (span->end > position) return true;
    }
    return false;
  }

  void Seen(StructureRead what, int64_t position, int32_t length) {
    const int64_t end = position + length;
    if (!MayReach(position, end)) return;
    const Span* span = FirstReaching(position);
    for (; span != spans + spanCount && span->start < end; ++span) {
      const int64_t from = std::max(position, span->start);
      const int64_t to = std::min(end, span->end);
      PutFile& file = plan.files[span->part->file];
      for (int64_t at = from; at < to && file.refusal == Refusal::kNone; ++at) {
        const int32_t offset = OffsetAt(*span->part, at);
        if (!Changes(file, offset)) continue;
        RefusedByte byte;
        byte.offset = offset;
        byte.position = at;
        byte.as = what;
        Refuse(file, Refusal::kStructure, byte);
      }
    }
  }

  void Attribute(int32_t disk) {
    for (int32_t i = 0; i < plan.fileCount; ++i) {
      PutFile& file = plan.files[i];
      if (file.refusal == Refusal::kStructure && file.refused.disk < 0) file.refused.disk = disk;
    }
  }

  void OnDisk(const DiskStep& disk) { Attribute(disk.index); }
  void OnFile(const FileStep& file) { Attribute(file.disk); }
};

void WatchStructure(void* context, StructureRead what, int64_t position, int32_t length) {
  static_cast<StructureCheck*>(context)->Seen(what, position, length);
}

// FileFinder's loop, its structure reads and steps logged as they come.
struct LoggedFinder {
  FileFinder finder;
  StructureLog& log;

  void OnDisk(const DiskStep& disk) {
    log.Step(disk.index);
    finder.OnDisk(disk);
  }
  void OnFile(const FileStep& file) {
    log.Step(file.disk);
    finder.OnFile(file);
  }
};

void CheckStructure(D88Image& image, DiskLoop& loop, PutPlan& plan, const Parts& parts) {
  StructureCheck check{plan, parts};
  check.CollectSpans();
  if (check.spanCount == 0) return;
  if (!plan.structure.overflowed) return plan.structure.Replay(check);
  image.WatchStructure(WatchStructure, &check);
  RunDisks(image, loop, check);
  image.WatchStructure(nullptr, nullptr);
}

// Each byte of the image once, however many parts reach it: parts by
// position, and the bytes before the furthest end so far already counted.
int64_t CountChangedBytes(const PutPlan& plan, const Parts& parts) {
  int64_t changed = 0;
  int64_t counted = 0;
  for (int32_t p = 0; p < parts.count; ++p) {
    const Part& part = parts.parts[p];
    for (int64_t at = std::max(counted, part.position); at < part.End(); ++at) {
      if (Changes(plan.files[part.file], OffsetAt(part, at))) ++changed;
    }
    counted = std::max(counted, part.End());
  }
  return changed;
}

}  // namespace

bool FindPutFiles(D88Image& image, DiskLoop& loop, PutPlan& plan) {
  plan.left.Clear();
  plan.identifyingCount = 0;
  plan.structure.Clear();
  LoggedFinder finder{{image, plan}, plan.structure};
  image.WatchStructure(LogStructureRead, &plan.structure);
  RunDisks(image, loop, finder);
  image.WatchStructure(nullptr, nullptr);
  plan.fileCount = plan.left.Count();
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    PutFile& file = plan.files[i];
    file = PutFile();
    static_cast<LeftFile&>(file) = plan.left[i];
  }
  return !image.HasReadError();
}

uint32_t NamesWithoutDisk(const PutPlan& plan) {
  const bool program = plan.left.AnyProgramFile();
  const bool user = plan.left.AnyUserFile();
  uint32_t names = 0;
  for (int32_t index = 0; index < kFileCount; ++index) {
    if (!(IsUserFile(index) ? user : program)) names |= 1U << static_cast<uint32_t>(index);
  }
  return names;
}

int32_t FindPutFile(const PutPlan& plan, const char* name) {
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    if (std::strcmp(plan.files[i].Name(), name) == 0) return i;
  }
  return -1;
}

bool UsableEdit(const PutFile& file) {
  return file.edited != nullptr && file.editedLength == file.region.length;
}

uint8_t PutByte(const PutFile& file, int32_t offset) {
  return UsableEdit(file) ? file.edited[offset] : file.data[offset];
}

bool CheckPut(D88Image& image, DiskLoop& loop, PutPlan& plan) {
  for (int32_t i = 0; i < plan.fileCount; ++i) CompareEdit(plan.files[i]);
  Parts parts;
  parts.Collect(plan);
  CheckIdentifyingBytes(plan, parts);
  CheckSharedBytes(plan, parts);
  CheckStructure(image, loop, plan, parts);
  plan.bytesChanged = CountChangedBytes(plan, parts);
  plan.refused = false;
  plan.unplacedBytes = false;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    plan.refused = plan.refused || plan.files[i].refusal != Refusal::kNone;
    plan.unplacedBytes = plan.unplacedBytes || plan.files[i].unplaced > 0;
  }
  return !plan.refused && !image.HasReadError();
}

int32_t CollectPutWrites(const PutPlan& plan, PutWrite (&writes)[kMaxPutWrites]) {
  int32_t count = 0;
  if (plan.refused) return 0;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    const PutFile& file = plan.files[i];
    if (!UsableEdit(file) || file.changed == 0) continue;
    int32_t offset = 0;
    for (int32_t k = 0; k < file.run.placeCount && count < kMaxPutWrites; ++k) {
      const SectorPlace& place = file.places[k];
      const uint8_t* data = file.edited + offset;
      if (std::memcmp(data, file.data + offset, static_cast<size_t>(place.length)) != 0) {
        writes[count++] = {place.position, place.length, data};
      }
      offset += place.length;
    }
  }
  return count;
}

void PatchStretch(const PutPlan& plan, int64_t start, uint8_t* bytes, int64_t length) {
  PutWrite writes[kMaxPutWrites];
  const int32_t count = CollectPutWrites(plan, writes);
  const int64_t end = start + length;
  for (int32_t w = 0; w < count; ++w) {
    const PutWrite& write = writes[w];
    const int64_t from = std::max(start, write.position);
    const int64_t to = std::min(end, write.position + write.length);
    if (from < to) {
      std::memcpy(bytes + (from - start), write.data + (from - write.position),
                  static_cast<size_t>(to - from));
    }
  }
}
