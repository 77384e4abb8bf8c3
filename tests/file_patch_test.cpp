// Patches of one file in the formats of other tools: the BPS writer, its
// patches applied back by the tests' own reader; and the library's readers
// of IPS and BPS patches from any tool, with a table of what each refuses
// and where. Every buffer is exactly as long as it says, so that the
// sanitizer build sees a read or a write past one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "patch/patch.h"
#include "support/bps_reader.h"
#include "support/ips_reader.h"

namespace {

using bps::Action;
using bps::BitwiseCrc32;
using bps::Step;

// The sink both writers are given: context is the Bytes that the caller paired with it, and each
// call adds its bytes to the end, so the patch builds up in the order it is written. It returns
// true without a condition, as the vector either takes the bytes or throws.
bool AppendTo(void* context, const char* bytes, size_t length) {
  auto& to = *static_cast<Bytes*>(context);
  to.insert(to.end(), bytes, bytes + length);
  return true;
}

// The writer's result is checked with EXPECT, not ASSERT, so after a failed write the caller still
// gets whatever bytes had arrived and goes on with them.
Bytes BpsOf(const Bytes& source, const Bytes& target) {
  Bytes patch;
  EXPECT_TRUE(WriteBps(source.data(), static_cast<int64_t>(source.size()), target.data(),
                       static_cast<int64_t>(target.size()), {&patch, AppendTo}));
  return patch;
}

// Only the length of before is handed over, so after must be at least as long; the callers pass
// two buffers of one length.
Bytes IpsOf(const Bytes& before, const Bytes& after) {
  Bytes patch;
  EXPECT_TRUE(WriteIps(before.data(), after.data(), static_cast<int64_t>(before.size()),
                       {&patch, AppendTo}));
  return patch;
}

// The reader's verdict together with its output buffer. The buffer is meaningful as a patched file
// only when the outcome's fit is kApplies.
struct Applied {
  FilePatchOutcome outcome;
  Bytes out;
};

// The library's reader on copies exactly as long as each buffer.
Applied ApplyWith(FilePatchOutcome (*apply)(const uint8_t*, size_t, const uint8_t*, int64_t,
                                            uint8_t*),
                  const Bytes& patch, const Bytes& file) {
  // A vector grown by inserts, as a patch from AppendTo is, may hold spare capacity behind its
  // last byte, where a read too far would land unnoticed. A fresh copy is allocated for its
  // contents alone.
  const Bytes exactPatch(patch);
  const Bytes exactFile(file);
  Applied applied;
  // The output has the file's length whatever target size the patch claims, so a reader has to
  // refuse another size before it writes. A byte it leaves out stays 0xEE and shows in the
  // comparison, unless 0xEE is what was expected there.
  applied.out.assign(file.size(), 0xEE);
  applied.outcome = apply(exactPatch.data(), exactPatch.size(), exactFile.data(),
                          static_cast<int64_t>(exactFile.size()), applied.out.data());
  return applied;
}

// The step of 7 alone would repeat every 256 bytes; adding k / 251 shifts the pattern, so that
// byte 0 is 0 but byte 256 is 1792 + 1, which is 1 in a byte. The first 16 bytes, 0, 7, 14 and so
// on to 105, all differ, so a copy from the wrong offset cannot pass for the right one.
Bytes Counting(size_t length) {
  Bytes bytes(length);
  for (size_t k = 0; k < length; ++k) bytes[k] = static_cast<uint8_t>(k * 7 + k / 251);
  return bytes;
}

// --- The BPS writer ---

TEST(BpsWriter, LaysOutTheHeadTheActionsAndTheCrcs) {
  struct LayoutCase {
    const char* what;
    Bytes source;
    Bytes target;
    Bytes body;  // what comes between BPS1 and the three CRC-32s
  };
  Bytes long200 = Counting(200);
  Bytes long200After = long200;
  // Only the last byte differs, which leaves 199 equal bytes in one stretch: enough for an action
  // whose number no longer fits in one byte.
  long200After[199] ^= 1;
  // An action's number is (length - 1) << 2 with its kind in the low two bits, and 0x80 marks the
  // last byte of a number. So 0x84 is 4, a SourceRead of 2; 0x81 is a TargetRead of 1; and 0x85 is
  // 5, a TargetRead of 2, followed by its two bytes. Target bytes past the source's end have no
  // source byte at their place and have to come as a TargetRead, as Y and Z do.
  const std::vector<LayoutCase> cases = {
      // sizes 4 and 4, no metadata; SourceRead 1, TargetRead 1 "X", SourceRead 2
      {"a byte changed inside",
       {'A', 'B', 'C', 'D'},
       {'A', 'X', 'C', 'D'},
       {0x84, 0x84, 0x80, 0x80, 0x81, 'X', 0x84}},
      {"nothing changed", {'A', 'B'}, {'A', 'B'}, {0x82, 0x82, 0x80, 0x84}},
      {"no bytes at all", {}, {}, {0x80, 0x80, 0x80}},
      {"a target longer than its source",
       {'A'},
       {'A', 'Y', 'Z'},
       {0x81, 0x83, 0x80, 0x80, 0x85, 'Y', 'Z'}},
      {"a target shorter than its source", {'A', 'B', 'C'}, {'A'}, {0x83, 0x81, 0x80, 0x80}},
      // 200 is 0x48 + (0x00 + 1) x 128; SourceRead 199 is 198 << 2 = 792 =
      // 0x18 + (0x05 + 1) x 128
      {"sizes and a length of two bytes each",
       long200,
       long200After,
       {0x48, 0x80, 0x48, 0x80, 0x80, 0x18, 0x85, 0x81, long200After[199]}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes expected = {'B', 'P', 'S', '1'};
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    // The whole patch is compared, so this pins the writer's choice of actions too: another patch
    // that makes the same target would fail here. The CRC-32s come from the tests' own routine and
    // not from the library.
    EXPECT_EQ(BpsOf(c.source, c.target),
              bps::Sealed(expected, BitwiseCrc32(c.source), BitwiseCrc32(c.target)));
  }
}

// Random edits of files of d88pick's lengths and far longer, each patch
// applied by the tests' reader and the library's: the edited file, which
// the patch then finds already applied; a wrong source is refused by its
// CRC-32 by both.
TEST(BpsWriter, AppliedBackGivesTheTargetAndAWrongSourceIsRefused) {
  // Being negative, it also makes the loop of random edits run zero times, so the target stays the
  // source with each byte inverted.
  constexpr int kEveryByte = -1;
  // The seed is fixed and the values are reduced with % instead of a distribution, whose results
  // may differ between standard libraries, so a failure comes back with the same edits.
  std::mt19937 random(35);
  for (const size_t length : {size_t{1}, size_t{1792}, size_t{2048}, size_t{4096}, size_t{70000}}) {
    for (const int edits : {1, 3, 40, kEveryByte}) {
      SCOPED_TRACE(std::to_string(length) + " bytes, " + std::to_string(edits) + " edits");
      const Bytes source = Counting(length);
      Bytes target = source;
      if (edits == kEveryByte) {
        // XOR with 0xFF changes each byte, so no place is left where source and target agree and a
        // SourceRead could serve.
        for (uint8_t& byte : target) byte ^= 0xFF;
      }
      // An edit covers 1 to 300 bytes and is clipped at the end of the file. Edits may overlap,
      // and a random byte may equal the one it replaces.
      for (int e = 0; e < edits; ++e) {
        const size_t at = random() % length;
        const size_t stretch = 1 + random() % 300;
        for (size_t k = at; k < at + stretch && k < length; ++k) {
          target[k] = static_cast<uint8_t>(random());
        }
      }
      const Bytes patch = BpsOf(source, target);
      const bps::BpsApplied theirs = bps::ApplyBps(patch, source);
      // The tests' reader goes first and ends the test if it refuses, since a patch it cannot
      // apply says little about the library's reader.
      ASSERT_TRUE(theirs.ok) << theirs.refusal;
      EXPECT_TRUE(theirs.target == target);

      const Applied ours = ApplyWith(ApplyBps, patch, source);
      EXPECT_EQ(ours.outcome.fit, FilePatchFit::kApplies) << ours.outcome.why;
      EXPECT_TRUE(ours.out == target);
      // This and the call on source above can only both hold when target differs from source;
      // otherwise they would be one and the same call with two expected outcomes. Keep that in
      // mind when changing the seed or the lengths.
      EXPECT_EQ(ApplyWith(ApplyBps, patch, target).outcome.fit, FilePatchFit::kAlreadyApplied);

      Bytes wrong = source;
      // One bit is flipped and the length kept, so the refusal has to come from the CRC-32 and not
      // from the size.
      wrong[length / 2] ^= 0x01;
      // With one byte the flipped source can happen to be the target: source 0 becomes 1, and the
      // edit may have made 1 as well. That file is already patched, not wrong.
      if (wrong == target) continue;
      EXPECT_EQ(bps::ApplyBps(patch, wrong).refusal, "source CRC-32");
      const Applied refused = ApplyWith(ApplyBps, patch, wrong);
      EXPECT_EQ(refused.outcome.fit, FilePatchFit::kSourceMismatch);
      EXPECT_EQ(refused.outcome.fileCrc, BitwiseCrc32(wrong));
      EXPECT_EQ(refused.outcome.sourceCrc, BitwiseCrc32(source));
      EXPECT_EQ(refused.outcome.targetCrc, BitwiseCrc32(target));
    }
  }
}

// --- Reading BPS patches of any tool ---

struct FitCase {
  // Shown as the trace of a failure, to tell which row of the table it belongs to.
  const char* what;
  Bytes patch;
  FilePatchFit fit;
  int64_t at;       // kMalformed, kPastTheFile, IPS's kTargetSize: where in the patch
  std::string why;  // kMalformed: what
  // For the size outcomes this is the length the patch asks for. For kPastTheFile it is where the
  // record would end: two bytes at 15 give 17.
  int64_t size;     // kSourceSize, kTargetSize, kPastTheFile
  Bytes out;        // kApplies: the file patched (the file itself when empty)
  // Only the BPS test looks at this; the IPS test applies each of its patches to the file itself.
  bool onTarget;    // applied to the target in place of the file
};

// These four builders fill the fields that an outcome does not use with zero or an empty value,
// which ExpectFit then requires of the reader as well.
FitCase Applies(const char* what, const Bytes& patch, const Bytes& out = {}) {
  return {what, patch, FilePatchFit::kApplies, 0, "", 0, out, false};
}
FitCase AlreadyApplied(const char* what, const Bytes& patch) {
  return {what, patch, FilePatchFit::kAlreadyApplied, 0, "", 0, {}, true};
}
// The position stays 0 for the BPS cases, where a wrong size is reported without a place; the IPS
// cases pass one.
FitCase Sized(const char* what, const Bytes& patch, FilePatchFit fit, int64_t size,
              int64_t at = 0) {
  return {what, patch, fit, at, "", size, {}, false};
}
FitCase Malformed(const char* what, const Bytes& patch, int64_t at, const std::string& why) {
  return {what, patch, FilePatchFit::kMalformed, at, why, 0, {}, false};
}

// Compares each of the four fields for each fit, so a reader that leaves a stray position or
// reason in an outcome fails too. The output is compared only for kApplies; what a refused patch
// leaves in the buffer is not tested.
void ExpectFit(const FitCase& c, const Applied& applied, const Bytes& file) {
  EXPECT_EQ(applied.outcome.fit, c.fit);
  EXPECT_EQ(applied.outcome.why, c.why);
  EXPECT_EQ(applied.outcome.at, c.at);
  EXPECT_EQ(applied.outcome.size, c.size);
  if (c.fit == FilePatchFit::kApplies) {
    EXPECT_TRUE(applied.out == (c.out.empty() ? file : c.out));
  }
}

TEST(BpsReader, AppliesEachActionAndRefusesWithWhereAndWhy) {
  const Bytes file = Counting(16);
  const uint32_t fileCrc = BitwiseCrc32(file);
  // Every action: 4 of the source, 2 of the patch, 3 of the source from 10,
  // 2 from 1 (12 back from 13), 5 of the target made from 4.
  const Bytes mixed = {file[0],  file[1], file[2], file[3], 0xAA, 0xBB,     file[10], file[11],
                       file[12], file[1], file[2], 0xAA,    0xBB, file[10], file[11], file[12]};
  // Copies from the source and from the target each keep a position of their own. The source's
  // goes to 10, is at 13 after three bytes, and goes back 12 to 1; the target's is still at 0, so
  // Step(4) lands on 4. By then 4 + 2 + 3 + 2 = 11 bytes are made, and the last 5 fill the 16.
  const Bytes actions =
      bps::Concat({Action(0, 4), Action(1, 2, {0xAA, 0xBB}), Action(2, 3, Step(10)),
                   Action(2, 2, Step(-12)), Action(3, 5, Step(4))});
  // The target of the overlapping copy: one byte is written, then 15 are copied from offset 0
  // while only that byte exists. Each byte copied is the one made just before it, so the copy has
  // to run forward byte by byte; a block copy would pick up bytes not yet made.
  const Bytes repeated(16, 0x7E);
  Bytes lastChanged = file;
  lastChanged[15] = 0xAA;
  // Both sizes are free, so that a case can claim a wrong one, while the source's CRC-32 is fixed
  // to that of file.
  const auto Made = [&](uint64_t sourceSize, uint64_t targetSize, const Bytes& acts,
                        const Bytes& target, const std::string& metadata = "") {
    return bps::Patch(sourceSize, targetSize, metadata, acts, fileCrc, BitwiseCrc32(target));
  };
  const Bytes good = Made(16, 16, actions, mixed);
  Bytes corrupted = good;
  corrupted[8] ^= 1;
  // For bodies broken before their actions. Sealing them gives a correct CRC-32 of the patch
  // itself, so the reader gets past that check to the flaw meant. With fileCrc + 1 as the
  // target's, the file cannot pass for the target.
  const auto Raw = [&](const Bytes& body) { return bps::Sealed(body, fileCrc, fileCrc + 1); };
  // The positions expected below are where the faulty item begins: 4 for the first size, 7 for the
  // metadata or the first action, 8 for what follows an action of one byte. A wrong target CRC-32
  // is reported at its own place, 7 + 1 for the action + 4 for the source's CRC-32 = 12. The
  // shortest patch allowed past the length check holds BPS1 and three CRC-32s, 16 bytes; 4 + 11
  // falls one short.
  const Bytes bps1 = {'B', 'P', 'S', '1'};
  // The actions start at 7: BPS1, then 16, 16 and 0 in a byte each. Where
  // the actions are wrong, the target's CRC-32 is mixed's, so that the file
  // is neither source nor target by its CRC-32 alone.
  const std::vector<FitCase> cases = {
      Applies("all four actions", good, mixed),
      Applies("a copy of the target that overlaps what it makes",
              Made(16, 16, bps::Concat({Action(1, 1, {0x7E}), Action(3, 15, Step(0))}), repeated),
              repeated),
      Applies("metadata passed over",
              Made(16, 16, bps::Concat({Action(0, 15), Action(1, 1, {0xAA})}), lastChanged,
                   "<name>M3</name>"),
              lastChanged),
      AlreadyApplied("the target already", good),
      AlreadyApplied("the target already, the source's length another",
                     Made(15, 16, actions, mixed)),
      Sized("a target of another length", Made(16, 17, actions, mixed), FilePatchFit::kTargetSize,
            17),
      Sized("a source of another length", Made(15, 16, actions, mixed), FilePatchFit::kSourceSize,
            15),
      Malformed("no BPS1", bps::Sealed({'B', 'P', 'S', '2', 0x90, 0x90, 0x80}, 0, 0), 0,
                "no BPS1 at its start"),
      Malformed("too short for its CRC-32s", bps::Concat({bps1, Bytes(11, 0)}), 4,
                "too short to end in its CRC-32s"),
      Malformed("its own CRC-32 wrong", corrupted, static_cast<int64_t>(corrupted.size()) - 4,
                "its CRC-32 is not that of its bytes"),
      Malformed("a size cut off", Raw(bps::Concat({bps1, {0x00, 0x00}})), 4,
                "a number runs into the CRC-32s at the end"),
      Malformed("a size of ten bytes", Raw(bps::Concat({bps1, Bytes(9, 0x00), {0x80}})), 4,
                "a number longer than any length"),
      Malformed("metadata past the end", Raw(bps::Concat({bps1, {0x90, 0x90, 0xE4}})), 7,
                "its metadata runs into the CRC-32s"),
      Malformed("a read past the target's end", Made(16, 16, Action(0, 17), mixed), 7,
                "an action writes past the target's end"),
      Malformed("a read of the patch into its CRC-32s",
                Made(16, 16, Action(1, 16, {1, 2, 3}), mixed), 7,
                "an action's bytes run into the CRC-32s"),
      Malformed("a copy of the source from before its start",
                Made(16, 16, Action(2, 1, Step(-1)), mixed), 7, "a copy from before the start"),
      Malformed("a copy of the source past its end", Made(16, 16, Action(2, 2, Step(15)), mixed), 7,
                "a copy from past the end"),
      Malformed("a copy of the target before any is made",
                Made(16, 16, Action(3, 1, Step(0)), mixed), 7, "a copy from past the end"),
      Malformed("a copy of the target ahead of what is made",
                Made(16, 16, bps::Concat({Action(0, 4), Action(3, 1, Step(4))}), mixed), 8,
                "a copy from past the end"),
      Malformed("an action cut off", Made(16, 16, {0x00}, mixed), 7,
                "a number runs into the CRC-32s at the end"),
      Malformed("actions that end short", Made(16, 16, Action(0, 15), mixed), 8,
                "the actions end before the target's end"),
      Malformed("a target made of another CRC-32", Made(16, 16, Action(0, 16), mixed), 12,
                "the target made is not of the target's CRC-32"),
  };

  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One patch, with a source size of 15, appears twice in the table: on file it gives
    // kSourceSize, on mixed kAlreadyApplied. The reader thus has to recognise the target before it
    // objects to the source's length.
    const Bytes& at = c.onTarget ? mixed : file;
    const Applied applied = ApplyWith(ApplyBps, c.patch, at);
    ExpectFit(c, applied, at);
    // The tests' reader agrees on what applies.
    if (c.fit == FilePatchFit::kApplies) {
      const bps::BpsApplied theirs = bps::ApplyBps(c.patch, file);
      EXPECT_TRUE(theirs.ok) << theirs.refusal;
      EXPECT_TRUE(theirs.target == applied.out);
    }
    // A malformed patch may be too short to hold any CRC-32s, so they are checked only for the
    // other outcomes. Each of those cases is built by Made, which is why the source's is fileCrc.
    if (c.fit != FilePatchFit::kMalformed) {
      EXPECT_EQ(applied.outcome.fileCrc, BitwiseCrc32(at));
      EXPECT_EQ(applied.outcome.sourceCrc, fileCrc);
    }
  }
  // Byte 3 of file is 21, so this changes it but keeps the length: both sizes fit, and the CRC-32s
  // alone show that it is neither source nor target.
  Bytes other = file;
  other[3] = 0;
  const Applied mismatch = ApplyWith(ApplyBps, good, other);
  EXPECT_EQ(mismatch.outcome.fit, FilePatchFit::kSourceMismatch);
  EXPECT_EQ(mismatch.outcome.fileCrc, BitwiseCrc32(other));
  EXPECT_EQ(mismatch.outcome.sourceCrc, fileCrc);
  EXPECT_EQ(mismatch.outcome.targetCrc, BitwiseCrc32(mixed));
}

// --- Reading IPS patches of any tool ---

Bytes Ips(const Bytes& records, const Bytes& after = {}) {
  // A record is an offset of three bytes and a length of two, high byte first, then its bytes; a
  // length of 0 means a run, with a count of two bytes and the value. PATCH takes 5 bytes, so the
  // first record is at 5, and without records whatever follows EOF is at 8.
  return bps::Concat({{'P', 'A', 'T', 'C', 'H'}, records, {'E', 'O', 'F'}, after});
}

TEST(IpsReader, AppliesRecordsAndRefusesWithWhereAndWhy) {
  const Bytes file = Counting(16);
  // The file with single bytes replaced. The positions are not checked, so they have to be below
  // 16.
  const auto With = [&file](std::vector<std::pair<size_t, uint8_t>> bytes) {
    Bytes out = file;
    for (const auto& [at, value] : bytes) out[at] = value;
    return out;
  };
  // Ips always adds EOF, so patches that break off earlier are put together from this instead.
  // With one whole record of 6 bytes the missing EOF is reported at 5 + 6 = 11; a record cut short
  // is reported at its start, 5.
  const Bytes patchOnly = {'P', 'A', 'T', 'C', 'H'};
  // After EOF only three bytes make sense, a length to cut the file at: 16 changes nothing and
  // applies, 15 is refused as another size, and one or four bytes are malformed. The largest
  // offset, 0xFFFFFF with one byte, ends at 0x1000000, which takes more than the three bytes of an
  // offset to hold.
  const std::vector<FitCase> cases = {
      Applies("a record", Ips({0, 0, 2, 0, 2, 0xAA, 0xBB}), With({{2, 0xAA}, {3, 0xBB}})),
      Applies("a run record", Ips({0, 0, 4, 0, 0, 0, 3, 0x7E}),
              With({{4, 0x7E}, {5, 0x7E}, {6, 0x7E}})),
      Applies("records that overlap: the later wins",
              Ips({0, 0, 2, 0, 2, 0xAA, 0xBB, 0, 0, 3, 0, 1, 0xCC}), With({{2, 0xAA}, {3, 0xCC}})),
      Applies("no record", Ips({})),
      Applies("a record at the last byte", Ips({0, 0, 15, 0, 1, 0xAA}), With({{15, 0xAA}})),
      Applies("cut at the file's own length", Ips({}, {0, 0, 16})),
      Sized("cut at another length", Ips({}, {0, 0, 15}), FilePatchFit::kTargetSize, 15, 8),
      Malformed("no PATCH", {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, 0, "no PATCH at its start"),
      Malformed("nothing", {}, 0, "no PATCH at its start"),
      Malformed("no EOF", bps::Concat({patchOnly, {0, 0, 2, 0, 1, 0xAA}}), 11, "no EOF at its end"),
      Malformed("a record's head cut off", bps::Concat({patchOnly, {0, 0, 2, 0}}), 5,
                "a record's head is cut off"),
      Malformed("a record's bytes cut off", bps::Concat({patchOnly, {0, 0, 2, 0, 4, 0xAA, 0xBB}}),
                5, "a record's bytes are cut off"),
      Malformed("a run record cut off", bps::Concat({patchOnly, {0, 0, 2, 0, 0, 0, 3}}), 5,
                "a run record is cut off"),
      Malformed("a run record of no bytes", Ips({0, 0, 2, 0, 0, 0, 0, 0x7E}), 5,
                "a run record of no bytes"),
      Sized("a record past the file's end", Ips({0, 0, 15, 0, 2, 0xAA, 0xBB}),
            FilePatchFit::kPastTheFile, 17, 5),
      Sized("a run record past the file's end", Ips({0, 0, 14, 0, 0, 0, 3, 0x7E}),
            FilePatchFit::kPastTheFile, 17, 5),
      Sized("a record far past the file", Ips({0xFF, 0xFF, 0xFF, 0, 1, 0xAA}),
            FilePatchFit::kPastTheFile, 0x1000000, 5),
      Malformed("a byte after EOF", Ips({}, {0}), 8,
                "bytes after EOF that are no length to cut at"),
      Malformed("four bytes after EOF", Ips({}, {0, 0, 0, 16}), 8,
                "bytes after EOF that are no length to cut at"),
  };

  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFit(c, ApplyWith(ApplyIps, c.patch, file), file);
  }
}

// The IPS writer's patches, applied by the library's reader and the tests'.
TEST(IpsReader, AppliesWhatTheWriterWrites) {
  std::mt19937 random(33);
  // 0x454F46 is the offset whose three bytes spell EOF in ASCII. The last length reaches 16 bytes
  // beyond its start, so that a change can lie there with more of the file after it.
  for (const size_t length : {size_t{1}, size_t{1792}, size_t{4096}, size_t{0x454F46 + 0x10}}) {
    SCOPED_TRACE(length);
    const Bytes before = Counting(length);
    Bytes after = before;
    // Two hits on one byte cancel out. With a length of 1 all twenty hit the same byte and leave
    // it as it was, so the change to the last byte below is what guarantees a difference.
    for (int e = 0; e < 20; ++e) after[random() % length] ^= 0x5A;
    after[length - 1] ^= 0x01;
    // A record that started here would have an offset reading as the end marker, and a reader
    // could stop there and lose the rest. The bit flipped is not in 0x5A, so the byte differs
    // whatever the random edits did to it.
    if (length > 0x454F46) after[0x454F46] ^= 0x01;
    const Bytes patch = IpsOf(before, after);
    const Applied ours = ApplyWith(ApplyIps, patch, before);
    EXPECT_EQ(ours.outcome.fit, FilePatchFit::kApplies) << ours.outcome.why;
    EXPECT_TRUE(ours.out == after);
    const auto theirs = ips::ApplyIps(patch, before);
    // Has to be an ASSERT, since the result is dereferenced right after it.
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->file == after);
  }
}

}  // namespace
