// d88diff end to end: each row builds a pair of images, runs the built
// command on them in a scratch folder, and compares the exact standard
// output and error and the exit status, and that no file is written. The
// pairs differ by one thing each: a byte, a sector's mark, a disk, or only
// the container.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/bps_reader.h"
#include "support/case_name.h"
#include "support/command_row.h"
#include "support/expected_files.h"
#include "support/expected_text.h"
#include "support/ips_reader.h"
#include "support/long_track.h"
#include "support/reason_images.h"
#include "support/run_command.h"
#include "support/sanitizer.h"
#include "support/spelling_cases.h"

namespace fs = std::filesystem;

namespace {

// A program disk of 10 slots and a user disk of 5: 240 sectors, 12 files.
Disk Program() { return ProgramDisk(10); }
Disk User() { return UserDisk(5); }
// The sizes here return in many expected lines. A record takes 16 bytes of header and 256 of data,
// so a slot of 16 takes 4,352. The program disk is 688 + 10 * 4352 = 44208 bytes and the user disk
// 688 + 5 * 4352 = 22448, which puts disk 1 at offset 44208 and makes the image 66656 bytes.
Bytes TwoDisks() { return Join({Program().Build(), User().Build()}); }

// The pair's images as functions of what is changed in each disk.
Bytes Changed(
    const std::function<void(Disk&)>& program,
    const std::function<void(Disk&)>& user = [](Disk&) {}) {
  // Both disks are made afresh on every call and changed before they are built, so nothing carries
  // over from one row to the next, and the size fields, track offsets and second disk's position
  // in the built image follow from the change.
  Disk first = Program();
  Disk second = User();
  program(first);
  user(second);
  return Join({first.Build(), second.Build()});
}

// At 16 records a slot the two disks hold 160 + 80 = 240 sectors. Rows that change only the
// container begin with this line and add their container lines after it.
const std::string kSame = "same content: 2 disks, 12 files and 240 sectors\n";
const std::string kUsage =
    "Usage: d88diff [--files | --sectors] [--json]\n"
    "               [--patch PATCH [--export-ips DIR] [--export-bps DIR] [-f]] A B\n";
// This must stay below kUsage: strings at namespace scope in one source are constructed in the
// order they are defined, and the sum below reads kUsage as the program starts.
const std::string kHelp =
    kUsage +
    "Says what differs between the D88 images A and B: the files d88pick leaves\n"
    "from each, byte range by byte range, and the sectors of each disk of A\n"
    "against the same disk of B, by slot and ID. What only the container holds\n"
    "(names, write-protect, media, the track table, where records lie) is said\n"
    "on lines of its own and never counts as a difference. Status 0: the same\n"
    "content, 1: the content differs, 2: trouble. Writes no file but PATCH and\n"
    "the patches of its files.\n"
    "\n"
    "  --files            compare only the files d88pick leaves\n"
    "  --sectors          compare only the sectors\n"
    "  --json             the comparison as one JSON document\n"
    "  --patch PATCH      also write the patch that makes A's files into B's\n"
    "  --export-ips DIR   with --patch: also DIR/NAME.ips for each changed file,\n"
    "                     made from A's (DIR is made if it is missing)\n"
    "  --export-bps DIR   with --patch: also DIR/NAME.bps for each changed file\n"
    "  -f, --force        replace PATCH (and the IPS and BPS files) if it exists\n" +
    expected::kHelpOptions;

// One row: the two images (written as ../a.d88 and ../b.d88) in place of
// the one image of other commands' rows, and the rest as they have it; by
// default the same pair twice, on the command line as A and B.
struct DiffCase : CommandRow<DiffCase> {
  // The images are held as functions and built when a row is run, not when the list is made, so a
  // row with tens of thousands of records costs little until its turn comes.
  std::function<Bytes()> a = TwoDisks;
  std::function<Bytes()> b = TwoDisks;
  // The whole listing of the work folder is held against this, so a stray file fails a row as
  // surely as a missing patch does. The images lie one folder up and are not part of the listing.
  Files leaves;  // the folder's files after the run: none but a patch

