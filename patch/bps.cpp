// BPS patches: written for one file as SourceRead and TargetRead actions,
// and those of any tool, with all four actions, applied to a file.
#include <cstring>

#include "core/crc32.h"
#include "image/d88_layout.h"
#include "patch/patch.h"

namespace {

constexpr char kBpsMark[] = "BPS1";
constexpr size_t kMarkBytes = 4;
// The end: the CRC-32s of the source, the target and the patch.
constexpr size_t kCrcBytes = 4;
constexpr size_t kFooterBytes = 3 * kCrcBytes;
// A number of more bytes than this would go past 64 bits.
constexpr int kLongestNumber = 9;

// An action's low 2 bits; the rest of its number is its length less one.
enum BpsAction : uint64_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };
constexpr int kActionBits = 2;

// --- Writing ---

class BpsWriter {
 public:
  explicit BpsWriter(const PatchSink& sink) : sink_(sink) {}

  void Put(const uint8_t* bytes, size_t length) {
    ok_ = ok_ && sink_.write(sink_.context, reinterpret_cast<const char*>(bytes), length);
    crc_ = Crc32(bytes, length, crc_);
  }
  // 7 bits a byte, low first; each byte but the last stands for one more.
  void Number(uint64_t value) {
    uint8_t bytes[kLongestNumber + 1];
    size_t count = 0;
    while (true) {
      const auto low = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
      if (value == 0) {
        bytes[count++] = static_cast<uint8_t>(0x80 | low);
        break;
      }
      bytes[count++] = low;
      --value;
    }
    Put(bytes, count);
  }
  void Crc(uint32_t crc) {
    uint8_t bytes[kCrcBytes];
    PutLE32(bytes, crc);
    Put(bytes, sizeof bytes);
  }
  // The CRC-32 of everything put so far.
  uint32_t crc() const { return crc_; }
  bool ok() const { return ok_; }

 private:
  const PatchSink& sink_;
  uint32_t crc_ = 0;
  bool ok_ = true;
};

// --- Reading ---

uint32_t LittleEndian32(const uint8_t* bytes) { return static_cast<uint32_t>(ReadLE32(bytes)); }

// The patch's bytes from at up to its footer, read a number or a stretch
// at a time; the first failure says why.
struct BpsCursor {
  const uint8_t* patch;
  size_t end;
  size_t at;
  size_t start = 0;  // where the last number began
  const char* why = "";

  bool Number(uint64_t& value) {
    start = at;
    value = 0;
    uint64_t shift = 1;
    for (int k = 0; k < kLongestNumber; ++k) {
      if (at >= end) return Fail("a number runs into the CRC-32s at the end");
      const uint8_t byte = patch[at++];
      value += (byte & 0x7FU) * shift;
      if ((byte & 0x80U) != 0) return true;
      shift <<= 7;
      value += shift;
    }
    return Fail("a number longer than any length");
  }
  bool Fail(const char* what) {
    why = what;
    return false;
  }
};

// Where a copy reads from: relative (never past limit) moved by the signed
// step of its number (the low bit the sign, the rest the distance), which
// must leave room for count bytes before limit. False when it does not.
bool MoveCopy(BpsCursor& in, uint64_t& relative, uint64_t count, uint64_t limit) {
  uint64_t step = 0;
  if (!in.Number(step)) return false;
  const uint64_t distance = step >> 1;
  if ((step & 1U) != 0) {
    if (distance > relative) return in.Fail("a copy from before the start");
    relative -= distance;
  } else {
    if (distance > limit - relative) return in.Fail("a copy from past the end");
    relative += distance;
  }
  return count <= limit - relative || in.Fail("a copy from past the end");
}

// The actions from in.at to the footer, making length bytes of out from
// file and the patch. False, with in.why, at the first that goes outside.
bool RunActions(BpsCursor& in, const uint8_t* file, uint64_t length, uint8_t* out, size_t& action) {
  uint64_t made = 0;
  uint64_t sourceAt = 0;
  uint64_t targetAt = 0;
  while (in.at < in.end) {
    action = in.at;
    uint64_t word = 0;
    if (!in.Number(word)) return false;
    const uint64_t count = (word >> kActionBits) + 1;
    if (count > length - made) return in.Fail("an action writes past the target's end");
    switch (word & 3U) {
      case kSourceRead:  // the source is as long as the target
        std::memcpy(out + made, file + made, static_cast<size_t>(count));
        break;
      case kTargetRead:
        if (count > in.end - in.at) return in.Fail("an action's bytes run into the CRC-32s");
        std::memcpy(out + made, in.patch + in.at, static_cast<size_t>(count));
        in.at += static_cast<size_t>(count);
        break;
      case kSourceCopy:
        if (!MoveCopy(in, sourceAt, count, length)) return false;
        std::memcpy(out + made, file + sourceAt, static_cast<size_t>(count));
        sourceAt += count;
        break;
      default:  // kTargetCopy: from the target made so far, byte by byte,
                // so that a copy may overlap what it makes
        if (!MoveCopy(in, targetAt, 1, made)) return false;
        for (uint64_t k = 0; k < count; ++k) out[made + k] = out[targetAt + k];
        targetAt += count;
        break;
    }
    made += count;
  }
  action = in.end;
  return made == length || in.Fail("the actions end before the target's end");
}

}  // namespace

