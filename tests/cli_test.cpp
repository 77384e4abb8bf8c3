// d88pick end to end: each case builds an image, runs the built command in a
// scratch folder, and compares the exact stdout and stderr bytes, the exit
// status and every file left behind.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/command_row.h"
#include "support/expected_files.h"
#include "support/expected_text.h"
#include "support/run_command.h"
#include "support/run_on_terminal.h"
#include "support/sanitizer.h"
#include "support/scratch_locale.h"
#include "support/sparse_images.h"

namespace fs = std::filesystem;

namespace {

// The same disk with other data, to tell two disks of one kind apart.
Disk Salted(Disk disk, uint8_t salt) {
  for (auto& [slot, records] : disk.tracks) {
    for (SectorRecord& record : records) {
      for (size_t i = 1; i < record.data.size(); ++i) record.data[i] ^= salt;
    }
  }
  return disk;
}

Bytes PaddedTo(Bytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

Files NoFiles() { return {}; }

const std::vector<std::string> kImageArg = {"../image.d88"};

// One row of the table: an image, a command line and everything the run
// must give. Each row names what it sets; the rest is as for an ordinary run
// on ../image.d88 that prints nothing, leaves no file and ends with 0.
struct CliCase : CommandRow<CliCase> {
  std::function<Files()> files = NoFiles;  // regular files left in the folder
  std::string environment;                 // assignments for the command's environment

  CliCase() { args = kImageArg; }
  CliCase& Leaves(std::function<Files()> value) { return Set(files, std::move(value)); }
  CliCase& Environment(std::string value) { return Set(environment, std::move(value)); }
};

CliCase Row(std::string what) { return NamedRow<CliCase>(std::move(what)); }

// What -h and --help print on standard output.
const std::string kHelp = expected::kUsage +
                          "Cuts DEMO, P1 and P2 out of each program disk of the D88 image d88file, "
                          "and\n"
                          "M1 to M9 out of its first user or scenario disk, into the current "
                          "folder.\n" +
                          expected::kHelpOptions;

// Copies the image from ../image.d88 to to, a path relative to the scratch
// root, making its folder first.
std::function<void(const fs::path&)> CopyImageTo(const std::string& to) {
  return [to](const fs::path& dir) {
    const fs::path root = dir.parent_path();
    fs::create_directories((root / to).parent_path());
    fs::copy_file(root / "image.d88", root / to);
  };
}

// A user disk whose last read (M9's first sector) starts with the user-disk
// mark, so that a stale buffer would make the next disk look like one too.
Disk UserDiskEndingIn2() {
  Disk disk = UserDisk();
  disk.tracks[4][8].data[0] = '2';
  return disk;
}

Disk WithoutTrack(Disk disk, int t) {
  disk.tracks.erase(t);
  return disk;
}

Bytes TwoDiskImage() { return Join({ProgramDisk(10).Build(), UserDisk(5).Build()}); }

Files TwoDiskFiles() { return Merge(ProgramFiles(ProgramDisk(10)), UserFiles(UserDisk(5))); }

Bytes FullProgram() { return ProgramDisk().Build(); }

// The files of TwoDiskFiles, with name the image itself.
std::function<Files()> TwoDiskFilesWithImageAs(const std::string& name) {
  return [name] {
    Files files = TwoDiskFiles();
    files[name] = TwoDiskImage();
    return files;
  };
}

std::function<Files()> TwoDiskFilesWithout(const std::string& name) {
  return [name] {
    Files files = TwoDiskFiles();
    files.erase(name);
    return files;
  };
}

// The image reached through an output's name, in each way a name can lead to
// a file: the output is never written and the image stays as it was.
void AddImageAsOutputCases(std::vector<CliCase>& cases) {
  using namespace expected;
  for (const std::string name : {"DEMO", "P2", "M3", "M9"}) {
    cases.push_back(Row("the image itself named " + name)
                        .Image(TwoDiskImage)
                        .Args({name})
                        .Out(kProgramFiles + kUserFiles)
                        .Err(IsTheImage(name))
                        .Status(2)
                        .Leaves(TwoDiskFilesWithImageAs(name))
                        .Prepare([name](const fs::path& dir) {
                          fs::copy_file(dir.parent_path() / "image.d88", dir / name);
                        }));
    cases.push_back(Row("output " + name + " a symbolic link to the image")
                        .Image(TwoDiskImage)
                        .Out(kProgramFiles + kUserFiles)
                        .Err(IsTheImage(name))
                        .Status(2)
                        // The link is no regular file of the folder.
                        .Leaves(TwoDiskFilesWithout(name))
                        .Prepare([name](const fs::path& dir) {
                          fs::create_symlink(fs::path("..") / "image.d88", dir / name);
                        }));
    cases.push_back(Row("output " + name + " a hard link to the image")
                        .Image(TwoDiskImage)
                        .Out(kProgramFiles + kUserFiles)
                        .Err(IsTheImage(name))
                        .Status(2)
                        .Leaves(TwoDiskFilesWithImageAs(name))
                        .Prepare([name](const fs::path& dir) {
                          fs::create_hard_link(dir.parent_path() / "image.d88", dir / name);
                        }));
  }
}

// A disk that holds no record at all gives nothing and takes nothing away: an
// unformatted disk of a set, zero padding after the last disk and the repeats
// of its header. The image cut off after a disk's header is damage, and said.
void AddBlankDiskCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto program = [] { return ProgramDisk(10).Build(); };
  const auto user = [] { return UserDisk(5).Build(); };
  const auto blank = [] { return Disk().Build(); };
  const auto programFiles = [] { return ProgramFiles(ProgramDisk(10)); };
  cases.push_back(Row("a program disk, then an unformatted disk")
                      .Image([=] {
                        return Join({program(), blank()});
                      })
                      .Out(kProgramFiles)
                      .Leaves(programFiles));
  cases.push_back(Row("an unformatted disk, then a program disk")
                      .Image([=] {
                        return Join({blank(), program()});
                      })
                      .Out(kProgramFiles)
                      .Leaves(programFiles));
  cases.push_back(Row("a user disk, an unformatted disk, then a program disk")
                      .Image([=] {
                        return Join({user(), blank(), program()});
                      })
                      .Out(kUserFiles + kProgramFiles)
                      .Leaves(TwoDiskFiles));
  cases.push_back(
      Row("an unformatted disk alone: nothing to cut, said").Image(blank).Err(kNothingToCut));
  for (const size_t zeros : {688, 689, 1024, 4096}) {
    cases.push_back(Row("a good image, then " + std::to_string(zeros) + " zero bytes")
                        .Image([=] {
                          return Join({TwoDiskImage(), Bytes(zeros, 0)});
                        })
                        .Out(kProgramFiles + kUserFiles)
                        .Leaves(TwoDiskFiles));
  }
  cases.push_back(
      Row("a good image, then a disk header whose tracks the end cuts off")
          .Image([] {
            const Bytes next = UserDisk(5).Build();
            return Join({TwoDiskImage(), Bytes(next.begin(), next.begin() + kDiskHeaderSize)});
          })
          .Out(kProgramFiles + kUserFiles)
          .Err(ImageEndsInDisk(2))
          .Status(2)
          .Leaves(TwoDiskFiles));
}

Bytes CutTo(const Bytes& whole, size_t length) {
  return Bytes(whole.begin(), whole.begin() + static_cast<long>(length));
}

// A disk of standard tracks whose slot 1 is laid out before slot 0: the two
// tracks' bytes swapped, and their table entries with them.
Bytes SlotsZeroAndOneSwapped(Bytes disk) {
  const auto zero = static_cast<long>(RecordOffset(0, 0, 1));
  const auto one = static_cast<long>(RecordOffset(0, 1, 1));
  std::rotate(disk.begin() + zero, disk.begin() + one, disk.begin() + one + (one - zero));
  for (size_t k = 0; k < 4; ++k)
    std::swap(disk[kTrackTableStart + k], disk[kTrackTableStart + 4 + k]);
  return disk;
}

// A set whose last disk the image's end cuts off, at lengths into that disk
// from right after its header to inside its identifying sector's data (slot
// 1 R1 lies at 5,040..5,312): the good disk's files stay as they were, and
// the cut-off disk gives nothing, whatever its kind would have been.
void AddCutOffDiskCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto first = [] { return ProgramDisk(10); };
  const struct {
    const char* kind;
    Disk (*make)();
  } kSecondDisks[] = {{"program", [] { return Salted(ProgramDisk(10), 0x5A); }},
                      {"user", [] { return UserDisk(5); }}};
  for (const auto& second : kSecondDisks) {
    for (const size_t cut : {689, 700, 800, 4000, 5200}) {
      const auto make = second.make;
      cases.push_back(Row(std::string("a program disk, then a ") + second.kind + " disk cut at " +
                          std::to_string(cut) + ": the first disk's files, the cut said")
                          .Image([=] {
                            return Join({first().Build(), CutTo(make().Build(), cut)});
                          })
                          .Out(kProgramFiles)
                          .Err(ImageEndsInDisk(1))
                          .Status(2)
                          .Leaves([=] { return ProgramFiles(first()); }));
    }
  }
  // A later program disk whose identifying sector is whole, but whose
  // DEMO, P1 or P2 the image's end cuts short: it replaces none of the
  // first disk's files, and the cut is said. At 20,000 bytes slots 0 to 3
  // are whole and slot 4 holds its first 7 records, so P2 is cut; at
  // 11,000, DEMO's slot 2 holds 5 sectors and a part; P1's run is cut where
  // the disk's slots 0 and 1 lie the other way round.
  const auto later = [] { return Salted(ProgramDisk(10), 0x5A).Build(); };
  for (const auto& [what, cut] : std::vector<std::pair<std::string, std::function<Bytes()>>>{
           {"P2's", [=] { return CutTo(later(), 20000); }},
           {"DEMO's", [=] { return CutTo(later(), 11000); }},
           {"P1's", [=] { return CutTo(SlotsZeroAndOneSwapped(later()), 688 + 4352 + 2000); }}}) {
    const std::function<Bytes()> cutDisk = cut;
    cases.push_back(Row("a program disk, then one whose identifying sector is whole, cut inside " +
                        what + " run: passed over, the first disk's files stay")
                        .Image([=] {
                          return Join({first().Build(), cutDisk()});
                        })
                        .Out(kProgramFiles)
                        .Err(ImageEndsInDisk(1))
                        .Status(2)
                        .Leaves([=] { return ProgramFiles(first()); }));
  }
  // The same disk alone is cut as far as it goes.
  cases.push_back(Row("a lone program disk cut at 20000: cut, P2 short")
                      .Image([=] { return CutTo(later(), 20000); })
                      .Out(kProgramFiles)
                      .Err(ShortRead("P2", 2048, 0))
                      .Status(2)
                      .Leaves([] {
                        Files files = ProgramFiles(Salted(ProgramDisk(10), 0x5A));
                        files["P2"] = Bytes(2048, 0);
                        return files;
                      }));
  cases.push_back(Row("a program disk, then a user disk cut at 20000: cut, M8 and M9 short")
                      .Image([=] {
                        return Join({first().Build(), CutTo(UserDisk(5).Build(), 20000)});
                      })
                      .Out(kProgramFiles + kUserFiles)
                      .Err(ShortRead("M8", 1792, 1536) + ShortRead("M9", 1792, 0))
                      .Status(2)
                      .Leaves([=] {
                        Files files = Merge(ProgramFiles(first()), UserFiles(UserDisk(5)));
                        files["M8"] = PaddedTo(UserDisk(5).Run(4, 2, 6), 1792);
                        files["M9"] = Bytes(1792, 0);
                        return files;
                      }));
  cases.push_back(Row("a lone disk cut right after its header: it may be no image, said")
                      .Image([] { return CutTo(ProgramDisk(10).Build(), 689); })
                      .Err(kNoImageOrCutOff)
                      .Status(2));
  cases.push_back(Row("a lone disk cut inside its first record: cut off, said")
                      .Image([] { return CutTo(ProgramDisk(10).Build(), 800); })
                      .Err(ImageEndsInDisk(0))
                      .Status(2));
  // A size field that the file holds whole makes it no text file: only the
  // tracks are cut off.
  cases.push_back(
      Row("a lone header whose size field holds just it, its tracks at its end: cut off")
          .Image([] {
            Disk disk;
            disk.sizeField = static_cast<uint32_t>(kDiskHeaderSize);
            for (const int t : {0, 1}) {
              disk.trackOffsetOverrides[t] = static_cast<uint32_t>(kDiskHeaderSize);
            }
            return disk.Build();
          })
          .Err(ImageEndsInDisk(0))
          .Status(2));
  // A size field of 0 indexes the header 64 times: its damage is said once.
  cases.push_back(Row("a lone header with size field 0 whose tracks the end cuts off: said once")
                      .Image([] {
                        Disk disk = ProgramDisk(10);
                        disk.sizeField = 0;
                        return CutTo(disk.Build(), kDiskHeaderSize);
                      })
                      .Err(kNoImageOrCutOff)
                      .Status(2));
}

