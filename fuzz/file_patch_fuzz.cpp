// Fuzz target: any bytes as a patch of one file, IPS or BPS, applied to a
// file of the tool's lengths or any other up to 4 KiB. The readers must
// read and write nothing outside the patch, the file and the output (each
// buffer exactly as long as it says, for the sanitizers to see), say where
// and why they refuse, and give what they promise when they apply: a BPS
// target of the target's CRC-32, a file that the writers' own patch of it
// makes again, and then finds already applied.
//
// The input: a byte of flags (bit 0: BPS, else IPS; bit 1: a BPS's source
// CRC-32 set to the file's and its own CRC-32 made right, so that its
// actions are walked rather than refused at the door), 2 bytes of the
// file's length (little-endian, up to 4096), then the patch.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/crc32.h"
#include "patch/patch.h"

namespace {

constexpr size_t kHeadBytes = 3;
constexpr size_t kLongestFile = 4096;
constexpr size_t kCrcBytes = 4;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

bool Append(void* context, const char* bytes, size_t length) {
  auto& to = *static_cast<std::vector<uint8_t>*>(context);
  to.insert(to.end(), bytes, bytes + length);
  return true;
}

void PutCrc(uint8_t* at, uint32_t crc) {
  for (size_t k = 0; k < kCrcBytes; ++k) at[k] = static_cast<uint8_t>(crc >> (8 * k));
}

// The BPS's source CRC-32 made the file's, and its own remade.
void Seal(std::vector<uint8_t>& patch, const std::vector<uint8_t>& file) {
  if (patch.size() < 3 * kCrcBytes) return;
  PutCrc(patch.data() + patch.size() - 3 * kCrcBytes, Crc32(file.data(), file.size()));
  PutCrc(patch.data() + patch.size() - kCrcBytes, Crc32(patch.data(), patch.size() - kCrcBytes));
}

using Apply = FilePatchOutcome (*)(const uint8_t*, size_t, const uint8_t*, int64_t, uint8_t*);

FilePatchOutcome Run(Apply apply, const std::vector<uint8_t>& patch,
                     const std::vector<uint8_t>& file, std::vector<uint8_t>& out) {
  out.assign(file.size(), 0);
  return apply(patch.data(), patch.size(), file.data(), static_cast<int64_t>(file.size()),
               out.data());
}

void CheckRefusal(const FilePatchOutcome& outcome, size_t patchLength, size_t length) {
  const auto fileLength = static_cast<int64_t>(length);
  Check(outcome.at >= 0 && outcome.at <= static_cast<int64_t>(patchLength),
        "a refusal's place inside the patch");
  switch (outcome.fit) {
    case FilePatchFit::kMalformed:
      Check(outcome.why != nullptr && outcome.why[0] != '\0', "a malformed patch says why");
      break;
    case FilePatchFit::kPastTheFile:
      Check(outcome.size > fileLength, "a record past the end");
      break;
    case FilePatchFit::kTargetSize:
    case FilePatchFit::kSourceSize:
      Check(outcome.size != fileLength, "a size not the file's");
      break;
    case FilePatchFit::kSourceMismatch:
      Check(outcome.fileCrc != outcome.sourceCrc, "a mismatch of CRC-32s that differ");
      break;
    case FilePatchFit::kAlreadyApplied:
      Check(outcome.fileCrc == outcome.targetCrc, "applied by the target's CRC-32");
      break;
    case FilePatchFit::kApplies: break;
  }
}

// What the readers make, the writers' own patches make again.
void CheckApplied(bool bps, const std::vector<uint8_t>& file, const std::vector<uint8_t>& out,
                  const FilePatchOutcome& outcome) {
  std::vector<uint8_t> again;
  std::vector<uint8_t> patch;
  const auto length = static_cast<int64_t>(file.size());
  if (!bps) {
    Check(WriteIps(file.data(), out.data(), length, {&patch, Append}), "an IPS is written");
    Check(Run(ApplyIps, patch, file, again).fit == FilePatchFit::kApplies, "the IPS applies");
    Check(again == out, "the IPS makes the same file");
    return;
  }
  Check(Crc32(out.data(), out.size()) == outcome.targetCrc, "a target of its CRC-32");
  Check(WriteBps(file.data(), length, out.data(), length, {&patch, Append}), "a BPS is written");
  const FilePatchOutcome made = Run(ApplyBps, patch, file, again);
  Check(made.fit == FilePatchFit::kApplies ||
            (made.fit == FilePatchFit::kAlreadyApplied && file == out),
        "the BPS applies");
  if (made.fit == FilePatchFit::kApplies) Check(again == out, "the BPS makes the same file");
  Check(Run(ApplyBps, patch, out, again).fit == FilePatchFit::kAlreadyApplied,
        "the BPS is applied to what it makes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeadBytes) return 0;
  const bool bps = (data[0] & 1U) != 0;
  const size_t length = (data[1] | (size_t{data[2]} << 8)) % (kLongestFile + 1);
  std::vector<uint8_t> file(length);
  for (size_t k = 0; k < length; ++k) file[k] = static_cast<uint8_t>(k * 7 + k / 251);
  std::vector<uint8_t> patch(data + kHeadBytes, data + size);
  if (bps && (data[0] & 2U) != 0) Seal(patch, file);

  std::vector<uint8_t> out;
  const FilePatchOutcome outcome = Run(bps ? ApplyBps : ApplyIps, patch, file, out);
  CheckRefusal(outcome, patch.size(), length);
  if (bps && outcome.fit != FilePatchFit::kMalformed) {
    Check(outcome.fileCrc == Crc32(file.data(), file.size()), "the file's own CRC-32");
  }
  if (outcome.fit == FilePatchFit::kApplies) CheckApplied(bps, file, out, outcome);
  return 0;
}
