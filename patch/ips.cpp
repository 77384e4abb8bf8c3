// IPS patches, for the tools that take one file's patch in that format, and
// those of any tool applied to a file.
#include <cstring>

#include "patch/patch.h"

namespace {

constexpr char kIpsStart[] = "PATCH";
constexpr char kIpsEnd[] = "EOF";
// A record's length field is 2 bytes: a longer stretch takes several.
constexpr int64_t kLongestIpsRecord = 0xFFFF;
constexpr size_t kOffsetBytes = 3;
constexpr size_t kLengthBytes = 2;
// A run record: a length of 0, then a count of 2 bytes and the byte to repeat.
constexpr size_t kRunBytes = 3;

bool PutRecord(const PatchSink& sink, int64_t offset, const uint8_t* bytes, int64_t length) {
  const char head[5] = {static_cast<char>((offset >> 16) & 0xFF),
                        static_cast<char>((offset >> 8) & 0xFF), static_cast<char>(offset & 0xFF),
                        static_cast<char>((length >> 8) & 0xFF), static_cast<char>(length & 0xFF)};
  return sink.write(sink.context, head, sizeof head) &&
         sink.write(sink.context, reinterpret_cast<const char*>(bytes),
                    static_cast<size_t>(length));
}

// The records of one stretch of changed bytes, start to end.
bool PutStretch(const PatchSink& sink, const uint8_t* after, int64_t start, int64_t end) {
  while (start < end) {
    // An offset whose 3 bytes spell EOF would end the patch there: the
    // record takes in the byte before it, as it stands in after.
    if (start == kIpsEndMarkOffset) --start;
    const int64_t length = end - start < kLongestIpsRecord ? end - start : kLongestIpsRecord;
    if (!PutRecord(sink, start, after + start, length)) return false;
    start += length;
  }
  return true;
}

}  // namespace

bool WriteIps(const uint8_t* before, const uint8_t* after, int64_t length, const PatchSink& sink) {
  if (length < 0 || length > kIpsReach) return false;
  if (!sink.write(sink.context, kIpsStart, std::strlen(kIpsStart))) return false;
  int64_t k = 0;
  while (k < length) {
    if (before[k] == after[k]) {
      ++k;
      continue;
    }
    const int64_t start = k;
    while (k < length && before[k] != after[k]) ++k;
    if (!PutStretch(sink, after, start, k)) return false;
  }
  return sink.write(sink.context, kIpsEnd, std::strlen(kIpsEnd));
}

namespace {

int64_t BigEndian(const uint8_t* bytes, size_t count) {
  int64_t value = 0;
  for (size_t k = 0; k < count; ++k) value = (value << 8) | bytes[k];
  return value;
}

// One record at patch[at], its head known to be there: checked, then
// written into out; at moves past it.
FilePatchOutcome ApplyRecord(const uint8_t* patch, size_t patchLength, size_t& at, int64_t length,
                             uint8_t* out) {
  const size_t record = at;
  const int64_t offset = BigEndian(patch + at, kOffsetBytes);
  int64_t count = BigEndian(patch + at + kOffsetBytes, kLengthBytes);
  at += kOffsetBytes + kLengthBytes;
  const bool run = count == 0;
  if (run) {
    if (patchLength - at < kRunBytes)
      return FilePatchOutcome::Refused(FilePatchFit::kMalformed, record, "a run record is cut off");
    count = BigEndian(patch + at, kLengthBytes);
    if (count == 0)
      return FilePatchOutcome::Refused(FilePatchFit::kMalformed, record,
                                       "a run record of no bytes");
  } else if (patchLength - at < static_cast<size_t>(count)) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, record,
                                     "a record's bytes are cut off");
  }
  if (offset > length || count > length - offset) {
    FilePatchOutcome outcome = FilePatchOutcome::Refused(FilePatchFit::kPastTheFile, record);
    outcome.size = offset + count;
    return outcome;
  }
  if (run) {
    std::memset(out + offset, patch[at + kLengthBytes], static_cast<size_t>(count));
    at += kRunBytes;
  } else {
    std::memcpy(out + offset, patch + at, static_cast<size_t>(count));
    at += static_cast<size_t>(count);
  }
  return FilePatchOutcome();
}

}  // namespace

FilePatchOutcome ApplyIps(const uint8_t* patch, size_t patchLength, const uint8_t* file,
                          int64_t length, uint8_t* out) {
  const size_t start = std::strlen(kIpsStart);
  if (patchLength < start || std::memcmp(patch, kIpsStart, start) != 0) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, 0, "no PATCH at its start");
  }
  if (length > 0) std::memcpy(out, file, static_cast<size_t>(length));
  size_t at = start;
  while (true) {
    if (patchLength - at < kOffsetBytes)
      return FilePatchOutcome::Refused(FilePatchFit::kMalformed, at, "no EOF at its end");
    if (BigEndian(patch + at, kOffsetBytes) == kIpsEndMarkOffset) break;
    if (patchLength - at < kOffsetBytes + kLengthBytes) {
      return FilePatchOutcome::Refused(FilePatchFit::kMalformed, at, "a record's head is cut off");
    }
    const FilePatchOutcome record = ApplyRecord(patch, patchLength, at, length, out);
    if (record.fit != FilePatchFit::kApplies) return record;
  }
  at += kOffsetBytes;
  if (at == patchLength) return FilePatchOutcome();
  // The one thing that may follow the end mark: the length to cut the file
  // at, which for a file of fixed length can only be its own.
  if (patchLength - at != kOffsetBytes) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, at,
                                     "bytes after EOF that are no length to cut at");
  }
  const int64_t cut = BigEndian(patch + at, kOffsetBytes);
  if (cut == length) return FilePatchOutcome();
  FilePatchOutcome outcome = FilePatchOutcome::Refused(FilePatchFit::kTargetSize, at);
  outcome.size = cut;
  return outcome;
}
