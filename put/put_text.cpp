/*
 * Words a finished plan for the reader: the functions take the counts, refusals and positions that
 * PutPlan and PutFile already carry, and change neither. DescribeRefusal picks the sentence by the
 * file's refusal and leaves two cases to helpers: DescribeLength, which asks AddedLineEnd for a
 * hint, and DescribeSharedByte, which needs the whole plan to reach the second file.
 * DescribePutFile ends its line with what DescribeChange says. No state is kept between calls, so
 * the caller's buffer is the only thing written.
 */
#include "put/put_text.h"

#include <string>

#include "core/text_format.h"

namespace {

// What the put does with a file's bytes, in a short part of its line.
using ChangeText = char[96];

std::string Bytes(int64_t count) { return Counted(count, "byte", "bytes"); }

// The null test comes first, so that a file without edited bytes is never called unchanged. After
// it, changed and unplaced are taken as separate counts: 37 and 3 give "changed, 37 bytes, and 3
// more without a place".
void DescribeChange(const PutFile& file, bool fromPatch, ChangeText& line) {
  const int32_t changed = file.changed;
  const int32_t unplaced = file.unplaced;
  if (file.edited == nullptr) {
    FormatInto(line, "%s",
               fromPatch ? "not in the patch: unchanged" : "missing: its sectors stay as they are");
  } else if (changed == 0 && unplaced == 0) {
    FormatInto(line, "%s", "unchanged");
  } else if (unplaced == 0) {
    // The string that Bytes returns lives until the end of this full expression, so its c_str()
    // holds for the whole FormatInto call; a pointer kept past it would dangle.
    FormatInto(line, "changed, %s", Bytes(changed).c_str());
  } else if (changed == 0) {
    FormatInto(line, "changed, but its %s %s no place",
               Counted(unplaced, "changed byte", "changed bytes").c_str(),
               unplaced == 1 ? "has" : "have");
  } else {
    FormatInto(line, "changed, %s, and %d more without a place", Bytes(changed).c_str(), unplaced);
  }
}

const char* FileNameOf(const PutPlan& plan, int32_t file) {
  return file >= 0 && file < plan.fileCount ? plan.files[file].region.name : "?";
}

void DescribeSharedByte(const PutPlan& plan, const PutFile& file, PutLine& line) {
  const RefusedByte& byte = file.refused;
  const PutFile& other = plan.files[byte.other];
  const char* missing = other.edited == nullptr ? ", as it is missing" : "";
  // A file can clash with itself, when two of its offsets lead to one byte of the image; the line
  // then names it once.
  if (&other == &file) {
    FormatInto(
        line,
        "%s bytes %d and %d lie at the same byte of the image (offset %lld), but would hold 0x%02X "
        "and 0x%02X",
        file.region.name, byte.offset, byte.otherOffset, static_cast<long long>(byte.position),
        PutByte(file, byte.offset), PutByte(file, byte.otherOffset));
    return;
  }
  FormatInto(
      line,
      "%s byte %d and %s byte %d lie at the same byte of the image (offset %lld), but would hold "
      "0x%02X and 0x%02X%s",
      file.region.name, byte.offset, FileNameOf(plan, byte.other), byte.otherOffset,
      static_cast<long long>(byte.position), PutByte(file, byte.offset),
      PutByte(other, byte.otherOffset), missing);
}

// How many bytes of a longer file's end are a line end (LF or CR LF) that
// an editor may have added: 0 when the file is not one or two bytes longer,
// or does not end so.
int64_t AddedLineEnd(const PutFile& file) {
  const int64_t extra = file.editedLength - file.region.length;
  // These tests also guard the reads below: with at least one byte extra, end[-1] lies inside the
  // edited bytes, and with two, end[-2] does too.
  if (file.edited == nullptr || extra < 1 || extra > 2) return 0;
  const uint8_t* end = file.edited + file.editedLength;
  if (end[-1] != '\n') return 0;
  // With one byte extra only the LF counts as added, even after a CR, which then lies within the
  // expected length.
  if (extra == 1) return 1;
  return end[-2] == '\r' ? 2 : 0;
}

void DescribeLength(const PutFile& file, PutLine& line) {
  const auto length = static_cast<long long>(file.editedLength);
  // Negative for a short file: 4000 against 4096 gives -96, said as "96 fewer".
  const int64_t difference = file.editedLength - file.region.length;
  const auto by = static_cast<long long>(difference < 0 ? -difference : difference);
  const char* hint = "";
  switch (AddedLineEnd(file)) {
    case 1: hint = " (it ends in a line end, LF, that an editor may have added)"; break;
    case 2: hint = " (it ends in a line end, CR LF, that an editor may have added)"; break;
    default: break;
  }
  FormatInto(line, "%s is %s long, %lld %s than the %d that d88pick cuts%s", file.region.name,
             Bytes(length).c_str(), by, difference < 0 ? "fewer" : "more", file.region.length,
             hint);
}

}  // namespace