Bytes StartingWith(const std::string& start, size_t length) {
  Bytes bytes(start.begin(), start.end());
  bytes.resize(length, 0);
  return bytes;
}

// Files that are no image at all: archives are refused with their format's
// name, text reads as a disk that the end cuts off, and a file with nothing
// to cut says so.
void AddNoImageCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const struct {
    const char* format;
    std::string start;
  } kArchives[] = {{"ZIP", std::string("PK\x03\x04\x14\x00", 6)},
                   {"gzip", std::string("\x1F\x8B\x08\x00", 4)},
                   {"7z", std::string("7z\xBC\xAF\x27\x1C", 6)},
                   {"LHA", std::string("\x20\x00-lh5-", 7)},
                   {"xz", std::string("\xFD"
                                      "7zXZ\x00",
                                      6)},
                   {"bzip2", std::string("BZh91AY", 7)}};
  for (const auto& archive : kArchives) {
    for (const size_t length : {100, 3000}) {
      const std::string start = archive.start;
      cases.push_back(Row(std::string("a ") + archive.format + " file of " +
                          std::to_string(length) + " bytes: refused, unpack it first")
                          .Image([=] { return StartingWith(start, length); })
                          .Err(PackedFile(archive.format))
                          .Status(1));
    }
  }
  cases.push_back(Row("a text file: cut off, or no image at all")
                      .Image([] {
                        std::string text;
                        while (text.size() < 3000) text += "This is a text file, not a disk.\n";
                        return Bytes(text.begin(), text.end());
                      })
                      .Err(kNoImageOrCutOff)
                      .Status(2));
  cases.push_back(
      Row("an empty file: nothing to cut, said").Image([] { return Bytes(); }).Err(kNothingToCut));
  // Every entry of its table spells an offset past 4 GiB, and its size field
  // reads as negative: no blank disk, but no image either.
  cases.push_back(Row("a file of 0xFF bytes, as an erased chip reads: cut off, or no image at all")
                      .Image([] { return Bytes(3000, 0xFF); })
                      .Err(kNoImageOrCutOff)
                      .Status(2));
  cases.push_back(Row("a program disk whose name starts like a bzip2 file: an image, cut")
                      .Image([] {
                        Disk disk = ProgramDisk(10);
                        disk.name = "BZh GAME";
                        return disk.Build();
                      })
                      .Out(kProgramFiles)
                      .Leaves([] { return ProgramFiles(ProgramDisk(10)); }));
  // Bytes too few for a header after the last disk are a disk cut inside
  // its header, unless all are zero.
  cases.push_back(Row("500 bytes after the last disk: a third disk cut inside its header, said")
                      .Image([] {
                        return Join({TwoDiskImage(), Bytes(500, 0xAA)});
                      })
                      .Out(kProgramFiles + kUserFiles)
                      .Err(ImageEndsInDisk(2))
                      .Status(2)
                      .Leaves(TwoDiskFiles));
  cases.push_back(Row("500 zero bytes after the last disk: padding, passed over")
                      .Image([] {
                        return Join({TwoDiskImage(), Bytes(500, 0)});
                      })
                      .Out(kProgramFiles + kUserFiles)
                      .Leaves(TwoDiskFiles));
  cases.push_back(Row("a 25-byte text file: cut off in its first header or no image, said")
                      .Image([] {
                        const std::string text = "not a floppy disk image\n";
                        return Bytes(text.begin(), text.end());
                      })
                      .Err(kNoImageOrCutOff)
                      .Status(2));
}