bool WriteBps(const uint8_t* source, int64_t sourceLength, const uint8_t* target,
              int64_t targetLength, const PatchSink& sink) {
  if (sourceLength < 0 || targetLength < 0) return false;
  BpsWriter out(sink);
  out.Put(reinterpret_cast<const uint8_t*>(kBpsMark), kMarkBytes);
  out.Number(static_cast<uint64_t>(sourceLength));
  out.Number(static_cast<uint64_t>(targetLength));
  out.Number(0);  // no metadata
  int64_t k = 0;
  while (k < targetLength) {
    const auto same = [&](int64_t at) { return at < sourceLength && source[at] == target[at]; };
    const bool read = same(k);
    int64_t end = k + 1;
    while (end < targetLength && same(end) == read) ++end;
    out.Number((static_cast<uint64_t>(end - k - 1) << kActionBits) |
               (read ? kSourceRead : kTargetRead));
    if (!read) out.Put(target + k, static_cast<size_t>(end - k));
    k = end;
  }
  out.Crc(Crc32(source, static_cast<size_t>(sourceLength)));
  out.Crc(Crc32(target, static_cast<size_t>(targetLength)));
  out.Crc(out.crc());
  return out.ok();
}

FilePatchOutcome ApplyBps(const uint8_t* patch, size_t patchLength, const uint8_t* file,
                          int64_t length, uint8_t* out) {
  if (patchLength < kMarkBytes || std::memcmp(patch, kBpsMark, kMarkBytes) != 0) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, 0, "no BPS1 at its start");
  }
  if (patchLength < kMarkBytes + kFooterBytes) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, kMarkBytes,
                                     "too short to end in its CRC-32s");
  }
  const size_t footer = patchLength - kFooterBytes;
  if (Crc32(patch, patchLength - kCrcBytes) != LittleEndian32(patch + patchLength - kCrcBytes)) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, patchLength - kCrcBytes,
                                     "its CRC-32 is not that of its bytes");
  }
  BpsCursor in{patch, footer, kMarkBytes};
  uint64_t sourceSize = 0;
  uint64_t targetSize = 0;
  uint64_t metadataSize = 0;
  if (!in.Number(sourceSize) || !in.Number(targetSize) || !in.Number(metadataSize)) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, in.start, in.why);
  }
  if (metadataSize > footer - in.at) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, in.at,
                                     "its metadata runs into the CRC-32s");
  }
  in.at += static_cast<size_t>(metadataSize);

  FilePatchOutcome outcome;
  outcome.fileCrc = Crc32(file, static_cast<size_t>(length));
  outcome.sourceCrc = LittleEndian32(patch + footer);
  outcome.targetCrc = LittleEndian32(patch + footer + kCrcBytes);
  const auto size = static_cast<uint64_t>(length);
  if (targetSize != size) {
    outcome.fit = FilePatchFit::kTargetSize;
    outcome.size = static_cast<int64_t>(targetSize);
    return outcome;
  }
  if (outcome.fileCrc == outcome.targetCrc) {
    outcome.fit = FilePatchFit::kAlreadyApplied;
    return outcome;
  }
  if (sourceSize != size) {
    outcome.fit = FilePatchFit::kSourceSize;
    outcome.size = static_cast<int64_t>(sourceSize);
    return outcome;
  }
  if (outcome.fileCrc != outcome.sourceCrc) {
    outcome.fit = FilePatchFit::kSourceMismatch;
    return outcome;
  }
  size_t action = 0;
  if (!RunActions(in, file, size, out, action)) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, action, in.why);
  }
  if (Crc32(out, static_cast<size_t>(length)) != outcome.targetCrc) {
    return FilePatchOutcome::Refused(FilePatchFit::kMalformed, footer + kCrcBytes,
                                     "the target made is not of the target's CRC-32");
  }
  return outcome;
}