  // What is set here is the complete expectation for a pair that is the same. args and out belong
  // to the base, so they are assigned in the body, and a row then overrides only what its own
  // change affects.
  DiffCase() {
    args = {"../a.d88", "../b.d88"};
    out = kSame;
  }
  // Each setter gives back the row itself, as a DiffCase and not as its base, so calls such as
  // Args, Out and Leaves can be chained in any order.
  DiffCase& A(std::function<Bytes()> value) { return Set(a, std::move(value)); }
  DiffCase& B(std::function<Bytes()> value) { return Set(b, std::move(value)); }
  DiffCase& Leaves(Files value) { return Set(leaves, std::move(value)); }
};

DiffCase Row(std::string what) { return NamedRow<DiffCase>(std::move(what)); }

// The records move as wholes, with their IDs and data, so a reversed track has the same content
// and differs only in the order and places of its records. It is a named function so that rows can
// also hand it on as the change to make.
void Reverse(TrackRecords& records) { std::reverse(records.begin(), records.end()); }

// Content that differs: a byte of a file, a byte no file holds, a sector's
// mark, a sector's size, sectors only on one side, a disk missing.
void AddContentCases(std::vector<DiffCase>& cases) {
  // DEMO begins with the first record of slot 2, so byte 5 of that record is the file's offset
  // 0x0005. In a range the offset is in hex and the length after the plus sign in decimal. XOR
  // with 0xFF changes the byte whatever it held.
  cases.push_back(Row("one byte of DEMO")
                      .B([] { return Changed([](Disk& d) { d.tracks[2][0].data[5] ^= 0xFF; }); })
                      .Out("content differs: 1 of 12 files and 1 of 240 sectors\n"
                           "file DEMO: 1 byte differs in 1 range: 0x0005+1\n"
                           "disk 0: 1 of 160 sectors differ (data 1)\n"
                           "  slot 2 C1 H0 R1 N1: data differs, 1 byte\n")
                      .Status(1));
  // M3 starts at R15 of slot 1, so R16 is its second sector: bytes 250 and 251 there are offsets
  // 256 + 250 = 506 = 0x01fa and the one after. The first byte of slot 2 is offset 512 = 0x0200.
  // The four equal bytes between them keep the two ranges apart.
  cases.push_back(Row("two ranges of M3, across its two tracks")
                      .B([] {
                        return Changed([](Disk&) {},
                                       [](Disk& d) {
                                         d.tracks[1][15].data[250] ^= 1;
                                         d.tracks[1][15].data[251] ^= 1;
                                         d.tracks[2][0].data[0] ^= 1;
                                       });
                      })
                      .Out("content differs: 1 of 12 files and 2 of 240 sectors\n"
                           "file M3: 3 bytes differ in 2 ranges: 0x01fa+2 0x0200+1\n"
                           "disk 1: 2 of 80 sectors differ (data 2)\n"
                           "  slot 1 C0 H1 R16 N1: data differs, 2 bytes\n"
                           "  slot 2 C1 H0 R1 N1: data differs, 1 byte\n")
                      .Status(1));
  // No file of the program disk reaches slot 7, so the sector count alone goes up. The status is 1
  // all the same: a difference in sectors is enough without one in the files.
  cases.push_back(Row("a byte that no file holds")
                      .B([] { return Changed([](Disk& d) { d.tracks[7][2].data[0] ^= 1; }); })
                      .Out("content differs: 0 of 12 files and 1 of 240 sectors\n"
                           "disk 0: 1 of 160 sectors differ (data 1)\n"
                           "  slot 7 C3 H1 R3 N1: data differs, 1 byte\n")
                      .Status(1));
  // The bytes are equal, so the sector counts under marked and not under data, and the line names
  // only the mark that differs, A's value before B's.
  cases.push_back(
      Row("one sector marked with a data CRC error, its bytes the same")
          .B([] { return Changed([](Disk& d) { d.tracks[5][1].status = reason::kDataCrcError; }); })
          .Out("content differs: 0 of 12 files and 1 of 240 sectors\n"
               "disk 0: 1 of 160 sectors differ (marked 1)\n"
               "  slot 5 C2 H1 R2 N1: marked differently: status 0x00/0xb0\n")
          .Status(1));
  // The change is made in A here, so the changed values stand first in each pair. The sector falls
  // under both data and marked but counts as one that differs. M9 ends at R15 of slot 4, so R16
  // belongs to no file.
  cases.push_back(Row("a deleted mark and single density, with its bytes changed")
                      .A([] {
                        return Changed([](Disk&) {},
                                       [](Disk& d) {
                                         d.tracks[4][15].deleted = reason::kDeletedData;
                                         d.tracks[4][15].density = reason::kSingleDensity;
                                         d.tracks[4][15].data[9] ^= 1;
                                       });
                      })
                      .Out("content differs: 0 of 12 files and 1 of 240 sectors\n"
                           "disk 1: 1 of 80 sectors differ (data 1 and marked 1)\n"
                           "  slot 4 C2 H0 R16 N1: data differs, 1 byte; marked differently: "
                           "deleted mark 0x10/0x00 and density 0x40/0x00\n")
                      .Status(1));
  // The ID is unchanged, so the two records still match, and the 128 bytes that B lacks count as
  // differing. Everything behind them moves down by 128: the image to 66528, the size field and
  // disk 1's offset to 44080, and the records after R4 on slot 8 with all of slot 9.
  cases.push_back(Row("a sector of 128 bytes against one of 256")
                      .B([] { return Changed([](Disk& d) { d.tracks[8][3].data.resize(128); }); })
                      .Out("content differs: 0 of 12 files and 1 of 240 sectors\n"
                           "disk 0: 1 of 160 sectors differ (data 1)\n"
                           "  slot 8 C4 H0 R4 N1: data differs, 128 bytes, size 256/128\n"
                           "container: image size 66656 / 66528 bytes\n"
                           "container: disk 0: size field 44208 / 44080\n"
                           "container: disk 0: records at other positions on slots 8-9\n"
                           "container: disk 1: offset 44208 / 44080\n")
                      .Status(1));
  // The sectors counted are those of both sides together: slot 6 has R1 to R15 in common, R16 in A
  // and R17 in B, so 17 instead of 16, and the disk 161. B has as many records of the same size as
  // A, so no container line appears.
  cases.push_back(Row("a sector only in A and one only in B")
                      .B([] {
                        return Changed([](Disk& d) {
                          d.tracks[6].pop_back();
                          d.tracks[6].push_back(d.tracks[6].back());
                          d.tracks[6].back().r = 17;
                        });
                      })
                      .Out("content differs: 0 of 12 files and 2 of 241 sectors\n"
                           "disk 0: 2 of 161 sectors differ (only in A 1 and only in B 1)\n"
                           "  slot 6 C3 H0 R16 N1: only in A\n"
                           "  slot 6 C3 H0 R17 N1: only in B\n")
                      .Status(1));
  // A disk without a partner is given as one line with its count, and its 80 sectors are not named
  // one by one. They still count as differing, as do the nine files that came from it. The image
  // is shorter by that disk's 22448 bytes.
  cases.push_back(Row("a disk missing in B: the counts first")
                      .B([] { return Program().Build(); })
                      .Out("disk counts differ: 2 in A, 1 in B\n"
                           "content differs: 9 of 12 files and 80 of 240 sectors\n"
                           "file M1: only in A\nfile M2: only in A\nfile M3: only in A\n"
                           "file M4: only in A\nfile M5: only in A\nfile M6: only in A\n"
                           "file M7: only in A\nfile M8: only in A\nfile M9: only in A\n"
                           "disk 1: only in A, 80 sectors\n"
                           "container: image size 66656 / 44208 bytes\n")
                      .Status(1));
  // Files are compared by name, whichever disk they come from, while disks are paired by their
  // index. The run therefore takes --files: by sectors, a program disk would meet a user disk. The
  // images are equally long, so no line about their size is expected.
  cases.push_back(Row("the disks in the other order: the same files, other sectors")
                      .B([] {
                        return Join({User().Build(), Program().Build()});
                      })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("same content: 12 files\n"
                           "container: disk 0: name \"PROGRAM\" / \"USER\"\n"
                           "container: disk 0: size field 44208 / 22448\n"
                           "container: disk 1: name \"USER\" / \"PROGRAM\"\n"
                           "container: disk 1: size field 22448 / 44208\n"
                           "container: disk 1: offset 44208 / 22448\n"));
  // Both program disks give files of the same three names, and the expected ranges cover those
  // files whole, so the bytes compared are the later disk's. The image grows by one program disk:
  // 66656 + 44208 = 110864.
  cases.push_back(Row("a second program disk in B changes DEMO, P1 and P2 as d88pick leaves them")
                      .B([] {
                        Disk other = Program();
                        for (auto& [slot, records] : other.tracks) {
                          for (SectorRecord& record : records) {
                            // XOR with 0xFF leaves no byte as it was. That is why each of the
                            // three files differs in a single range from its first byte to its
                            // last, with no equal byte to split it.
                            for (uint8_t& byte : record.data) byte ^= 0xFF;
                          }
                        }
                        return Join({Program().Build(), User().Build(), other.Build()});
                      })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("disk counts differ: 2 in A, 3 in B\n"
                           "content differs: 3 of 12 files\n"
                           "file DEMO: 4096 bytes differ in 1 range: 0x0000+4096\n"
                           "file P1: 2048 bytes differ in 1 range: 0x0000+2048\n"
                           "file P2: 2048 bytes differ in 1 range: 0x0000+2048\n"
                           "container: image size 66656 / 110864 bytes\n")
                      .Status(1));
}

// Pairs that differ in the container alone: the same content, status 0, and
// the container's lines.
void AddContainerCases(std::vector<DiffCase>& cases) {
  // Nothing is set: the constructor's defaults are the whole row.
  cases.push_back(Row("identical"));
  cases.push_back(Row("another name, write-protect on, another media byte")
                      .B([] {
                        return Changed([](Disk& d) {
                          // The name is GAME followed by a quote and a backslash. The output puts
                          // a backslash before each of the two, so the quotes around the name
                          // still show where it ends.
                          d.name = "GAME\"\\";
                          d.writeProtect = 0x10;
                          d.mediaType = 0x10;
                        });
                      })
                      .Out(kSame + "container: disk 0: name \"PROGRAM\" / \"GAME\\\"\\\\\"\n"
                                   "container: disk 0: write-protect off / on\n"
                                   "container: disk 0: media 2D / 2DD\n"));
  // The entries past an older table's 160 hold its first record's bytes;
  // here the first of them reads as an offset within the header, which is
  // no slot to list.
  cases.push_back(Row("the older table, its first record's ID an offset in the header")
                      .A([] {
                        // The first record starts where the entry of slot 160 would be, and its
                        // header opens with C, H, R and N. With these values the four bytes are 20
                        // 00 00 00, which read as a little-endian offset give 32, a place inside
                        // the disk's own header.
                        Disk program = Program();
                        program.tracks[0][0].c = 0x20;
                        program.tracks[0][0].r = 0;
                        program.tracks[0][0].n = 0;
                        return Join({reason::OlderTableForm(program), User().Build()});
                      })
                      .B([] {
                        // B gets the same three ID bytes, or the first record would be another
                        // sector on each side and the content would no longer be the same.
                        return Changed([](Disk& d) {
                          d.tracks[0][0].c = 0x20;
                          d.tracks[0][0].r = 0;
                          d.tracks[0][0].n = 0;
                        });
                      })
                      .Out(kSame + "container: image size 66640 / 66656 bytes\n"
                                   "container: disk 0: track table 160 / 164 slots\n"
                                   "container: disk 0: size field 44192 / 44208\n"
                                   "container: disk 0: records at other positions on slots 0-9\n"
                                   "container: disk 1: offset 44192 / 44208\n"));
  // Four table entries of 4 bytes fewer make the header 16 bytes shorter, so every record of disk
  // 0 lies 16 bytes lower and all ten slots are listed. Disk 1 moves as a whole: its offset
  // changes, but its records keep their places within it. Read as an entry, the first record's ID
  // bytes 00 00 01 01 give 16842752, far past the image's end.
  cases.push_back(Row("the older table of 160 slots")
                      .B([] {
                        return Join({reason::OlderTableForm(Program()), User().Build()});
                      })
                      .Out(kSame + "container: image size 66656 / 66640 bytes\n"
                                   "container: disk 0: track table 164 / 160 slots\n"
                                   "container: disk 0: size field 44208 / 44192\n"
                                   "container: disk 0: records at other positions on slots 0-9\n"
                                   "container: disk 1: offset 44208 / 44192\n"));
  // Sectors are matched by ID, so the content stays the same. A reversed track gives two container
  // lines, one for the order of its records and one for their places, and each disk gets lines of
  // its own.
  cases.push_back(Row("the records of two tracks in reverse order")
                      .B([] {
                        return Changed([](Disk& d) { Reverse(d.tracks[3]); },
                                       [](Disk& d) { Reverse(d.tracks[0]); });
                      })
                      .Out(kSame + "container: disk 0: records in another order on slots 3\n"
                                   "container: disk 0: records at other positions on slots 3\n"
                                   "container: disk 1: records in another order on slots 0\n"
                                   "container: disk 1: records at other positions on slots 0\n"));
  // A's slot runs R1, R2 to R16, changed R1, and B's runs R1, changed R1, R2 to R16. The first R1
  // meets the first and the second meets the second, so nothing differs. Matching by position, or
  // by ID alone without counting occurrences, would pair a plain R1 with a changed one. The added
  // record makes 241 sectors.
  cases.push_back(Row("two records of one ID: each matched with the same one of the other")
                      .A([] {
                        return Changed([](Disk& d) {
                          d.tracks[9].push_back(d.tracks[9][0]);
                          d.tracks[9].back().data[0] ^= 1;
                        });
                      })
                      .B([] {
                        return Changed([](Disk& d) {
                          d.tracks[9].insert(d.tracks[9].begin(), d.tracks[9][0]);
                          d.tracks[9][1].data[0] ^= 1;
                        });
                      })
                      .Out("same content: 2 disks, 12 files and 241 sectors\n"
                           "container: disk 0: records in another order on slots 9\n"
                           "container: disk 0: records at other positions on slots 9\n"));
}

// A record of another size code is another sector, whatever its bytes; the
// slots past an older table's 160 are compared as any other.
void AddIdCases(std::vector<DiffCase>& cases) {
  // N is part of a sector's ID, so R3 N1 and R3 N2 do not match, and one changed byte gives two
  // sectors that differ, 161 on the disk in all. The data stays at 256 bytes, so nothing moves and
  // no container line is expected.
  cases.push_back(Row("a record whose N alone differs: a sector only in each")
                      .B([] { return Changed([](Disk& d) { d.tracks[7][2].n = 2; }); })
                      .Out("content differs: 0 of 12 files and 2 of 241 sectors\n"
                           "disk 0: 2 of 161 sectors differ (only in A 1 and only in B 1)\n"
                           "  slot 7 C3 H1 R3 N1: only in A\n"
                           "  slot 7 C3 H1 R3 N2: only in B\n")
                      .Status(1));
  // Slot 161 lies on cylinder 80, side 1, since 161 = 2 * 80 + 1, and holds a single record here.
  // The value is captured by copy because the function is called long after this one has returned.
  const auto slot161 = [](uint8_t first) {
    return [first] {
      return Changed([first](Disk& d) {
        d.tracks[161] = StandardTrack(161, 1);
        d.tracks[161][0].data[0] = first;
      });
    };
  };
  cases.push_back(Row("a byte of slot 161, past an older table's 160")
                      .A(slot161(1))
                      .B(slot161(2))
                      .Out("content differs: 0 of 12 files and 1 of 241 sectors\n"
                           "disk 0: 1 of 161 sectors differ (data 1)\n"
                           "  slot 161 C80 H1 R1 N1: data differs, 1 byte\n")
                      .Status(1));
}

// Every record of a slot is compared, however many it holds, up to more
// than any real track; a walk that runs on past that is compared in part,
// and said.
void AddLongTrackCases(std::vector<DiffCase>& cases) {
  // Slot 100 is free on a program disk of ten slots, so the long track adds records and replaces
  // none. Both functions keep copies of the change and the count, as they are called when the row
  // is run and these parameters are gone by then.
  const auto withTrack = [](std::function<void(TrackRecords&)> change, int count) {
    return [=] {
      return Changed([=](Disk& d) {
        d.tracks[100] = LongTrack(count);
        change(d.tracks[100]);
      });
    };
  };
  const auto same = [](TrackRecords&) {};
  // 600 is more than a real track holds, and 65535 is the most that is compared. The second count
  // shows that a slot exactly at the limit is still compared in full, with status 0 and no word of
  // a part. The sectors are then 240 + 65535 = 65775.
  for (const int count : {600, 65535}) {
    const std::string records = std::to_string(count);
    const std::string sectors = std::to_string(240 + count);
    cases.push_back(Row("a slot of " + records + " records, the same")
                        .A(withTrack(same, count))
                        .B(withTrack(same, count))
                        .Out("same content: 2 disks, 12 files and " + sectors + " sectors\n"));
    // Almost every record is far from its partner here, so this holds only if the matching goes by
    // ID over the whole slot and not by place or within a short distance.
    cases.push_back(Row("a slot of " + records + " records, in reverse order")
                        .A(withTrack(same, count))
                        .B(withTrack(Reverse, count))
                        .Out("same content: 2 disks, 12 files and " + sectors +
                             " sectors\n"
                             "container: disk 0: records in another order on slots 100\n"
                             "container: disk 0: records at other positions on slots 100\n"));
  }
  // The IDs of a long track count up with the record's index, R through its low byte and C through
  // the byte above. Index 599 = 2 * 256 + 87 is therefore C2 R87.
  cases.push_back(Row("a slot of 600 records, one byte of the 600th changed")
                      .A(withTrack(same, 600))
                      .B(withTrack([](TrackRecords& track) { track[599].data[3] ^= 1; }, 600))
                      .Out("content differs: 0 of 12 files and 1 of 840 sectors\n"
                           "disk 0: 1 of 760 sectors differ (data 1)\n"
                           "  slot 100 C2 H1 R87 N0: data differs, 1 byte\n")
                      .Status(1));
  // 70,000 records whose counts never end the walk: past the 65,535 compared.
  const auto endless = [](TrackRecords& track) {
    // The walk of a slot ends by the record count in the headers. With a count of 0 in every
    // record it is not stopped there and goes on until the limit on the records compared cuts it
    // off.
    for (SectorRecord& record : track) record.count = 0;
  };
  // Of the 70,000 records 65,535 are compared, which makes 160 + 65535 = 65695 sectors on disk 0
  // and 65775 in the pair. No difference is found, yet the output does not say that the content is
  // the same, and the status is 2, because the records past the limit could still differ.
  cases.push_back(Row("a slot whose walk runs on past the records compared")
                      .A(withTrack(endless, 70000))
                      .B(withTrack(endless, 70000))
                      .Out("no difference in what is compared, but not all is: 12 files and "
                           "65775 sectors\n"
                           "disk 0: none of 65695 sectors differ as far as they are compared\n"
                           "  compared in part, past their first 65535 records: slots 100\n")
                      .Err("d88diff: disk 0: slots 100 run on past the 65535 records that are "
                           "compared, and are compared in part\n")
                      .Status(2));
}

// A wrong command line: the reason, then the usage line, status 2; one row
// for each reason the line can have.
void AddWrongLineCases(std::vector<DiffCase>& cases,
                       const std::vector<std::pair<std::vector<std::string>, std::string>>& wrong) {
  // The row is named after its arguments, and an empty one is shown as two quotes, since it would
  // leave no trace in the name otherwise. Standard output must stay empty, so a wrong line is
  // refused before anything is compared.
  for (const auto& [args, reason] : wrong) {
    std::string what = "usage for";
    for (const std::string& arg : args) what += " " + (arg.empty() ? std::string("''") : arg);
    cases.push_back(
        Row(what).Args(args).Out("").Err(WrongLine("d88diff", reason, kUsage)).Status(2));
  }
}

void AddCommandLineCases(std::vector<DiffCase>& cases) {
  // Where a line is wrong in two ways, the reason expected shows which check comes first: -x alone
  // also lacks both names, but the unknown option is what is said.
  AddWrongLineCases(
      cases, {{{}, "too few names: A and B are missing"},
              {{"../a.d88"}, "too few names: B is missing"},
              {{"../a.d88", "../b.d88", "../a.d88"}, "too many names: only A and B are taken"},
              {{"--json", "--json", "../a.d88", "../b.d88"}, "--json is given twice"},
              {{"--bytes", "../a.d88", "../b.d88"}, "unknown option --bytes"},
              {{"-x"}, "unknown option -x"},
              {{"../a.d88", "--version", "../b.d88"}, "--version takes no other argument"}});
  cases.push_back(Row("help").Args({"--help"}).Out(kHelp));
  cases.push_back(Row("short help").Args({"-h"}).Out(kHelp));
  // PROJECT_VERSION is a string literal from the build and is joined to its neighbours when this
  // is compiled, so the row needs no change for a new version.
  cases.push_back(Row("version").Args({"--version"}).Out("d88diff " PROJECT_VERSION "\n"));
  cases.push_back(Row("A cannot be opened")
                      .Args({"../nosuch.d88", "../b.d88"})
                      .Out("")
                      .Err("d88diff: cannot open ../nosuch.d88: No such file or directory\n")
                      .Status(2));
  // The command runs in the work folder, so the dot is that folder itself. NativeOnly leaves the
  // row out under the emulator, where the system's wording for this error cannot be relied on.
  cases.push_back(Row("B is a folder")
                      .Args({"../a.d88", "."})
                      .Out("")
                      .Err("d88diff: cannot open .: Is a directory\n")
                      .Status(2)
                      .NativeOnly());
  // The pair is the same and would give status 0. A result that could not be written must not pass
  // as that, so the status is 2 and the reason goes to standard error.
  cases.push_back(Row("standard output lost")
                      .With(Streams::kOutputLost)
                      .Out("")
                      .Err("d88diff: cannot write standard output\n")
                      .Status(2));
  // The same change as in the row for one byte of DEMO, so the next three rows show which parts of
  // that row's output each switch keeps.
  const auto oneByte = [] { return Changed([](Disk& d) { d.tracks[2][0].data[5] ^= 0xFF; }); };
  // With one of the two views chosen, the first line counts only what that view compares: here the
  // files are left out of the count as well as out of the list.
  cases.push_back(Row("--sectors alone, options after the names")
                      .B(oneByte)
                      .Args({"../a.d88", "../b.d88", "--sectors"})
                      .Out("content differs: 1 of 240 sectors\n"
                           "disk 0: 1 of 160 sectors differ (data 1)\n"
                           "  slot 2 C1 H0 R1 N1: data differs, 1 byte\n")
                      .Status(1));
  cases.push_back(Row("--files alone")
                      .B(oneByte)
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("content differs: 1 of 12 files\n"
                           "file DEMO: 1 byte differs in 1 range: 0x0005+1\n")
                      .Status(1));
  // The two switches do not exclude each other. Given together they yield the same output as
  // neither of them.
  cases.push_back(Row("--files and --sectors: both")
                      .B(oneByte)
                      .Args({"--files", "--sectors", "../a.d88", "../b.d88"})
                      .Out("content differs: 1 of 12 files and 1 of 240 sectors\n"
                           "file DEMO: 1 byte differs in 1 range: 0x0005+1\n"
                           "disk 0: 1 of 160 sectors differ (data 1)\n"
                           "  slot 2 C1 H0 R1 N1: data differs, 1 byte\n")
                      .Status(1));
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// B with two bytes of DEMO and one of M9 changed: the patch's two files.
Bytes TwoFilesChanged() {
  // The first change is DEMO's byte 5. The second is the last two bytes of M9, whose seventh and
  // last sector is R15 of slot 4: 6 * 256 + 254 = 1790 = 0x06fe. The two bytes are neighbours, so
  // each file has a single run.
  return Changed([](Disk& d) { d.tracks[2][0].data[5] ^= 0xFF; },
                 [](Disk& d) {
                   d.tracks[4][14].data[255] ^= 0x0F;
                   d.tracks[4][14].data[254] ^= 0x0F;
                 });
}

// Shared by the rows that write a patch and by the export test. Lines about what was written are
// expected after it, so the view itself must not depend on --patch.
const std::string kTwoFilesView =
    "content differs: 2 of 12 files and 2 of 240 sectors\n"
    "file DEMO: 1 byte differs in 1 range: 0x0005+1\n"
    "file M9: 2 bytes differ in 1 range: 0x06fe+2\n"
    "disk 0: 1 of 160 sectors differ (data 1)\n"
    "  slot 2 C1 H0 R1 N1: data differs, 1 byte\n"
    "disk 1: 1 of 80 sectors differ (data 1)\n"
    "  slot 4 C2 H0 R15 N1: data differs, 2 bytes\n";

// The patch is compared as exact text, so its layout, key order and indentation are part of what
// is tested. Its path is the bare name a.d88, although the command is given ../a.d88. Only the
// bytes that depend on the builder's filling are worked out here.
std::string TwoFilesPatch() {
  const Disk program = Program();
  const Disk user = User();
  // Two lower-case digits, the high half first: 0x5a becomes 5a. The changed values passed in
  // below are int after the XOR and fit a byte again, since both operands do.
  const auto hex = [](uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0xF]};
  };
  // The values before the change are read from freshly built disks, so the expected patch follows
  // the builder if it fills its sectors differently. The disks are const, which rules out the
  // subscript on tracks, as that could insert a slot; at() only looks one up.
  const uint8_t demo = program.tracks.at(2)[0].data[5];
  const uint8_t m9a = user.tracks.at(4)[14].data[254];
  const uint8_t m9b = user.tracks.at(4)[14].data[255];
  return std::string("{\n") +
         "  \"schema\": 1,\n"
         "  \"image\": {\n"
         "    \"path\": \"a.d88\",\n"
         "    \"size\": 66656,\n"
         "    \"disks\": [\n"
         "      {\"index\": 0, \"kind\": \"program\", \"name_hex\": \"50524f4752414d\"},\n"
         "      {\"index\": 1, \"kind\": \"user\", \"name_hex\": \"55534552\"}\n"
         "    ]\n"
         "  },\n"
         "  \"files\": [\n"
         "    {\n"
         "      \"name\": \"DEMO\",\n"
         "      \"disk\": 0,\n"
         "      \"length\": 4096,\n"
         "      \"runs\": [\n"
         "        {\"offset\": \"0005\", \"from\": \"" +
         hex(demo) + "\", \"to\": \"" + hex(demo ^ 0xFF) +
         "\"}\n"
         "      ]\n"
         "    },\n"
         "    {\n"
         "      \"name\": \"M9\",\n"
         "      \"disk\": 1,\n"
         "      \"length\": 1792,\n"
         "      \"runs\": [\n"
         "        {\"offset\": \"06fe\", \"from\": \"" +
         hex(m9a) + hex(m9b) + "\", \"to\": \"" + hex(m9a ^ 0x0F) + hex(m9b ^ 0x0F) +
         "\"}\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

// --patch PATCH writes the patch of A's files into B's, beside the view;
// an existing PATCH is replaced only with --force.
void AddPatchCases(std::vector<DiffCase>& cases) {
  // This runs in the work folder before the command does. The content is no patch at all, so a row
  // can tell at once whether the file was left alone or replaced.
  const auto older = [](const fs::path& dir) {
    WriteBytes((dir / "p.json").string(), AsBytes("old"));
  };
  // A patch that is written does not change the meaning of the status: it is still 1, because the
  // content differs. The line about the patch comes after the view, and the runs are counted over
  // both files.
  cases.push_back(Row("--patch writes the patch of the files that differ")
                      .B(TwoFilesChanged)
                      .Args({"--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out(kTwoFilesView + "patch p.json written: 2 files, 2 runs\n")
                      .Status(1)
                      .Leaves({{"p.json", AsBytes(TwoFilesPatch())}}));
  // The patch is written even when there is nothing to change, with an empty list of files, so a
  // caller who asked for PATCH finds it after status 0 as well.
  cases.push_back(Row("--patch of the same content: a patch that changes nothing")
                      .Args({"../a.d88", "../b.d88", "--patch", "p.json"})
                      .Out(kSame + "patch p.json written: 0 files, 0 runs\n")
                      .Leaves({{"p.json", AsBytes(R"({
  "schema": 1,
  "image": {
    "path": "a.d88",
    "size": 66656,
    "disks": [
      {"index": 0, "kind": "program", "name_hex": "50524f4752414d"},
      {"index": 1, "kind": "user", "name_hex": "55534552"}
    ]
  },
  "files": []
}
)")}}));
  // Standard output is empty although the images differ, so the check for PATCH comes before the
  // comparison and not at the moment of writing.
  cases.push_back(Row("--patch over an existing file: refused before anything")
                      .B(TwoFilesChanged)
                      .Prepare(older)
                      .Args({"--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out("")
                      .Err("d88diff: p.json exists: -f or --force replaces it\n")
                      .Status(2)
                      .Leaves({{"p.json", AsBytes("old")}}));
  // Leaves holds the whole new text, so the old content must be gone completely and not merely
  // overwritten at its start.
  cases.push_back(Row("--patch over an existing file with -f: replaced")
                      .B(TwoFilesChanged)
                      .Prepare(older)
                      .Args({"-f", "--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out(kTwoFilesView + "patch p.json written: 2 files, 2 runs\n")
                      .Status(1)
                      .Leaves({{"p.json", AsBytes(TwoFilesPatch())}}));
  // Force allows an existing file to be replaced, but not one of the two images: this check stands
  // whatever the options say.
  cases.push_back(Row("--patch naming B, even with --force: refused")
                      .Args({"--force", "--patch", "../b.d88", "../a.d88", "../b.d88"})
                      .Out("")
                      .Err("d88diff: ../b.d88 is one of the images: no patch is written over it\n")
                      .Status(2));
  // The comparison itself succeeds and its view is printed, but the patch asked for cannot express
  // a new file, so the status is 2 instead of the 1 that the differences alone would give. Of the
  // nine files only the first is named, and no p.json may be left behind.
  cases.push_back(Row("--patch when B leaves files that A does not")
                      .A([] { return Program().Build(); })
                      .Args({"--files", "--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out("disk counts differ: 1 in A, 2 in B\n"
                           "content differs: 9 of 12 files\n"
                           "file M1: only in B\nfile M2: only in B\nfile M3: only in B\n"
                           "file M4: only in B\nfile M5: only in B\nfile M6: only in B\n"
                           "file M7: only in B\nfile M8: only in B\nfile M9: only in B\n"
                           "container: image size 44208 / 66656 bytes\n")
                      .Err("d88diff: p.json not written: B leaves M1, which A does not, and a "
                           "patch changes only A's files\n")
                      .Status(2));
  // An empty value and a missing one give the same reason. With --sectors no files are compared,
  // and a patch is made of files, which is why those two cannot go together.
  AddWrongLineCases(cases, {{{"-f", "../a.d88", "../b.d88"}, "--force needs --patch"},
                            {{"--patch", "", "../a.d88", "../b.d88"}, "--patch needs a value"},
                            {{"--sectors", "--patch", "p.json", "../a.d88", "../b.d88"},
                             "--patch and --sectors exclude each other"},
                            {{"../a.d88", "../b.d88", "--patch"}, "--patch needs a value"}});
}

// A side that d88pick finds no disk in is said, each such side on a line of
// its own, and nothing is compared: an archive, an empty file, text, zeros.
void AddNotAnImageCases(std::vector<DiffCase>& cases) {
  const auto zip = [] { return packed::Zip("game.d88", TwoDisks()); };
  // A's line is the same in both rows that use it, and it comes first: the sides are reported in
  // the order of the command line.
  const std::string zipA = "d88diff: ../a.d88 is a ZIP archive, not a D88 image: unpack it first\n";
  cases.push_back(
      Row("two ZIP archives of images that differ")
          .A(zip)
          .B([] {
            // The images inside the archives differ, and still the status is 2 and not 1: the
            // archives are not opened, and their own bytes are not compared in place of the
            // images.
            return packed::Zip("game.d88",
                               Changed([](Disk& d) { d.tracks[2][0].data[5] ^= 0xFF; }));
          })
          .Out("")
          .Err(zipA + "d88diff: ../b.d88 is a ZIP archive, not a D88 image: unpack it first\n")
          .Status(2));
  // Each side is named by what it is, so a pair of two kinds gives two different lines.
  cases.push_back(
      Row("a ZIP archive against a gzip file")
          .A(zip)
          .B([] { return packed::Gzip(TwoDisks()); })
          .Out("")
          .Err(zipA + "d88diff: ../b.d88 is a gzip file, not a D88 image: unpack it first\n")
          .Status(2));
  cases.push_back(Row("text against an empty file")
                      .A(packed::Text)
                      .B([] { return Bytes(); })
                      .Out("")
                      .Err("d88diff: ../a.d88 holds no D88 disk\n"
                           "d88diff: ../b.d88 holds no D88 disk\n")
                      .Status(2));
  // Two mebibytes of zeros are large enough to hold disks, but no header among them describes one.
  // B is a proper image and gets no line. The work folder must stay empty, so no patch is written
  // either.
  cases.push_back(Row("zeros against an image, with --patch: no patch either")
                      .A([] { return Bytes(2 << 20, 0); })
                      .Args({"--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out("")
                      .Err("d88diff: ../a.d88 holds no D88 disk\n")
                      .Status(2));
}

// An image that ends inside a disk is compared as far as it goes, and said;
// only the bytes both sides read are compared as content, and no patch is
// made of such an image.
void AddCutOffCases(std::vector<DiffCase>& cases) {
  cases.push_back(Row("B ends inside its second disk's first track")
                      .B([] {
                        // The cut leaves 44208 + 688 + 100 = 44996 bytes. The second disk's header
                        // is complete, so the disk is still counted and no line about disk counts
                        // appears, but too little of its first track is left to give any of the M
                        // files.
                        Bytes image = TwoDisks();
                        image.resize(Program().Build().size() + kDiskHeaderSize + 100);
                        return image;
                      })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("content differs: 9 of 12 files\n"
                           "file M1: only in A\nfile M2: only in A\nfile M3: only in A\n"
                           "file M4: only in A\nfile M5: only in A\nfile M6: only in A\n"
                           "file M7: only in A\nfile M8: only in A\nfile M9: only in A\n"
                           "container: image size 66656 / 44996 bytes\n")
                      .Err("d88diff: ../b.d88 ends inside disk 1\n")
                      .Status(2));
  // B's user disk ends inside M3's second sector: M1 and M2 whole, M3 with
  // 256 of its 1,792 bytes, the rest none.
  const auto cutInsideM3 = [] {
    // R16 of slot 1 is the 32nd record of the user disk, so its header starts at 44208 + 688 + 31
    // * 272 = 53328. With that header and 100 bytes of data kept, the image ends at 53444.
    Bytes image = TwoDisks();
    image.resize(RecordOffset(Program().Build().size(), 1, 16) + kRecordHeaderSize + 100);
    return image;
  };
  // M3's first sector, R15, is whole and gives 256 bytes; the 100 bytes left of R16 do not count
  // as read for the file. M1 and M2 lie before the cut and are equal, which leaves 7 of the 12. A
  // patch made from this would rest on bytes that B does not have, so none is written.
  cases.push_back(Row("B cut inside a record's data: what both read is compared, no patch")
                      .B(cutInsideM3)
                      .Args({"--files", "--patch", "p.json", "../a.d88", "../b.d88"})
                      .Out("content differs: 7 of 12 files\n"
                           "file M3: B reads 256 of 1792 bytes (the image ends)\n"
                           "file M4: B reads 0 of 1792 bytes (the image ends)\n"
                           "file M5: B reads 0 of 1792 bytes (the image ends)\n"
                           "file M6: B reads 0 of 1792 bytes (the image ends)\n"
                           "file M7: B reads 0 of 1792 bytes (the image ends)\n"
                           "file M8: B reads 0 of 1792 bytes (the image ends)\n"
                           "file M9: B reads 0 of 1792 bytes (the image ends)\n"
                           "container: image size 66656 / 53444 bytes\n")
                      .Err("d88diff: ../b.d88 ends inside disk 1\n"
                           "d88diff: p.json not written: an image was not read in full\n")
                      .Status(2));
  // The cut R16 and the 48 sectors of slots 2 to 4 make 49. The view names the first 16 of them,
  // the cut one and 15 only in A, and counts the other 33. The 100 bytes that both sides hold are
  // equal, so R16 falls under cut off and not under data.
  cases.push_back(Row("a sector the image's end cuts: compared as far as both hold it, said")
                      .B(cutInsideM3)
                      .Args({"--sectors", "../a.d88", "../b.d88"})
                      .Out("content differs: 49 of 240 sectors\n"
                           "disk 1: 49 of 80 sectors differ (only in A 48 and cut off 1)\n"
                           "  slot 1 C0 H1 R16 N1: B holds 100 of its 256 bytes (the image ends)\n"
                           "  slot 2 C1 H0 R1 N1: only in A\n"
                           "  slot 2 C1 H0 R2 N1: only in A\n"
                           "  slot 2 C1 H0 R3 N1: only in A\n"
                           "  slot 2 C1 H0 R4 N1: only in A\n"
                           "  slot 2 C1 H0 R5 N1: only in A\n"
                           "  slot 2 C1 H0 R6 N1: only in A\n"
                           "  slot 2 C1 H0 R7 N1: only in A\n"
                           "  slot 2 C1 H0 R8 N1: only in A\n"
                           "  slot 2 C1 H0 R9 N1: only in A\n"
                           "  slot 2 C1 H0 R10 N1: only in A\n"
                           "  slot 2 C1 H0 R11 N1: only in A\n"
                           "  slot 2 C1 H0 R12 N1: only in A\n"
                           "  slot 2 C1 H0 R13 N1: only in A\n"
                           "  slot 2 C1 H0 R14 N1: only in A\n"
                           "  slot 2 C1 H0 R15 N1: only in A\n"
                           "  and 33 more\n"
                           "container: image size 66656 / 53444 bytes\n")
                      .Err("d88diff: ../b.d88 ends inside disk 1\n")
                      .Status(2));
  // A's P2 holds zeros, and B has no P2 at all: d88pick would write the same
  // bytes of both, but B's are no bytes of its disk.
  cases.push_back(Row("A's all-zero P2 against B's missing P2: they differ")
                      .A([] {
                        // P2 lies on slot 9. The whole slot is filled with zeros at its full size,
                        // so A's layout stays as it was and only B's missing track moves anything:
                        // 16 * 272 = 4352 bytes, from 44208 to 39856. The status is 1 and not 2,
                        // because a record that is not there is a property of the disk and not an
                        // image read only in part.
                        return Changed([](Disk& d) {
                          for (SectorRecord& record : d.tracks[9]) record.data.assign(256, 0);
                        });
                      })
                      .B([] { return Changed([](Disk& d) { d.tracks.erase(9); }); })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("content differs: 1 of 12 files\n"
                           "file P2: B reads 0 of 2048 bytes (a record is missing)\n"
                           "container: image size 66656 / 62304 bytes\n"
                           "container: disk 0: size field 44208 / 39856\n"
                           "container: disk 1: offset 44208 / 39856\n")
                      .Status(1));
  // Here the cut falls 300 bytes into the 688 of the second disk's header, and a disk without a
  // complete header is not counted, so the counts differ. The cut is still reported, which is what
  // makes the status 2.
  cases.push_back(Row("a whole set against the same set cut inside its second disk's header")
                      .B([] {
                        Bytes image = TwoDisks();
                        image.resize(Program().Build().size() + 300);
                        return image;
                      })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("disk counts differ: 2 in A, 1 in B\n"
                           "content differs: 9 of 12 files\n"
                           "file M1: only in A\nfile M2: only in A\nfile M3: only in A\n"
                           "file M4: only in A\nfile M5: only in A\nfile M6: only in A\n"
                           "file M7: only in A\nfile M8: only in A\nfile M9: only in A\n"
                           "container: image size 66656 / 44508 bytes\n")
                      .Err("d88diff: ../b.d88 ends inside disk 1\n")
                      .Status(2));
  // Disks past the 64th are read by no command: two sets that differ only
  // there are not said to be the same.
  const auto set = [](uint8_t last) {
    // There are 66 equal disks and then one whose DEMO starts with another byte. The changed disk
    // has index 66, beyond the 64 that are read, so a file taken from it would show up as a
    // difference.
    return [last] {
      std::vector<Bytes> disks(66, ProgramDisk(3).Build());
      Disk changed = ProgramDisk(3);
      changed.tracks[2][0].data[0] = last;
      disks.push_back(changed.Build());
      return Join(disks);
    };
  };
  // The first line says only what was found in the disks that were read. The messages and status 2
  // tell a caller that this is not the whole answer, once for each side.
  cases.push_back(Row("67-disk sets that differ only in their last disk")
                      .A(set(1))
                      .B(set(2))
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("same content: 3 files\n")
                      .Err("d88diff: ../a.d88 holds disks past the 64th, which are not compared\n"
                           "d88diff: ../b.d88 holds disks past the 64th, which are not compared\n")
                      .Status(2));
}

// The disks are counted as d88info counts them: neither a header that a size
// field of 0 leads back to nor the zero padding after the last disk is a
// disk of its own.
void AddDiskCountCases(std::vector<DiffCase>& cases) {
  // Three headers' worth of zeros add 3 * 688 = 2064 bytes, which makes 68720. They show only in
  // the image's size: neither the disk counts nor the status change.
  cases.push_back(Row("zero padding after the disks")
                      .A([] {
                        return Join({TwoDisks(), Bytes(3 * kDiskHeaderSize, 0)});
                      })
                      .Out(kSame + "container: image size 68720 / 66656 bytes\n"));
  cases.push_back(Row("a size field of 0, indexed again and again: one disk")
                      .A([] { return reason::SizeFieldZero().Build(); })
                      .B([] { return reason::SizeFieldZero().Build(); })
                      .Out("same content: 1 disk, 0 files and 0 sectors\n"));
  // No line about disk counts is expected, so the image with the size field of 0 counts as one
  // disk, like B. It gives no files, so B's three are all only in B. B's size field is 688 + 3 *
  // 4352 = 13744.
  cases.push_back(Row("a size field of 0 against one disk: the counts alike")
                      .A([] { return reason::SizeFieldZero().Build(); })
                      .B([] { return ProgramDisk(3).Build(); })
                      .Args({"--files", "../a.d88", "../b.d88"})
                      .Out("content differs: 3 of 3 files\n"
                           "file DEMO: only in B\nfile P1: only in B\nfile P2: only in B\n"
                           "container: disk 0: size field 0 / 13744\n")
                      .Status(1));
}

// The list is built twice, for the DiffCli rows and again for the test of the manual page's keys.
// A row with just the two names and a status other than 2 therefore also adds its JSON document to
// that test.
std::vector<DiffCase> AllCases() {
  std::vector<DiffCase> cases;
  AddContentCases(cases);
  AddContainerCases(cases);
  AddLongTrackCases(cases);
  AddIdCases(cases);
  AddCommandLineCases(cases);
  AddPatchCases(cases);
  AddNotAnImageCases(cases);
  AddCutOffCases(cases);
  AddDiskCountCases(cases);
  return cases;
}

RunResult RunDiff(const Scratch& scratch, const Bytes& a, const Bytes& b,
                  const std::vector<std::string>& args, Streams streams = Streams::kSeparate) {
  // The images go into the scratch root and the command runs in the work folder below it, hence
  // the ../ in the arguments. This function returns a value, so it uses EXPECT: the ASSERT macros
  // leave by a plain return and fit only void functions.
  EXPECT_TRUE(WriteBytes(scratch.root.File("a.d88"), a));
  EXPECT_TRUE(WriteBytes(scratch.root.File("b.d88"), b));
  return RunIn(scratch.work, CommandFor("D88DIFF_COMMAND", D88DIFF_PATH), args, streams);
}

class DiffCli : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffCli, GivesExactOutputAndStatus) {
  const DiffCase& row = GetParam();
  if (row.nativeOnly && UnderEmulator()) GTEST_SKIP() << "needs what only the native build has";
  const Scratch scratch;
  // The preparation must come before the run, as it puts in place the file that the command is to
  // find.
  if (row.prepare) row.prepare(scratch.work);
  const RunResult result = RunDiff(scratch, row.a(), row.b(), row.args, row.streams);
  // The four checks do not stop at the first that fails, so a broken row shows its output, its
  // messages, its status and the files it left together.
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, row.err);
  EXPECT_EQ(result.status, row.status);
  EXPECT_EQ(RegularFilesIn(scratch.work), row.leaves);
}

INSTANTIATE_TEST_SUITE_P(Pairs, DiffCli, ::testing::ValuesIn(AllCases()), CaseName());

// The JSON document of a pair that differs in a byte of DEMO, a sector's
// mark and a disk only in A, and in its first disk's name.
Bytes JsonA() { return Join({Program().Build(), User().Build()}); }
// The program disk alone, so disk 1 and the nine M files are only in A. With DEMO that makes 10
// files that differ, and with two sectors of disk 0, 2 + 80 = 82 sectors.
Bytes JsonB() {
  Disk program = Program();
  program.name = "OTHER";
  program.tracks[2][0].data[5] ^= 0xFF;
  program.tracks[0][0].status = reason::kIdCrcError;
  // One byte less makes R1 of slot 0 differ in data as well as in its mark, and it makes sizes and
  // held bytes differ between the sides. The image becomes 44208 - 1 = 44207 bytes long.
  program.tracks[0][0].data.resize(255);
  return program.Build();
}

// Only the document's beginning, up to the first file that B lacks, is held to its exact text; it
// fixes the key order, the indentation and how lists are laid out. For M1 read_b is null, since B
// has no such file, where 0 would mean a file of which nothing could be read.
const char kJson[] = R"({
  "schema": 2,
  "a": {
    "path": "../a.d88",
    "disks": 2
  },
  "b": {
    "path": "../b.d88",
    "disks": 1
  },
  "same_content": false,
  "files_differing": 10,
  "sectors_differing": 82,
  "files": [
    {
      "name": "DEMO",
      "presence": "both",
      "length": 4096,
      "read_a": 4096,
      "read_b": 4096,
      "short_a": null,
      "short_b": null,
      "differing_bytes": 1,
      "ranges": [
        {
          "offset": 5,
          "length": 1
        }
      ]
    },
    {
      "name": "P1",
      "presence": "both",
      "length": 2048,
      "read_a": 2048,
      "read_b": 2048,
      "short_a": null,
      "short_b": null,
      "differing_bytes": 0,
      "ranges": []
    },
    {
      "name": "P2",
      "presence": "both",
      "length": 2048,
      "read_a": 2048,
      "read_b": 2048,
      "short_a": null,
      "short_b": null,
      "differing_bytes": 0,
      "ranges": []
    },
    {
      "name": "M1",
      "presence": "only-in-a",
      "length": 1792,
      "read_a": 1792,
      "read_b": null,
      "short_a": null,
      "short_b": null,
      "differing_bytes": 0,
      "ranges": []
    },
)";

// A user disk before the program disk: the files come in d88pick's order,
// each with what each side read of it and why not all.
// The first 4,096 sectors of a disk pair that differ are named, and the
// rest counted, to the last one.
TEST(DiffJson, NamesTheFirstSectorsThatDifferAndCountsTheRest) {
  const Scratch scratch;
  // A salt of 0 leaves the track as it was, and a salt of 1 flips a bit in the first byte of each
  // record. All 5000 records therefore differ by one byte, and nothing else in the pair does.
  const auto withTrack = [](uint8_t salt) {
    return Changed([salt](Disk& d) {
      d.tracks[100] = LongTrack(5000);
      for (SectorRecord& record : d.tracks[100]) record.data[0] ^= salt;
    });
  };
  const RunResult result =
      RunDiff(scratch, withTrack(0), withTrack(1), {"--json", "--sectors", "../a.d88", "../b.d88"});
  EXPECT_EQ(result.status, 1);
  // The last argument turns exceptions off: output that is no JSON gives a discarded value, which
  // the next line reports as an ordinary failure before anything is looked up in it.
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  const nlohmann::json& disk = document["disks"][0];
  EXPECT_EQ(disk["sectors_differing"], 5000);
  EXPECT_EQ(disk["differences"].size(), 4096u);
  // 5000 - 4096 = 904. The limit applies to the names alone, and the counts of the disk and of the
  // document stay complete.
  EXPECT_EQ(disk["differences_unnamed"], 904);
  EXPECT_EQ(document["sectors_differing"], 5000);
}

// Sets of full disks whose sectors have no ID in common: every sector is only
// in A or only in B, 1,280 of each a disk, and the document that says so is
// written as it goes, in memory that a large pair does not make large.
TEST(DiffJson, ALargeDocumentIsWrittenWithinBoundedMemory) {
  if (kUnderAddressSanitizer) {
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than the limit";
  }
  if (UnderEmulator()) GTEST_SKIP() << "ulimit is the native build's";
  const Scratch scratch;
  std::vector<Bytes> disksA;
  std::vector<Bytes> disksB;
  // The same disk serves both sides, so A's image must be built before the IDs are changed. R1 to
  // R16 become R101 to R116, which still fit a byte and meet none of the old ones, so no sector
  // finds a partner.
  for (int i = 0; i < 13; ++i) {
    Disk disk = ProgramDisk();
    disksA.push_back(disk.Build());
    for (auto& [slot, track] : disk.tracks) {
      for (SectorRecord& record : track) record.r = static_cast<uint8_t>(record.r + 100);
    }
    disksB.push_back(disk.Build());
  }
  ASSERT_TRUE(WriteBytes(scratch.root.File("a.d88"), Join(disksA)));
  ASSERT_TRUE(WriteBytes(scratch.root.File("b.d88"), Join(disksB)));
  // 200 MB of address space: the program and its buffers, and no document.
  const RunResult result =
      RunIn(scratch.work, "ulimit -v 200000 && " + CommandFor("D88DIFF_COMMAND", D88DIFF_PATH),
            {"--json", "--sectors", "../a.d88", "../b.d88"});
  // The shell sets the limit for itself and what it starts, so it binds the command and not this
  // test. An allocation that fails under it shows as another status or as a message on standard
  // error.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "");
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  // 13 disks with 1,280 sectors only in A and as many only in B make 33,280. That is 2,560 a disk
  // pair, below the 4,096 that are named, so the document really carries an entry for every one of
  // them.
  EXPECT_EQ(document["sectors_differing"], 13 * 2 * 1280);
  EXPECT_EQ(document["disks"].size(), 13u);
}

TEST(DiffJson, FilesComeInD88picksOrderWithWhatEachSideRead) {
  const Scratch scratch;
  Disk program = Program();
  // A is built before slot 9 is taken out of the same disk, and the user disk comes first in both
  // images. The M files therefore lead the list, and P2, the file that B has lost, is its last
  // entry.
  const Bytes a = Join({User().Build(), program.Build()});
  program.tracks.erase(9);
  const Bytes b = Join({User().Build(), program.Build()});
  const RunResult result = RunDiff(scratch, a, b, {"--json", "--files", "../a.d88", "../b.d88"});
  EXPECT_EQ(result.status, 1);
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  std::vector<std::string> names;
  for (const nlohmann::json& file : document["files"]) names.push_back(file["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9",
                                             "DEMO", "P1", "P2"}));
  const nlohmann::json& p2 = document["files"][11];
  // read_b is 0 and not null because B still leaves a P2, only with nothing read for it, and
  // short_b gives the reason. Bytes that one side did not read are not counted as differing, yet
  // the file counts as one that differs.
  EXPECT_EQ(p2["read_a"], 2048);
  EXPECT_EQ(p2["read_b"], 0);
  EXPECT_EQ(p2["short_a"], nullptr);
  EXPECT_EQ(p2["short_b"], "record-missing");
  EXPECT_EQ(p2["differing_bytes"], 0);
  EXPECT_EQ(document["files_differing"], 1);
}

TEST(DiffJson, GivesTheDocumentOfAPair) {
  const Scratch scratch;
  // With a patch beside it: standard output is the document alone.
  const RunResult result =
      RunDiff(scratch, JsonA(), JsonB(), {"--json", "--patch", "p.json", "../a.d88", "../b.d88"});
  // A leaves nine files that B does not, and the patch is written all the same; it is only files
  // that B alone has that stop one.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_regular_file(scratch.work / "p.json"));
  // The first part exactly; the rest by its values.
  EXPECT_EQ(result.out.substr(0, sizeof kJson - 1), kJson);
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  const nlohmann::json& disk0 = document["disks"][0];
  EXPECT_EQ(disk0["presence"], "both");
  EXPECT_EQ(disk0["sectors"], 160);
  // Two sectors differ, both in data, and one of them is marked differently too. The counts by
  // kind can thus add up to more than the sectors that differ.
  EXPECT_EQ(disk0["sectors_differing"], 2);
  EXPECT_EQ(disk0["data_differs"], 2);
  EXPECT_EQ(disk0["marked_differently"], 1);
  // The object is compared as a whole, so a key added to the document's entries or missing from
  // them fails here, while the order of the keys does not matter. Slot 0 comes before DEMO's slot
  // 2, which makes this the first entry.
  const nlohmann::json expectedFirst = {{"slot", 0},
                                        {"c", 0},
                                        {"h", 0},
                                        {"r", 1},
                                        {"n", 1},
                                        {"presence", "both"},
                                        {"differing_bytes", 1},
                                        {"mark_differs", true},
                                        {"size_a", 256},
                                        {"size_b", 255},
                                        {"held_a", 256},
                                        {"held_b", 255},
                                        {"status_a", 0},
                                        {"status_b", 0xA0},
                                        {"deleted_a", 0},
                                        {"deleted_b", 0},
                                        {"density_a", 0},
                                        {"density_b", 0}};
  EXPECT_EQ(disk0["differences"][0], expectedFirst);
  const nlohmann::json& disk1 = document["disks"][1];
  EXPECT_EQ(disk1["presence"], "only-in-a");
  EXPECT_EQ(disk1["only_in_a"], 80);
  // No record of B stands behind this entry, so its values for B are null, not 0, which would be a
  // size that a record can have.
  EXPECT_EQ(disk1["differences"][0]["size_b"], nullptr);
  // A disk of null marks a fact about the image as a whole. The facts about disk 0 follow it,
  // beginning with its name.
  EXPECT_EQ(document["container"][0], nlohmann::json({{"disk", nullptr},
                                                      {"fact", "image_size"},
                                                      {"a", 66656},
                                                      {"b", 44207},
                                                      {"slots", nlohmann::json::array()}}));
  EXPECT_EQ(document["container"][1], nlohmann::json({{"disk", 0},
                                                      {"fact", "name"},
                                                      {"a", "PROGRAM"},
                                                      {"b", "OTHER"},
                                                      {"slots", nlohmann::json::array()}}));
}

// The keys of man/d88diff.1's list, between its two marks.
std::set<std::string> ManPageKeys() {
  std::ifstream page(MAN_PAGE);
  std::stringstream text;
  text << page.rdbuf();
  const std::string whole = text.str();
  const size_t begin = whole.find(".\\\" keys begin\n");
  const size_t end = whole.find(".\\\" keys end\n");
  std::set<std::string> keys;
  // Without both marks the set stays empty, and a page that cannot be opened reads as empty text
  // and ends here as well. The caller checks for the empty set first, so either case fails there
  // with a single message.
  if (begin == std::string::npos || end == std::string::npos) return keys;
  std::istringstream lines(whole.substr(begin, end - begin));
  std::string line;
  // A key stands at the start of its line, made of lower-case letters, underscores, dots and
  // brackets, and needs blanks and some text after it. Other lines are passed over, among them the
  // begin mark, with which the cut-out text starts. A key with a digit or a capital would not be
  // found.
  const std::regex key(R"(^([a-z_\[\].]+)\s+\S.*$)");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, match, key)) continue;
    // A list is named with its items' [] in the page, and by its own key in
    // the document.
    std::string name = match[1];
    // Only the brackets at the end go: files[].ranges[] becomes files[].ranges and keeps the pair
    // inside. The check of the length comes first, as the subtraction in the comparison would wrap
    // around for a name shorter than two characters.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0)
      name.resize(name.size() - 2);
    keys.insert(name);
  }
  return keys;
}

// Walks the document and notes the path of each key in the manual page's spelling. A list adds
// brackets to the path of its items, so the offset of a file's range becomes
// files[].ranges[].offset, the same for every item, and the set keeps it once. An empty list shows
// its own key but none below it, so some row must fill each list.
void CollectKeys(const nlohmann::json& value, const std::string& path,
                 std::set<std::string>& keys) {
  if (value.is_object()) {
    for (const auto& [name, item] : value.items()) {
      const std::string itemPath = path.empty() ? name : path + "." + name;
      keys.insert(itemPath);
      CollectKeys(item, itemPath, keys);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) CollectKeys(item, path + "[]", keys);
  }
}

// Every key the documents of the rows' pairs hold is one that the manual
// page lists, and every key it lists is held by one of them.
TEST(DiffJson, KeysAreTheManualPages) {
  const std::set<std::string> listed = ManPageKeys();
  ASSERT_FALSE(listed.empty());
  std::set<std::string> seen;
  for (const DiffCase& row : AllCases()) {
    // Rows with status 2 are left out, as they include pairs that are refused and yield no
    // document. Of the rest, only rows with exactly the two names are taken, since rows with
    // options of their own may show less than the whole document.
    if (row.status == 2 || row.args.size() != 2) continue;
    const Scratch scratch;
    const RunResult result = RunDiff(scratch, row.a(), row.b(), {"--json", "../a.d88", "../b.d88"});
    const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << row.what;
    // The status must be the one that the row expects of the text view: --json changes the form of
    // the answer and not the verdict.
    EXPECT_EQ(result.status, row.status) << row.what;
    CollectKeys(document, "", seen);
  }
  // The two loops look in opposite directions: the first finds keys that the page does not
  // mention, the second keys that it lists and no row's document holds. A new key thus needs both
  // a line in the page and a row that brings it out.
  for (const std::string& key : seen) EXPECT_TRUE(listed.count(key) > 0) << key << " is not listed";
  for (const std::string& key : listed)
    EXPECT_TRUE(seen.count(key) > 0) << key << " is never given";
}

// A patch made by d88diff of one pair applies, with d88put, to another copy
// of A's disks: their records in reverse order on every track, the older
// table of 160 slots, and another name; and gives B's files.
TEST(DiffPatch, AppliesWithD88putToAnotherCopyOfA) {
  const Scratch scratch;
  // The patch goes to the scratch root, beside the images, where the later commands reach it under
  // the same relative name. Status 1 is the success wanted here, since the two images do differ.
  const RunResult made = RunDiff(scratch, TwoDisks(), TwoFilesChanged(),
                                 {"--patch", "../p.json", "../a.d88", "../b.d88"});
  ASSERT_EQ(made.status, 1) << made.err;
  // The copy keeps the sectors' IDs and data and changes what lies around them, so the patch can
  // only fit if it is applied by file and offset and not by places in the image.
  Disk program = Program();
  program.name = "COPY";
  for (auto& [slot, records] : program.tracks) Reverse(records);
  Disk user = User();
  for (auto& [slot, records] : user.tracks) Reverse(records);
  ASSERT_TRUE(WriteBytes(scratch.root.File("c.d88"),
                         Join({reason::OlderTableForm(program), user.Build()})));
  const RunResult put = RunIn(scratch.work, CommandFor("D88PUT_COMMAND", D88PUT_PATH),
                              {"--patch", "../p.json", "../c.d88", "../new.d88"});
  ASSERT_EQ(put.status, 0) << put.out << put.err;
  // The new image keeps the copy's name and layout, so against B the container still differs and
  // lines about it may follow. For that reason only the files are compared and only the first line
  // is checked.
  const RunResult same = RunIn(scratch.work, CommandFor("D88DIFF_COMMAND", D88DIFF_PATH),
                               {"--files", "../new.d88", "../b.d88"});
  EXPECT_EQ(same.status, 0) << same.out;
  // If the output has no line end, find gives npos, and adding 1 wraps to 0. The text compared is
  // then empty, and the check fails without reading past anything.
  EXPECT_EQ(same.out.substr(0, same.out.find('\n') + 1), "same content: 12 files\n");
}

// --export-ips and --export-bps write the patch of each changed file, made
// from A's, into folders made where they are missing; applied by the tests'
// own readers to A's files they give B's. With the patch, all or none: a
// folder that cannot be had writes nothing, and the one made for the run
// goes again.
TEST(DiffPatch, ExportsEachChangedFilesPatchesWithThePatchAllOrNone) {
  // The files expected come from the builder's own account of the disks and not from a run of
  // d88pick, so an error in how the commands read files cannot hide itself here.
  const Files filesA = Merge(ProgramFiles(Program()), UserFiles(User()));
  const Scratch scratch;
  const RunResult made = RunDiff(
      scratch, TwoDisks(), TwoFilesChanged(),
      {"--patch", "p.json", "--export-ips", "ips", "--export-bps", "bps", "../a.d88", "../b.d88"});
  EXPECT_EQ(made.status, 1) << made.err;
  EXPECT_EQ(made.err, "");
  // The lines come in a fixed order whatever the order of the options: the IPS patches, the BPS
  // patches, and the patch itself last.
  EXPECT_EQ(made.out, kTwoFilesView +
                          "ips/DEMO.ips written\nips/M9.ips written\nbps/DEMO.bps written\n"
                          "bps/M9.bps written\npatch p.json written: 2 files, 2 runs\n");
  EXPECT_EQ(RegularFilesIn(scratch.work / "ips").size(), 2u);
  EXPECT_EQ(RegularFilesIn(scratch.work / "bps").size(), 2u);
  // B's files: as the view says, a byte of DEMO and two of M9 changed.
  Files filesB = filesA;
  // The same changes as in TwoFilesChanged, given here by offset in the file where it gives them
  // by slot and record.
  filesB["DEMO"][0x05] ^= 0xFF;
  filesB["M9"][0x6fe] ^= 0x0F;
  filesB["M9"][0x6ff] ^= 0x0F;
  for (const std::string name : {"DEMO", "M9"}) {
    SCOPED_TRACE(name);
    const auto ips =
        ips::ApplyIps(ReadBytes(scratch.root.File("work/ips/" + name + ".ips")), filesA.at(name));
    ASSERT_TRUE(ips);
    // The contents are compared inside EXPECT_TRUE so that a failure does not print thousands of
    // bytes; the trace above already names the file.
    EXPECT_TRUE(ips->file == filesB.at(name));
    const Bytes bps = ReadBytes(scratch.root.File("work/bps/" + name + ".bps"));
    const bps::BpsApplied applied = bps::ApplyBps(bps, filesA.at(name));
    ASSERT_TRUE(applied.ok) << applied.refusal;
    EXPECT_TRUE(applied.target == filesB.at(name));
    // A BPS patch carries the CRC-32 of the file it was made from. Its refusal of B's file shows
    // that A's was the source and that the patch was not made the wrong way round.
    EXPECT_EQ(bps::ApplyBps(bps, filesB.at(name)).refusal, "source CRC-32");
  }

  // A fresh scratch folder is needed, as the check at the end asks for a work folder with nothing
  // in it at all.
  const Scratch refused;
  const RunResult none = RunDiff(refused, TwoDisks(), TwoFilesChanged(),
                                 {"--patch", "p.json", "--export-ips", "ips", "--export-bps",
                                  "../a.d88", "../a.d88", "../b.d88"});
  // The BPS folder is given as ../a.d88, which is a file, so it can be neither used nor made. The
  // view has been printed by then, but none of the lines about written patches may appear.
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, kTwoFilesView);
  EXPECT_EQ(none.err, "d88diff: cannot write ../a.d88: Not a directory\n");
  // This counts folders too, which a listing of regular files would not, so an ips folder left
  // behind empty fails the test.
  EXPECT_TRUE(std::filesystem::is_empty(refused.work));
}

// Disk names as d88info spells them: in the text view, each character in the
// reader's charset or escaped, as d88info's text view has them; in the
// document, decoded into UTF-8 as d88info's document has them.
TEST(DiffNames, AreSpeltAsD88infoSpellsThem) {
  const std::string command = CommandFor("D88DIFF_COMMAND", D88DIFF_PATH);
  for (const spelling::Case& c : spelling::Cases()) {
    SCOPED_TRACE(c.what);
    const Scratch scratch;
    // The raw name goes into A's first disk only, and everything else is equal. The reference to
    // the case is good for as long as it is needed, because Changed calls the function before it
    // returns.
    const Bytes a = Changed([&c](Disk& d) { d.name = c.raw; });
    ASSERT_TRUE(WriteBytes(scratch.root.File("a.d88"), a));
    ASSERT_TRUE(WriteBytes(scratch.root.File("b.d88"), TwoDisks()));
    // Each name is tried in a UTF-8 locale and without one: the first run expects the characters
    // themselves and the second the escaped spelling in ASCII.
    for (const bool utf8Locale : {true, false}) {
      const RunResult result = RunIn(scratch.work, command, {"../a.d88", "../b.d88"},
                                     Streams::kSeparate, "", utf8Locale ? "LC_ALL=C.UTF-8" : "");
      // Windows gives a pipe its names in UTF-8 in every locale.
      const bool utf8 = utf8Locale || UnderEmulator();
      const std::string line =
          "container: disk 0: name \"" + (utf8 ? c.utf8 : c.ascii) + "\" / \"PROGRAM\"\n";
      // A name belongs to the container, so the status stays 0 however the name is spelt.
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
  }
  const Scratch scratch;
  // The six raw bytes of the name come out as nine bytes of UTF-8 in the document. No locale is
  // passed to this run, as the document's spelling does not depend on the reader's charset.
  ASSERT_TRUE(WriteBytes(scratch.root.File("a.d88"),
                         Changed([](Disk& d) { d.name = "\x83\x51\x81\x5b\x83\x80"; })));
  ASSERT_TRUE(WriteBytes(scratch.root.File("b.d88"), TwoDisks()));
  const RunResult json = RunIn(scratch.work, command, {"--json", "../a.d88", "../b.d88"});
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;
  // The name is the one thing that differs, so it is the first entry of the list. at() throws
  // where a key or an entry is missing, which fails the test instead of comparing with a null.
  EXPECT_EQ(document.at("container").at(0).at("a"), "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0");
  EXPECT_EQ(document.at("container").at(0).at("b"), "PROGRAM");
}

}  // namespace