// Sectors that the dump marks are cut as they are, and said after the
// file's name; the status stays as the reads make it.
void AddMarkedSectorCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto marked = [] {
    Disk disk = ProgramDisk(10);
    disk.tracks[2][2].status = 0xB0;   // DEMO's R3: data CRC error
    disk.tracks[2][4].deleted = 0x10;  // DEMO's R5: deleted data
    disk.tracks[0][8].status = 0x10;   // P1's R9: read with a control mark
    return disk;
  };
  // A marked record that gives no data is the sector that ends the run, and
  // counted as d88info names it.
  const auto noDataMark = [] {
    Disk disk = UserDisk(5);
    disk.tracks[2][3].status = 0xF0;  // M3's slot 2 R4: no data mark
    disk.tracks[2][3].data.clear();
    return disk;
  };
  cases.push_back(Row("a marked record without data: counted, and the file short")
                      .Image([=] { return noDataMark().Build(); })
                      .Out(kUserFiles)
                      .Err(MarkedSectors("M3", 1) + ShortRead("M3", 1792, 1280))
                      .Status(2)
                      .Leaves([=] {
                        Files files = UserFiles(UserDisk(5));
                        files["M3"] = PaddedTo(UserDisk(5).Run(1, 15, 5), 1792);
                        return files;
                      }));
  cases.push_back(Row("marked sectors: cut as they are, counted after each file's name")
                      .Image([=] { return marked().Build(); })
                      .With(Streams::kMerged)
                      .Out(kProgramDisk + "DEMO\n" + MarkedSectors("DEMO", 2) + "P1\n" +
                           MarkedSectors("P1", 1) + "P2\n")
                      .Leaves([=] { return ProgramFiles(marked()); }));
  const auto markedBeforeP1 = [] {
    Disk disk = ProgramDisk(10);
    disk.tracks[0][6].status = 0xB0;  // slot 0 R7, just before P1's R8
    return disk;
  };
  cases.push_back(Row("a marked sector just before P1's first: in no file, not said")
                      .Image([=] { return markedBeforeP1().Build(); })
                      .Out(kProgramFiles)
                      .Leaves([=] { return ProgramFiles(markedBeforeP1()); }));
}

