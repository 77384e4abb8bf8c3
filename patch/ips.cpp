// IPS patches, for the tools that take one file's patch in that format.
#include <cstring>

#include "patch/patch.h"

namespace {

constexpr char kIpsStart[] = "PATCH";
constexpr char kIpsEnd[] = "EOF";
// A record's length field is 2 bytes: a longer stretch takes several.
constexpr int64_t kLongestIpsRecord = 0xFFFF;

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