// Lines has room for one line per program file and one for all the others together, so count
// cannot run past it. Entries from the returned count on are left as they were.
int32_t DescribeFilesWithoutDisk(uint32_t found, PutLine (&lines)[kProgramFileCount + 1]) {
  int32_t count = 0;
  for (int32_t i = 0; i < kProgramFileCount; ++i) {
    if ((found & (1U << static_cast<uint32_t>(i))) == 0) continue;
    FormatInto(lines[count++],
               "%s is in the folder, but the image has no program disk: it has no place",
               kFileNames[i]);
  }
  std::string names;
  int32_t users = 0;
  for (int32_t i = kProgramFileCount; i < kPutFileCount; ++i) {
    if ((found & (1U << static_cast<uint32_t>(i))) == 0) continue;
    ++users;
    // True when no higher bit is set, which needs the bits from kPutFileCount up to be clear. For
    // M1 and M4 (bits 3 and 6, found 0x48), 0x48 >> 4 is 4 at M1, and 0x48 >> 7 is 0 at M4, so "
    // and " goes before M4.
    const bool last = (found >> static_cast<uint32_t>(i + 1)) == 0;
    if (users > 1) names += last ? " and " : ", ";
    names += kFileNames[i];
  }
  if (users > 0) {
    FormatInto(lines[count++],
               "%s %s in the folder, but the image has no user or scenario disk: %s no place",
               names.c_str(), users == 1 ? "is" : "are", users == 1 ? "it has" : "they have");
  }
  return count;
}

void DescribePutFile(const PutFile& file, bool fromPatch, PutLine& line) {
  const Region& region = file.region;
  char placed[64] = "";
  // Stays empty for a file that lies wholly in the image, so the count shows only where part of it
  // is missing.
  if (file.placed < region.length) {
    FormatInto(placed, ", %d of %d bytes in the image", file.placed, region.length);
  }
  ChangeText change;
  DescribeChange(file, fromPatch, change);
  // A file made by an IPS patch of any tool was checked against nothing.
  const char* unchecked = file.edited != nullptr && file.unchecked ? " (IPS, unchecked)" : "";
  // The name is padded to DEMO's four letters, so that the lines of shorter names align.
  FormatInto(line, "%-4s  disk %d, slot %d C%d H%d R%d, %d sectors%s: %s%s", region.name, file.disk,
             region.t, region.c, region.h, region.r, region.length / kSectorSize, placed, change,
             unchecked);
}

void DescribeRefusal(const PutPlan& plan, const PutFile& file, PutLine& line) {
  const RefusedByte& byte = file.refused;
  const char* name = file.region.name;
  const auto position = static_cast<long long>(byte.position);
  // There is no default: a new Refusal needs its own case here, or line keeps whatever the
  // caller's buffer held.
  switch (file.refusal) {
    case Refusal::kNone: line[0] = '\0'; break;
    case Refusal::kWrongLength: DescribeLength(file, line); break;
    case Refusal::kUserMark:
      FormatInto(
          line,
          "%s byte %d would change the identifying byte of disk %d (image offset %lld) from 0x%02X "
          "('2') to 0x%02X: the disk would no longer be a user or scenario disk",
          name, byte.offset, byte.disk, position, kUserDiskMark, PutByte(file, byte.offset));
      break;
    // Unlike the user mark's case, where the old value is always kUserDiskMark, the old value here
    // is taken from the file's data.
    case Refusal::kIdentifyingByte:
      FormatInto(
          line,
          "%s byte %d would change the identifying byte of disk %d (image offset %lld) from 0x%02X "
          "to 0x%02X, which decides what kind of disk it is",
          name, byte.offset, byte.disk, position, file.data[byte.offset],
          PutByte(file, byte.offset));
      break;
    case Refusal::kSharedBytes: DescribeSharedByte(plan, file, line); break;
    case Refusal::kStructure:
      FormatInto(
          line,
          "%s byte %d (image offset %lld) is also part of a %s that d88pick reads on disk %d: "
          "changing it would change what d88pick finds",
          name, byte.offset, position,
          byte.as == StructureRead::kDiskHeader ? "disk header" : "record header", byte.disk);
      break;
  }
}

void DescribeUnplaced(const PutFile& file, PutLine& line) {
  if (file.unplaced == 0) {
    // Ends the text at once, so that a buffer used again does not show the line before.
    line[0] = '\0';
    return;
  }
  FormatInto(line, "%s: %s without a place: the image holds only %d of its %d bytes",
             file.region.name, Counted(file.unplaced, "changed byte", "changed bytes").c_str(),
             file.placed, file.region.length);
}

void DescribeDifference(int64_t bytes, bool written, PutLine& line) {
  if (written) {
    FormatInto(line, "%s %s", Bytes(bytes).c_str(), bytes == 1 ? "differs" : "differ");
  } else {
    // "Would differ" fits one byte and many, so only the written form chooses its verb by the
    // count.
    FormatInto(line, "%s would differ", Bytes(bytes).c_str());
  }
}