// The index holds 64 disks: a disk after 64 distinct ones is not read, and
// said; a size field of 0 repeating one header is no such disk.
void AddDiskCountCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto blanks = [](int count) {
    std::vector<Bytes> disks(static_cast<size_t>(count), Disk().Build());
    return Join(disks);
  };
  cases.push_back(Row("64 unformatted disks, then a user disk: not read, said")
                      .Image([=] {
                        return Join({blanks(64), UserDisk(5).Build()});
                      })
                      .Err(kDisksPastIndex)
                      .Status(2));
  cases.push_back(Row("63 unformatted disks, then a user disk: the 64th, cut")
                      .Image([=] {
                        return Join({blanks(63), UserDisk(5).Build()});
                      })
                      .Out(kUserFiles)
                      .Leaves([] { return UserFiles(UserDisk(5)); }));
  cases.push_back(Row("64 unformatted disks, then a disk whose records its size field shuts out")
                      .Image([=] {
                        Disk user = UserDisk(5);
                        user.sizeField = 0x80000000;
                        return Join({blanks(64), user.Build()});
                      })
                      .Err(kDisksPastIndex)
                      .Status(2));
  cases.push_back(Row("64 unformatted disks, then zero padding: nothing past them to say")
                      .Image([=] {
                        return Join({blanks(64), Bytes(4096, 0)});
                      })
                      .Err(kNothingToCut));
}

// A size field that the reads take as negative or too small shuts out every
// record: nothing is cut from the disk, and that is said. One at or past the
// image's end reads as ever.
void AddSizeFieldCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto withSize = [](Disk disk, uint32_t size) {
    disk.sizeField = size;
    return disk;
  };
  cases.push_back(Row("size field 0x7FFFFFFF: read as far as the image goes")
                      .Image([=] { return withSize(ProgramDisk(10), 0x7FFFFFFF).Build(); })
                      .Out(kProgramFiles)
                      .Leaves([] { return ProgramFiles(ProgramDisk(10)); }));
  for (const uint32_t size : {0x80000000U, 0xFFFFFFFFU}) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", size);
    cases.push_back(Row(std::string("size field ") + hex + ": records shut out, said")
                        .Image([=] { return withSize(ProgramDisk(10), size).Build(); })
                        .Err(SizeShutsOut(0))
                        .Status(2));
  }
  cases.push_back(Row("a user disk whose size field is 0x80000000, then a program disk")
                      .Image([=] {
                        const Bytes user = withSize(UserDisk(5), 0x80000000).Build();
                        return Join({user, ProgramDisk(10).Build()});
                      })
                      .Err(SizeShutsOut(0))
                      .Status(2));
}

// A FIFO beside the folder, fed with the image by a writer that gives up
// after a while if nobody opens the FIFO.
void FeedFifo(const fs::path& dir) {
  const fs::path fifo = dir.parent_path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string writer =
      "timeout 30 sh -c " +
      ShellQuote("cat " + ShellQuote((dir.parent_path() / "image.d88").string()) + " > " +
                 ShellQuote(fifo.string())) +
      " &";
  ASSERT_EQ(std::system(writer.c_str()), 0);
}

void AddStreamCases(std::vector<CliCase>& cases) {
  using namespace expected;
  cases.push_back(Row("a folder as the image")
                      .Args({"folder"})
                      .Err(kOpenError)
                      .Status(1)
                      .Prepare([](const fs::path& dir) { fs::create_directory(dir / "folder"); }));
  cases.push_back(Row("the image through a pipe: as from a regular file")
                      .Image(TwoDiskImage)
                      .Args({"/dev/stdin"})
                      .PipeFrom("../image.d88")
                      .Out(kProgramFiles + kUserFiles)
                      .Leaves(TwoDiskFiles)
                      .NativeOnly());
  cases.push_back(Row("the image through a FIFO: as from a regular file")
                      .Image(TwoDiskImage)
                      .Args({"../fifo"})
                      .Prepare(FeedFifo)
                      .Out(kProgramFiles + kUserFiles)
                      .Leaves(TwoDiskFiles)
                      .NativeOnly());
  // More than the stretch that the copy first takes of a pipe (1 MiB): the
  // last disk's files come from past it.
  const auto largeSet = [] {
    return Join({ProgramDisk().Build(), UserDisk().Build(), Salted(ProgramDisk(), 0x5A).Build()});
  };
  const auto largeSetFiles = [] {
    return Merge(ProgramFiles(Salted(ProgramDisk(), 0x5A)), UserFiles(UserDisk()));
  };
  cases.push_back(Row("a set of over 1 MiB from a regular file")
                      .Image(largeSet)
                      .Out(kProgramFiles + kUserFiles + kProgramFiles)
                      .Leaves(largeSetFiles));
  cases.push_back(Row("the same set through a pipe")
                      .Image(largeSet)
                      .Args({"/dev/stdin"})
                      .PipeFrom("../image.d88")
                      .Out(kProgramFiles + kUserFiles + kProgramFiles)
                      .Leaves(largeSetFiles)
                      .NativeOnly());
  cases.push_back(Row("/dev/zero as the image: 64 blank disks, at once")
                      .Args({"/dev/zero"})
                      .Err(kNothingToCut)
                      .NativeOnly());
  cases.push_back(Row("/dev/zero through a pipe: copied only as far as read, at once")
                      .Args({"/dev/stdin"})
                      .PipeFrom("/dev/zero")
                      .Err(kNothingToCut)
                      .NativeOnly());
  cases.push_back(Row("a pipe with no temporary folder to copy it into: cannot be opened")
                      .Image(TwoDiskImage)
                      .Args({"/dev/stdin"})
                      .PipeFrom("../image.d88")
                      .Environment("TMPDIR=/nonexistent/folder")
                      .Err(kOpenError)
                      .Status(1)
                      .NativeOnly());
  cases.push_back(Row("standard output lost: the files are cut, the loss reported")
                      .Image(TwoDiskImage)
                      .With(Streams::kOutputLost)
                      .Err(kStdoutError)
                      .Status(2)
                      .Leaves(TwoDiskFiles));
  // Standard output is buffered in a file and standard error is not: each
  // complaint still comes right after the name of the file it is about.
  cases.push_back(
      Row("merged streams: each complaint follows its name")
          .Image([] { return ProgramDisk(10).Build(); })
          .With(Streams::kMerged)
          .Out(kProgramDisk + "DEMO\n" + CreateError("DEMO") + "P1\n" + CreateError("P1") + "P2\n")
          .Status(2)
          .Leaves([] {
            return Files{{"P2", ProgramDisk(10).Run(9, 9, 8)}};
          })
          .Prepare([](const fs::path& dir) {
            fs::create_directory(dir / "DEMO");
            fs::create_symlink("/dev/full", dir / "P1");
          })
          // Under wine a link to a Unix device reads as a file on a disk.
          .NativeOnly());
  cases.push_back(Row("merged streams: the refusal to write the image follows its name")
                      .Image(TwoDiskImage)
                      .Args({"P1"})
                      .With(Streams::kMerged)
                      .Out(kProgramDisk + "DEMO\nP1\n" + IsTheImage("P1") + "P2\n" + kUserFiles)
                      .Status(2)
                      .Leaves(TwoDiskFilesWithImageAs("P1"))
                      .Prepare([](const fs::path& dir) {
                        fs::copy_file(dir.parent_path() / "image.d88", dir / "P1");
                      }));
  cases.push_back(
      Row("output DEMO a FIFO without a reader: reported at once, no wait")
          .Image(TwoDiskImage)
          .Out(kProgramFiles + kUserFiles)
          .Err(CreateError("DEMO"))
          .Status(2)
          .Leaves(TwoDiskFilesWithout("DEMO"))
          .Prepare([](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "DEMO").c_str(), 0600), 0); })
          .NativeOnly());
  cases.push_back(Row("longer and shorter files of the same names are replaced")
                      .Image(TwoDiskImage)
                      .Out(kProgramFiles + kUserFiles)
                      .Leaves(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        WriteBytes((dir / "M1").string(), Bytes(5000, 0xAA));
                        WriteBytes((dir / "DEMO").string(), Bytes(100, 0xAA));
                      }));
}

// Names outside the ANSI code page, which Windows opens only by their wide
// spelling: the image as ../NAME cuts as under any other name.
void AddWideNameCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const struct {
    const char* what;
    const char* name;
  } kWideNames[] = {{"image named in katakana", "ゲーム.d88"},
                    {"image named in hangul", "한글.d88"},
                    {"image in a folder named in hangul", "한글/ゲーム.d88"}};
  for (const auto& wide : kWideNames) {
    cases.push_back(Row(wide.what)
                        .Image(TwoDiskImage)
                        .Args({std::string("../") + wide.name})
                        .Out(kProgramFiles + kUserFiles)
                        .Leaves(TwoDiskFiles)
                        .Prepare(CopyImageTo(wide.name)));
  }
}

std::vector<CliCase> Cases() {
  using namespace expected;
  std::vector<CliCase> cases = {
      Row("no argument").Args({}).Err(kUsage).Status(1),
      Row("two arguments").Image(FullProgram).Args({"../image.d88", "x"}).Err(kUsage).Status(1),
      Row("image that does not exist").Args({"missing.d88"}).Err(kOpenError).Status(1),
      Row("help").Args({"--help"}).Out(kHelp),
      Row("short help").Args({"-h"}).Out(kHelp),
      Row("version").Args({"--version"}).Out("d88pick " PROJECT_VERSION "\n"),
      Row("help with standard output lost")
          .Args({"--help"})
          .With(Streams::kOutputLost)
          .Err(kStdoutError)
          .Status(2),
      Row("help with an image: usage")
          .Image(FullProgram)
          .Args({"--help", "../image.d88"})
          .Err(kUsage)
          .Status(1),
      Row("image named -game.d88 reads as an option: usage")
          .Image(FullProgram)
          .Args({"-game.d88"})
          .Prepare(CopyImageTo("work/-game.d88"))
          .Err(kUsage)
          .Status(1)
          .Leaves([] {
            return Files{{"-game.d88", FullProgram()}};
          }),
      Row("image named -game.d88 given as ./-game.d88")
          .Image(FullProgram)
          .Args({"./-game.d88"})
          .Prepare(CopyImageTo("work/-game.d88"))
          .Out(kProgramFiles)
          .Leaves([] {
            return Merge(ProgramFiles(ProgramDisk()), {{"-game.d88", FullProgram()}});
          }),
      Row("a mistyped option is no image name: usage, the file of that name not cut")
          .Image(FullProgram)
          .Args({"--dryrun"})
          .Prepare(CopyImageTo("work/--dryrun"))
          .Err(kUsage)
          .Status(1)
          .Leaves([] {
            return Files{{"--dryrun", FullProgram()}};
          }),
      Row("image named --dryrun given as ./--dryrun")
          .Image(FullProgram)
          .Args({"./--dryrun"})
          .Prepare(CopyImageTo("work/--dryrun"))
          .Out(kProgramFiles)
          .Leaves([] {
            return Merge(ProgramFiles(ProgramDisk()), {{"--dryrun", FullProgram()}});
          }),
      Row("a lone dash: usage").Image(FullProgram).Args({"-"}).Err(kUsage).Status(1),
      Row("an option before the image: usage")
          .Image(FullProgram)
          .Args({"--x", "../image.d88"})
          .Err(kUsage)
          .Status(1),
      Row("file shorter than a header: nothing to cut, said")
          .Image([] { return Bytes(687, 0); })
          .Err(kNothingToCut),
      Row("program disk").Image(FullProgram).Out(kProgramFiles).Leaves([] {
        return ProgramFiles(ProgramDisk());
      }),
      Row("user disk").Image([] { return UserDisk().Build(); }).Out(kUserFiles).Leaves([] {
        return UserFiles(UserDisk());
      }),
      Row("program disk then user disk")
          .Image([] {
            return Join({ProgramDisk().Build(), UserDisk().Build()});
          })
          .Out(kProgramFiles + kUserFiles)
          .Leaves([] { return Merge(ProgramFiles(ProgramDisk()), UserFiles(UserDisk())); }),
      Row("user disk then program disk")
          .Image([] {
            return Join({UserDisk().Build(), ProgramDisk().Build()});
          })
          .Out(kUserFiles + kProgramFiles)
          .Leaves([] { return Merge(ProgramFiles(ProgramDisk()), UserFiles(UserDisk())); }),
      Row("two program disks: the second's files remain")
          .Image([] {
            return Join({ProgramDisk().Build(), Salted(ProgramDisk(), 0x5A).Build()});
          })
          .Out(kProgramFiles + kProgramFiles)
          .Leaves([] { return ProgramFiles(Salted(ProgramDisk(), 0x5A)); }),
      Row("two user disks: the second is passed over in silence")
          .Image([] {
            return Join({UserDisk().Build(), Salted(UserDisk(), 0x5A).Build()});
          })
          .Out(kUserFiles)
          .Leaves([] { return UserFiles(UserDisk()); }),
      Row("size field 0: one header indexed 64 times, its records shut out, said once")
          .Image([] {
            Disk disk = ProgramDisk(10);
            disk.sizeField = 0;
            return disk.Build();
          })
          .Err(SizeShutsOut(0))
          .Status(2),
      Row("user disk without track 4: M7 to M9 at full length, zero filled")
          .Image([] { return WithoutTrack(UserDisk(), 4).Build(); })
          .Out(kUserFiles)
          .Err(ShortRead("M7", 1792, 1536) + ShortRead("M8", 1792, 0) + ShortRead("M9", 1792, 0))
          .Status(2)
          .Leaves([] {
            Files files = UserFiles(UserDisk());
            files["M7"] = PaddedTo(UserDisk().Run(3, 11, 6), 1792);
            files["M8"] = Bytes(1792, 0);
            files["M9"] = Bytes(1792, 0);
            return files;
          }),
      Row("program disk without track 9: P2 is zeros, not an earlier read's bytes")
          .Image([] { return WithoutTrack(ProgramDisk(), 9).Build(); })
          .Out(kProgramFiles)
          .Err(ShortRead("P2", 2048, 0))
          .Status(2)
          .Leaves([] {
            Files files = ProgramFiles(ProgramDisk());
            files["P2"] = Bytes(2048, 0);
            return files;
          }),
      Row("unreadable identifying sector after a user disk: a program disk, not the stale byte")
          .Image([] {
            return Join({UserDiskEndingIn2().Build(), WithoutTrack(UserDisk(), 1).Build()});
          })
          .Out(kUserFiles + kProgramFiles)
          .Leaves([] {
            return Merge(UserFiles(UserDiskEndingIn2()), ProgramFiles(WithoutTrack(UserDisk(), 1)));
          }),
      Row("image ending inside DEMO")
          .Image([] {
            const Bytes whole = ProgramDisk(3).Build();
            const size_t cut = RecordOffset(0, 2, 3) + kRecordHeaderSize + 100;
            return Bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
          })
          .Out(kProgramFiles)
          .Err(ShortRead("DEMO", 4096, 512) + ShortRead("P2", 2048, 0))
          .Status(2)
          .Leaves([] {
            const Disk disk = ProgramDisk(3);
            Bytes demo = disk.Run(2, 1, 3);
            demo.resize(512 + 100);
            return Files{
                {"DEMO", PaddedTo(demo, 4096)}, {"P1", disk.Run(0, 8, 8)}, {"P2", Bytes(2048, 0)}};
          }),
      Row("DEMO cannot be created: the others still are")
          .Image(FullProgram)
          .Prepare([](const fs::path& dir) { fs::create_directory(dir / "DEMO"); })
          .Out(kProgramFiles)
          .Err(CreateError("DEMO"))
          .Status(2)
          .Leaves([] {
            Files files = ProgramFiles(ProgramDisk());
            files.erase("DEMO");
            return files;
          }),
      Row("P1 a symbolic link to a device: refused, never written")
          .Image(FullProgram)
          .Prepare([](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "P1"); })
          .Out(kProgramFiles)
          .Err(CreateError("P1"))
          .Status(2)
          .Leaves([] {
            Files files = ProgramFiles(ProgramDisk());
            files.erase("P1");
            return files;
          })
          .NativeOnly(),
      // Writes past a file size limit of 1536 bytes fail (SIGXFSZ ignored):
      // each file is said, and keeps what was written of it.
      Row("no file can be written whole: each said")
          .Image(FullProgram)
          .Environment("sh -c 'trap \"\" XFSZ; ulimit -f 3; exec \"$0\" \"$@\"'")
          .Out(kProgramFiles)
          .Err(WriteError("DEMO") + WriteError("P1") + WriteError("P2"))
          .Status(2)
          .Leaves([] {
            Files files = ProgramFiles(ProgramDisk());
            for (auto& entry : files) entry.second.resize(1536);
            return files;
          })
          .NativeOnly(),
  };
  AddImageAsOutputCases(cases);
  AddBlankDiskCases(cases);
  AddCutOffDiskCases(cases);
  AddNoImageCases(cases);
  AddMarkedSectorCases(cases);
  AddDiskCountCases(cases);
  AddSizeFieldCases(cases);
  AddStreamCases(cases);
  AddWideNameCases(cases);
  return cases;
}

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.what; }

class CliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTest, PrintsWritesAndExitsExactlyAsExpected) {
  const CliCase& c = GetParam();
  if (c.nativeOnly && UnderEmulator()) GTEST_SKIP() << "needs the native build";
  const Scratch scratch;
  const fs::path& work = scratch.work;
  if (c.image) {
    ASSERT_TRUE(scratch.PutImage(c.image()));
  }
  if (c.prepare) c.prepare(work);

  const RunResult result = RunIn(work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), c.args,
                                 c.streams, c.pipeFrom, c.environment);

  if (c.image) {
    EXPECT_TRUE(ReadBytes(scratch.root.File("image.d88")) == c.image()) << "the image changed";
  }
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  const Files expectedFiles = c.files();
  const Files left = RegularFilesIn(work);
  std::vector<std::string> expectedNames, leftNames;
  for (const auto& entry : expectedFiles) expectedNames.push_back(entry.first);
  for (const auto& entry : left) leftNames.push_back(entry.first);
  ASSERT_EQ(leftNames, expectedNames);
  for (const auto& [name, bytes] : expectedFiles) {
    EXPECT_EQ(left.at(name).size(), bytes.size()) << name;
    EXPECT_TRUE(left.at(name) == bytes) << name << " differs";
  }
}

// A disk that starts so near 2 GiB that the 32-bit sum of its start and any
// track offset wraps below zero: its records are shut out, and said. The
// image is a sparse file of a little over 2 GiB.
TEST(CliSizeField, ADiskStartingNear2GiBIsShutOutAndSaid) {
  if (UnderEmulator()) GTEST_SKIP() << "a 2 GiB sparse image is the native build's test";
  const Scratch scratch;
  ASSERT_TRUE(WriteNear2GiBImage(scratch.root.File("image.d88")));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
  EXPECT_EQ(result.out, expected::kProgramFiles);
  EXPECT_EQ(result.err, expected::SizeShutsOut(1));
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(RegularFilesIn(scratch.work) == ProgramFiles(Near2GiBFirstDisk()));
}

TEST(CliStreams, EachComplaintFollowsItsFileNameWhenStreamsAreMerged) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(WithoutTrack(UserDisk(), 4).Build()));
  const RunResult result = RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                 {"../image.d88"}, Streams::kMerged);
  using expected::ShortRead;
  EXPECT_EQ(result.out, expected::kUserDisk + "M1\nM2\nM3\nM4\nM5\nM6\nM7\n" +
                            ShortRead("M7", 1792, 1536) + "M8\n" + ShortRead("M8", 1792, 0) +
                            "M9\n" + ShortRead("M9", 1792, 0));
  EXPECT_EQ(result.status, 2);
}

INSTANTIATE_TEST_SUITE_P(D88pick, CliTest, ::testing::ValuesIn(Cases()), CaseName());

// The system's converter for code page 932, which a run loads as its first
// text needs it, or "" where there is none to be found.
std::string ShiftJisModule() {
  for (const char* folder :
       {"/usr/lib/x86_64-linux-gnu/gconv", "/usr/lib/aarch64-linux-gnu/gconv",
        "/usr/lib/i386-linux-gnu/gconv", "/usr/lib64/gconv", "/usr/lib/gconv"}) {
    const std::string module = std::string(folder) + "/CP932.so";
    if (fs::exists(module)) return module;
  }
  return "";
}

// A converter that cannot be loaded leaves the messages in Shift_JIS, said
// once in ASCII first; the status is the run's own.
TEST(CliCharset, AConverterThatCannotBeLoadedIsSaidOnce) {
  if (UnderEmulator()) GTEST_SKIP() << "the system's converters are the native build's";
  if (kUnderAddressSanitizer) GTEST_SKIP() << "a sanitizer's runtime cannot run under strace";
  const std::string module = ShiftJisModule();
  if (module.empty()) GTEST_SKIP() << "no CP932 converter module to fail the load of";
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(ProgramDisk(10).Build()));
  // Every open of the module fails, as on a system without it.
  const std::string command = "strace -f -qq -o /dev/null -P " + ShellQuote(module) +
                              " -e trace=openat,open -e inject=openat,open:error=ENOENT " +
                              CommandFor("D88PICK_COMMAND", D88PICK_PATH);
  const RunResult result =
      RunIn(scratch.work, command, {"../image.d88"}, Streams::kSeparate, "", "LC_ALL=C.UTF-8");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected::kProgramFiles);
  EXPECT_EQ(result.err,
            "d88pick: cannot convert messages to UTF-8: Invalid argument; they are written as "
            "Shift_JIS\n");
}

// The messages in the locale's charset on every stream: a terminal, a pipe
// or a file alike, but in the C locale, which tells nothing of a terminal,
// UTF-8 on a terminal and the Shift_JIS bytes elsewhere, and the Shift_JIS
// bytes wherever the charset cannot hold them.
enum class Charset { kUtf8, kShiftJis, kEucJp };

struct CharsetCase {
  std::string what;
  std::string environment;  // the locale, for a locale every machine has
  std::string source;       // else localedef's source and charmap of a scratch
  std::string charmap;      // locale: en_US and ISO-8859-1
  OnTerminal terminals;
  Charset out;
  Charset err;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.what; }

// The UTF-8 text in charset, through the C library's converter.
std::string InCharset(const std::string& utf8, const char* charset) {
  const iconv_t converter = iconv_open(charset, "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (converter == reinterpret_cast<iconv_t>(-1)) return "no converter to " + std::string(charset);
  std::string out(4 * utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* next = &out[0];
  size_t outLeft = out.size();
  const bool done = iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return done ? out : "cannot convert into " + std::string(charset);
}

std::string Text(Charset charset, const std::string& utf8, const std::string& shiftJis) {
  switch (charset) {
    case Charset::kUtf8: return utf8;
    case Charset::kShiftJis: return shiftJis;
    case Charset::kEucJp: return InCharset(utf8, "EUC-JP");
  }
  return "";
}

class CliCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CliCharsetTest, MessagesArriveInTheStreamsCharset) {
  if (UnderEmulator()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  if (!TerminalsAvailable()) GTEST_SKIP() << kNoTerminals;
  const CharsetCase& c = GetParam();
  std::string environment = c.environment;
  std::unique_ptr<ScratchLocale> locale;
  if (!c.source.empty()) {
    locale = std::make_unique<ScratchLocale>(c.source, c.charmap);
    if (locale->Environment().empty()) GTEST_SKIP() << locale->Missing();
    environment = locale->Environment();
  }
  const Scratch scratch;
  ASSERT_TRUE(
      scratch.PutImage(Join({ProgramDisk(10).Build(), WithoutTrack(UserDisk(), 4).Build()})));
  const RunResult result = RunOnTerminal(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                         {"../image.d88"}, environment, c.terminals);
  using namespace expected;
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, Text(c.out,
                             "プログラムディスクからファイルを切り出します.\nDEMO\nP1\nP2\n"
                             "ユーザディスクまたはシナリオディスクからファイルを切り出します.\n"
                             "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\n",
                             kProgramFiles + kUserFiles));
  EXPECT_EQ(result.err, Text(c.err,
                             "M7: 1792 バイトのうち 1536 バイトしか読み込めませんでした.\n"
                             "M8: 1792 バイトのうち 0 バイトしか読み込めませんでした.\n"
                             "M9: 1792 バイトのうち 0 バイトしか読み込めませんでした.\n",
                             ShortRead("M7", 1792, 1536) + ShortRead("M8", 1792, 0) +
                                 ShortRead("M9", 1792, 0)));
  EXPECT_EQ(RegularFilesIn(scratch.work).size(), 12u);
}

constexpr OnTerminal kTerminals = {true, true};
constexpr OnTerminal kPipes = {false, false};
constexpr OnTerminal kPipeBesideTerminal = {false, true};  // d88pick IMAGE | less
constexpr OnTerminal kTerminalBesidePipe = {true, false};  // d88pick IMAGE 2>log

INSTANTIATE_TEST_SUITE_P(
    D88pick, CliCharsetTest,
    ::testing::Values(
        CharsetCase{"UTF-8 terminals", "LANG=C.UTF-8", "", "", kTerminals, Charset::kUtf8,
                    Charset::kUtf8},
        CharsetCase{"UTF-8 pipes", "LC_ALL=C.UTF-8", "", "", kPipes, Charset::kUtf8,
                    Charset::kUtf8},
        CharsetCase{"C locale terminals: UTF-8", "LC_ALL=C", "", "", kTerminals, Charset::kUtf8,
                    Charset::kUtf8},
        CharsetCase{"C locale pipes: Shift_JIS", "LC_ALL=C", "", "", kPipes, Charset::kShiftJis,
                    Charset::kShiftJis},
        CharsetCase{"C locale pipe beside a terminal", "LC_ALL=C", "", "", kPipeBesideTerminal,
                    Charset::kShiftJis, Charset::kUtf8},
        CharsetCase{"C locale terminal beside a pipe", "LC_ALL=POSIX", "", "", kTerminalBesidePipe,
                    Charset::kUtf8, Charset::kShiftJis},
        CharsetCase{"no locale at all, terminals: UTF-8", "", "", "", kTerminals, Charset::kUtf8,
                    Charset::kUtf8},
        CharsetCase{"no locale at all, pipes: Shift_JIS", "", "", "", kPipes, Charset::kShiftJis,
                    Charset::kShiftJis},
        CharsetCase{"EUC-JP pipes", "", "ja_JP", "EUC-JP", kPipes, Charset::kEucJp,
                    Charset::kEucJp},
        // A locale the system lacks (never generated, as in a
        // container) is taken by the charset its name gives.
        CharsetCase{"a locale not on the system, named UTF-8: pipes", "LANG=xx_XX.UTF-8", "", "",
                    kPipes, Charset::kUtf8, Charset::kUtf8},
        CharsetCase{"a locale not on the system, named utf8: terminals", "LC_CTYPE=xx_XX.utf8", "",
                    "", kTerminals, Charset::kUtf8, Charset::kUtf8},
        CharsetCase{"a locale not on the system, named eucJP: pipes", "LC_ALL=xx_XX.eucJP", "", "",
                    kPipes, Charset::kEucJp, Charset::kEucJp},
        CharsetCase{"a locale not on the system, named ujis: a pipe beside a "
                    "terminal",
                    "LANG=xx_XX.ujis", "", "", kPipeBesideTerminal, Charset::kEucJp,
                    Charset::kEucJp},
        CharsetCase{"Latin-1 terminals cannot hold them: Shift_JIS", "", "en_US", "ISO-8859-1",
                    kTerminals, Charset::kShiftJis, Charset::kShiftJis},
        CharsetCase{"Latin-1 pipes cannot hold them: Shift_JIS", "", "en_US", "ISO-8859-1", kPipes,
                    Charset::kShiftJis, Charset::kShiftJis}),
    CaseName());

TEST(CliTerminal, AnOpenErrorArrivesInTheTerminalsCharset) {
  if (UnderEmulator()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  if (!TerminalsAvailable()) GTEST_SKIP() << kNoTerminals;
  const Scratch scratch;
  const RunResult result = RunOnTerminal(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                         {"missing.d88"}, "LANG=C.UTF-8");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "ファイルをオープンできません.\n");
}

}  // namespace
