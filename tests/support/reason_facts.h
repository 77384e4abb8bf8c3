// What d88info's JSON document says of each image that shows a reason why
// d88pick reads what it reads (support/reason_images.h and a few more), and
// the run that gives the document: the reasons suite holds each document to
// its facts, the schema suite holds the same documents to the manual page.
// For the suites built with D88INFO_PATH.
#ifndef D88PICK_TESTS_SUPPORT_REASON_FACTS_H
#define D88PICK_TESTS_SUPPORT_REASON_FACTS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/packed_images.h"
#include "support/reason_images.h"
#include "support/run_command.h"

// Pairs images with values that d88info's JSON document must hold for them, and runs d88info on an
// image to get that document. The table functions return cases that carry a function building the
// image, so a table can be listed before its images exist. AllReasonCases joins the four tables
// into one list; a suite would take a case, call its image, hand the bytes to RunJson and look up
// the case's facts in the output. The facts of a case are a selection, so a value it leaves out is
// not pinned by it. Format fills printf-style templates for the rows that differ in a few values.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  // Room for 1023 characters and the closing zero. A longer result would be cut short by snprintf
  // without an error, and the JSON in it would no longer parse, so the buffer has to grow with the
  // texts.
  char text[1024];
  // The values go through C varargs, so a text has to come as a const char* and not as a
  // std::string, and each type has to fit its conversion in format.
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A value that the JSON document must hold at a JSON pointer, given as JSON.
struct Fact {
  // A path from the root of the document, with array places counted from 0:
  // "/disks/0/tracks/2/cells" is the cells member of the third entry in the first disk's tracks.
  // That entry's place is not its slot number by definition, which is why one case also checks
  // "/disks/0/tracks/9/slot".
  std::string pointer;
  // JSON text, not the bare value: a string keeps its own quotes, as in R"("walk-ends")", while
  // 16, null and false stand without them. Objects and arrays may run over several lines, since
  // JSON allows white space between its tokens.
  std::string value;
};

// The text view of each reason image is a golden view (ViewTest, in
// info_text_test); here are the same facts in the JSON document.
struct ReasonCase {
  // A pointer that owns nothing, so it has to be a literal or outlive the case. Where CaseName
  // turns it into a test name, characters other than letters and digits become '_', so two cases
  // that differ just in punctuation would get the same name.
  const char* what;
  // Builds the bytes anew at each call. The lambdas below capture nothing, so cases can be copied
  // freely and run in whatever order.
  std::function<Bytes()> image;
  // Independent of one another: several may look into the same object, one at a member and another
  // at the whole.
  std::vector<Fact> facts;
};

// GoogleTest finds this by the argument's type when it prints a parameter, so it has to stay in
// the namespace of ReasonCase. Without it a failing case would be shown as the raw bytes of the
// struct.
inline void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.what; }

// Gives one record of slot t another sector count and leaves the counts of its neighbours alone,
// which is what makes the walk end early or run on. The parameter record starts at 0 while the
// facts number records from 1: (disk, 2, 4, 5) changes the fifth record, and the note then says
// "record 5's count of 5". The disk comes by value, so the caller's own is untouched.
inline Disk WithTrackCount(Disk disk, int t, int record, uint16_t count) {
  disk.tracks[t][static_cast<size_t>(record)].count = count;
  return disk;
}

// An image that starts with a signature, as a packed file would.
inline Bytes Starting(const std::string& signature) {
  // A signature with a zero byte in it has to come as a std::string of a given length, as the LHA
  // one does with 7: made from the bare literal, it would end after its first byte.
  Bytes bytes(signature.begin(), signature.end());
  // The zeros take the file past the 688 bytes of a disk header, so it is not merely too short to
  // be an image. They also leave the header's size field, at byte 28, as 0, as the signatures used
  // here end well before it.
  bytes.resize(2000, 0);
  return bytes;
}

// The cases about the structure of an image: counts and walks, sector sizes, disks that are blank,
// cut off or repeated, bytes left over at the end, and the form of the track table. Many change
// one thing in a good disk, so that the facts show the effect of that change alone.
inline std::vector<ReasonCase> ReasonCases() {
  // A program disk's files stand in the order DEMO, P1, P2, so "/disks/0/files/0" is DEMO. Its
  // full length is 4096, sixteen sectors of 256 bytes, and "read" is what was found before the run
  // stopped: with four sectors reached it is 4 * 256 = 1024. In "cells" there is one letter per
  // sector place, where '#' is a sector found, 'w' one past the end of the walk and 'e' one past
  // the end of the image.
  return {
      {"count 0 ends the search but not the listing",
       [] { return reason::CountZeroTrack().Build(); },
       {{"/disks/0/tracks/2/cells", R"("####wwwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "16"},
        {"/disks/0/tracks/2/end/code", R"("last-record")"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-zero", "text": "record 5 has count 0: d88pick's search ends there"}])"},
        {"/disks/0/files/0",
         R"({"name": "DEMO", "slot": 2, "c": 1, "h": 0, "r": 1, "length": 4096, "read": 1024,
             "stop": {"slot": 2, "r": 5, "code": "walk-ends",
                      "text": "the walk of its track ends before it"},
             "marked": [], "notes": []})"},
        {"/result/status", "2"}}},
      {"count 0 ends the search before the image ends: the walk, not the cut, is why",
       [] { return reason::CountZeroThenCut(); },
       {{"/disks/0/tracks/2/cells", R"("####wwwwwwwwwwww")"},
        {"/disks/0/tracks/2/end/code", R"("image-ends")"},
        {"/disks/0/files/0/stop/code", R"("walk-ends")"}}},
      // The walk's notes go by the largest count of any record and by the
      // first record's count, whichever record gives them.
      {"a count below the largest ends the walk early",
       [] { return WithTrackCount(ProgramDisk(10), 2, 4, 5).Build(); },
       {{"/disks/0/tracks/2/cells", R"("#####wwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "5"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-ends-walk-early", "text": "record 5's count of 5 ends the walk early"}])"},
        {"/disks/0/files/0/read", "1280"},
        {"/disks/0/files/0/stop/code", R"("walk-ends")"}}},
      {"a first record's count below the records listed: the walk runs past it",
       [] { return WithTrackCount(ProgramDisk(10), 2, 0, 8).Build(); },
       {{"/disks/0/tracks/2/cells", R"("################")"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "walk-runs-past", "text": "the walk runs past the track's 8 records"}])"}}},
      {"a first record of count 0 ends the search, and no walk runs past it",
       [] { return WithTrackCount(ProgramDisk(10), 2, 0, 0).Build(); },
       {{"/disks/0/tracks/2/cells", R"("wwwwwwwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "16"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-zero", "text": "record 1 has count 0: d88pick's search ends there"}])"},
        {"/disks/0/files/0/read", "0"}}},
      {"a full listing: sectors past it are not listed, not missing",
       [] { return reason::FullListing().Build(); },
       {{"/disks/0/tracks/2/cells", R"("????????????????")"},
        {"/disks/0/tracks/2/records", "512"},
        {"/disks/0/tracks/2/end/code", R"("limit-reached")"},
        {"/disks/0/tracks/2/odd_ids/31", R"({"c": 1, "h": 0, "r": 0, "n": 1})"},
        {"/disks/0/tracks/2/odd_ids_unnamed", "480"},
        {"/disks/0/notes", "[]"},
        {"/disks/0/files/0/read", "4096"}}},
      {"a user disk whose identifying sector is gone is cut as a program disk",
       [] { return reason::MissingIdentifyingSector().Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/kind_reason/code", R"("identifying-sector-unread")"},
        {"/disks/0/d88pick", R"("cut")"},
        {"/disks/0/d88pick_reason", "null"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_byte", "null"},
        {"/disks/0/identifying_reason",
         R"({"code": "slot-empty", "text": "slot 1 holds no records"})"},
        {"/disks/0/notes", "[]"}}},
      {"512-byte sectors",
       [] { return reason::Sectors512().Build(); },
       {{"/disks/0/notes",
         R"([{"code": "other-size-code",
              "text": "sectors are 512 bytes (N=2); d88pick reads 256-byte sectors numbered 1 to 16"}])"},
        {"/disks/0/tracks/0/cells", R"("cccccccc........")"},
        {"/disks/0/tracks/0/odd_ids/0", R"({"c": 0, "h": 0, "r": 1, "n": 2})"},
        {"/disks/0/tracks/0/odd_ids_unnamed", "0"},
        {"/disks/0/identifying_reason/code", R"("other-id")"},
        {"/result/files/1",
         R"({"name": "P1", "disk": 0, "length": 2048, "read": 0, "replaced": []})"}}},
      {"records on one side only",
       [] { return reason::OneSided().Build(); },
       {{"/disks/0/media", "48"},
        {"/disks/0/media_name", R"("1D")"},
        {"/disks/0/notes/0/code", R"("one-side")"}}},
      {"a blank disk after a good one is passed over",
       [] {
         // The blank disk comes second so that the first still gives its three files: the case
         // shows that a disk passed over for being blank leaves the result's status at 0.
         return Join({ProgramDisk(10).Build(), reason::Blank().Build()});
       },
       {{"/disks/1/tracks", "[]"},
        {"/disks/1/kind", R"("blank")"},
        {"/disks/1/kind_reason", R"({"code": "blank", "text": "it holds no record"})"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/d88pick_reason/code", R"("blank-disk")"},
        {"/disks/1/files", "[]"},
        {"/result/files",
         R"([{"name": "DEMO", "disk": 0, "length": 4096, "read": 4096, "replaced": []},
             {"name": "P1", "disk": 0, "length": 2048, "read": 2048, "replaced": []},
             {"name": "P2", "disk": 0, "length": 2048, "read": 2048, "replaced": []}])"},
        {"/result/status", "0"}}},
      {"a size field read as negative shuts out the disk's records",
       [] {
         Disk disk = ProgramDisk(10);
         // Read as a signed 32-bit number this is -16, so no record can lie inside the disk,
         // although the tracks themselves are built as usual.
         disk.sizeField = 0xFFFFFFF0;
         return disk.Build();
       },
       {{"/disks/0/kind", R"("shut-out")"},
        {"/disks/0/kind_reason/code", R"("size-field-negative")"},
        {"/result/files", "[]"},
        {"/result/status", "2"}}},
      {"a later disk cut off before its identifying sector: noted at the top",
       [] {
         const Bytes second = UserDisk(5).Build();
         // The cut falls inside the identifying sector, slot 1 R1. The header takes 688 bytes and
         // slot 0 another 4352, so slot 1 starts at 5040; its first record needs 16 + 256 bytes,
         // up to 5312, and 5200 leaves it 112 short.
         return Join({ProgramDisk(10).Build(), Bytes(second.begin(), second.begin() + 5200)});
       },
       {{"/notes",
         R"([{"code": "disk-cut-off",
              "text": "the image ends inside disk 1: its size field gives it 22448 bytes, the image holds 5200 of them"}])"},
        {"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/kind_reason/code", R"("cut-off")"},
        {"/disks/1/d88pick_reason/code", R"("image-ends-inside-disk")"},
        {"/result/status", "2"}}},
      {"a later disk cut right after its header",
       [] {
         const Bytes second = UserDisk(5).Build();
         // 700 is the 688 bytes of the header and 12 more, too few even for the 16 bytes of the
         // first record's header. The disk thus has a whole header and no record, which has a
         // reason code of its own.
         return Join({ProgramDisk(10).Build(), Bytes(second.begin(), second.begin() + 700)});
       },
       {{"/notes/0/code", R"("disk-cut-off")"},
        {"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/kind_reason/code", R"("cut-off-after-header")"}}},
      {"bytes after the last disk too few for another: noted, with whether all are zero",
       [] {
         // Too few for a header of 688 bytes, and not zero. The value matters: bytes other than
         // zero are taken for the start of a disk that is cut off, hence the status 2, whereas the
         // next case has zeros and a different text.
         return Join({ProgramDisk(10).Build(), Bytes(500, 0xAA)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "500 bytes follow the last disk, too few for another disk's header: disk 1 is cut off inside its header, which d88pick reports"}])"},
        {"/result/status", "2"}}},
      {"687 zero bytes after the last disk, one fewer than a header: noted, all zero",
       [] {
         // The largest tail that cannot hold a header, at 688 - 1 bytes. One zero more would be
         // enough for a whole header and would no longer test this note.
         return Join({ProgramDisk(10).Build(), Bytes(687, 0)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "687 bytes follow the last disk, too few for another disk's header; all are zero"}])"}}},
      {"a later program disk whose files the image's end cuts: cut off, passed over",
       [] {
         Bytes second = ProgramDisk(10).Build();
         // Cuts the disk between its files. 20000 bytes reach into slot 4, as slot 5 would start
         // at 688 + 5 * 4352 = 22448, so P1 in slot 0, the identifying sector in slot 1 and DEMO
         // in slot 2 are whole, while P2 in slot 9 is lost. The note therefore names P2 alone, and
         // the P2 in the result comes from disk 0.
         second.resize(20000);
         return Join({ProgramDisk(10).Build(), second});
       },
       {{"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/kind_reason",
         R"({"code": "cut-off-inside-files", "key": "note:cut-off-inside-files",
             "text": "its identifying sector is whole, but the image ends inside the sectors of its P2",
             "args": {"names": ["P2"]}})"},
        {"/disks/1/d88pick_reason/code", R"("image-ends-inside-files")"},
        {"/disks/1/files", "[]"},
        {"/result/files/2/disk", "0"},
        {"/result/status", "2"}}},
      {"a single byte after the last disk: noted, in the singular",
       [] {
         // The same as the 500 bytes above but for the number: it holds the wording to "1 byte
         // follows" in place of "bytes follow".
         return Join({ProgramDisk(10).Build(), Bytes(1, 0xAA)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "1 byte follows the last disk, too few for another disk's header: disk 1 is cut off inside its header, which d88pick reports"}])"},
        {"/result/status", "2"}}},
      {"a disk after 64 distinct ones: noted, status 2",
       [] {
         // These 64 have the same content but start at different offsets in the image, unlike the
         // entries of the case with a size field of 0, which repeat one offset. They fill the
         // limit, and the user disk added after them is the 65th.
         std::vector<Bytes> disks(64, reason::Blank().Build());
         disks.push_back(UserDisk(5).Build());
         return Join(disks);
       },
       {{"/notes/0/code", R"("disks-past-64")"}, {"/result/status", "2"}}},
      {"a later user disk is a user disk that d88pick passes over",
       [] {
         // Both are user disks by their identifying byte, so "kind" is the same for the two, and
         // what d88pick does with the second has to be told by "d88pick" and its reason. Its list
         // of files is empty because the first user disk is the one that is cut.
         return Join({UserDisk(5).Build(), UserDisk(5).Build()});
       },
       {{"/disks/1/kind", R"("user")"},
        {"/disks/1/kind_reason/code", R"("identifying-byte-2")"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/d88pick_reason",
         R"({"code": "second-user-disk", "text": "only the first one is cut"})"},
        {"/disks/1/files", "[]"}}},
      {"a size field of 0 repeats one header, whose records it shuts out",
       [] { return reason::SizeFieldZero().Build(); },
       {{"/disks/0/size", "0"},
        {"/disks/0/same_offset_as", "null"},
        {"/disks/63/same_offset_as", "0"},
        {"/disks/63/offset", "0"},
        {"/disks/63/kind", R"("shut-out")"},
        {"/disks/0/kind_reason/code", R"("size-field-too-small")"},
        {"/disks/0/d88pick_reason/code", R"("size-field-shuts-out")"},
        {"/result/status", "2"},
        {"/disks/0/slots_outside_disk", "[0, 1, 2]"},
        {"/notes/0/code", R"("not-d88")"},
        {"/result/files", "[]"}}},
      {"the image ends inside a record header",
       [] { return reason::CutInsideHeader(); },
       {{"/size", "9672"},
        {"/notes/0/code", R"("cut-off")"},
        // slot 2 lies past the end only after its first record
        {"/disks/0/slots_past_image_end", "[]"},
        {"/disks/0/tracks/2",
         R"({"slot": 2, "records": 1,
             "end": {"code": "image-ends",
                     "text": "the image ends before the next record's header is whole"},
             "cells": "#eeeeeeeeeeeeeee", "odd_ids": [], "odd_ids_unnamed": 0,
             "marked": [], "marked_unnamed": 0,
             "notes": [{"code": "image-ends-before-records",
                        "text": "the image ends after record 1, before the 16 records the counts give"}]})"}}},
      {"the image ends one byte before a record header is whole",
       [] { return reason::CutOneByteInsideHeader(); },
       {{"/disks/0/tracks/2/records", "1"}, {"/disks/0/tracks/2/end/code", R"("image-ends")"}}},
      {"the image ends inside a sector's data",
       [] { return reason::CutInsideData(); },
       {{"/disks/0/tracks/2/cells", R"("##eeeeeeeeeeeeee")"},
        {"/disks/0/tracks/2/notes/0/code", R"("image-ends-inside-record")"},
        {"/disks/0/files/0/read", "512"},
        {"/disks/0/files/0/stop/code", R"("image-ends")"}}},
      {"the header's write-protect flag",
       [] {
         Disk disk = ProgramDisk(3);
         // The facts give it in decimal, 0x10 being 16, with the name beside it.
         disk.writeProtect = 0x10;
         return disk.Build();
       },
       {{"/disks/0/write_protect", "16"}, {"/disks/0/write_protect_name", R"("on")"}}},
      {"the older form of the track table has 160 slots",
       [] { return reason::OlderTableForm(ProgramDisk(10)); },
       {{"/disks/0/table_slots", "160"},
        {"/disks/0/notes/0/code", R"("older-table-form")"},
        {"/disks/0/tracks/9/slot", "9"},
        {"/disks/0/slots_outside_disk", "[]"},
        {"/disks/0/slots_past_image_end", "[]"},
        {"/result/status", "0"}}},
  };
}

// What the dump marks: a record of each status and mark, and single density.
inline std::vector<ReasonCase> MarkCases() {
  // Writes the whole object expected for one record of slot 2, with C, H, N and the density fixed
  // to what that track has. The status comes out in decimal, since JSON has no hexadecimal
  // numbers: 0xB0 is expected as 176.
  const auto record = [](int r, int status, const char* name, bool deleted) {
    return Format(R"({"c": 1, "h": 0, "r": %d, "n": 1, "status": %d, "status_name": "%s",
                      "deleted": %s, "density": "double"})",
                  r, status, name, deleted ? "true" : "false");
  };
  // In the first case DEMO is still read to its full 4096 bytes and the status is 0, so a mark by
  // itself neither stops a run nor spoils the result. R8 has both a data CRC error and a deleted
  // mark; the file notes list it under the error, beside R2, and leave R6 alone under deleted
  // data. The notes gather sectors by kind, so the text changes from "is" to "are" with the second
  // one.
  return {
      {"each status and mark: its letter, its record and its file note",
       [] { return reason::MarkedRecords().Build(); },
       {{"/disks/0/tracks/2/cells", R"("xxxxmmxx###d####")"},
        {"/disks/0/tracks/2/marked/0", record(1, 0xA0, "ID CRC error", false)},
        {"/disks/0/tracks/2/marked/1", record(2, 0xB0, "data CRC error", false)},
        {"/disks/0/tracks/2/marked/2", record(3, 0xE0, "no address mark", false)},
        {"/disks/0/tracks/2/marked/3", record(4, 0xF0, "no data mark", false)},
        {"/disks/0/tracks/2/marked/4", record(5, 0x10, "control mark", false)},
        {"/disks/0/tracks/2/marked/5", record(6, 0x00, "normal", true)},
        {"/disks/0/tracks/2/marked/6", record(7, 0x42, "unknown", false)},
        {"/disks/0/tracks/2/marked/7", record(8, 0xB0, "data CRC error", true)},
        // the second R12, which no search reaches: marked, but its cell is d
        {"/disks/0/tracks/2/marked/8", record(12, 0xB0, "data CRC error", false)},
        {"/disks/0/tracks/2/marked_unnamed", "0"},
        {"/disks/0/files/0/read", "4096"},
        {"/disks/0/files/0/marked/1",
         R"({"slot": 2, "r": 2, "status": 176, "status_name": "data CRC error", "deleted": false})"},
        {"/disks/0/files/0/notes",
         R"([{"code": "id-crc-error", "text": "DEMO: slot 2 R1 is marked as an ID CRC error in the dump"},
             {"code": "data-crc-error",
              "text": "DEMO: slot 2 R2 and R8 are marked as data CRC errors in the dump"},
             {"code": "no-address-mark",
              "text": "DEMO: slot 2 R3 is marked as having no address mark in the dump"},
             {"code": "no-data-mark",
              "text": "DEMO: slot 2 R4 is marked as having no data mark in the dump"},
             {"code": "control-mark",
              "text": "DEMO: slot 2 R5 is marked as read with a control mark in the dump"},
             {"code": "deleted-data", "text": "DEMO: slot 2 R6 is marked as deleted data in the dump"},
             {"code": "unknown-status",
              "text": "DEMO: slot 2 R7 is marked with the unknown status 0x42 in the dump"}])"},
        {"/disks/0/files/1/marked", "[]"},
        {"/disks/0/files/2/notes",
         R"([{"code": "deleted-data", "text": "P2: slot 9 R9 is marked as deleted data in the dump"}])"},
        {"/disks/0/tracks/0/cells", R"("################")"},
        {"/disks/0/tracks/0/marked", "[]"},
        {"/disks/0/notes",
         R"([{"code": "single-density",
              "text": "slot 0: every record is single density (FM); d88pick reads them as any other"}])"},
        {"/result/status", "0"}}},
      {"a marked sector among clean ones",
       [] { return reason::OneMarkedSector().Build(); },
       {{"/disks/0/tracks/39/cells", R"("#####x##########")"},
        {"/disks/0/tracks/38/marked", "[]"},
        {"/disks/0/files", R"([{"name": "DEMO", "slot": 2, "c": 1, "h": 0, "r": 1, "length": 4096,
                                 "read": 4096, "stop": null, "marked": [], "notes": []},
                                {"name": "P1", "slot": 0, "c": 0, "h": 0, "r": 8, "length": 2048,
                                 "read": 2048, "stop": null, "marked": [], "notes": []},
                                {"name": "P2", "slot": 9, "c": 4, "h": 1, "r": 9, "length": 2048,
                                 "read": 2048, "stop": null, "marked": [], "notes": []}])"}}},
      {"a marked sector where a run stops is among its marked sectors",
       [] {
         Disk disk = UserDisk(5);
         // Index 3 is R4. M3 is the third file of 7 sectors in the run that starts at slot 1 R1,
         // so it has slot 1 R15 and R16, then slot 2 R1 to R5, and R4 falls inside it.
         disk.tracks[2][3].status = reason::kNoDataMark;
         // The missing data is what stops the run; the status alone would not, as the case of
         // marked records above shows. M3 gets the five sectors before it, 5 * 256 = 1280 bytes,
         // and the sector that stopped it still has to appear in the file's notes.
         disk.tracks[2][3].data.resize(0);
         return disk.Build();
       },
       {{"/disks/0/tracks/2/cells", R"("###x############")"},
        {"/disks/0/files/2/name", R"("M3")"},
        {"/disks/0/files/2/read", "1280"},  // slot 1 R15 and R16, slot 2 R1 to R3
        {"/disks/0/files/2/stop/code", R"("data-size-not-256")"},
        {"/disks/0/files/2/notes/0/text",
         R"("M3: slot 2 R4 is marked as having no data mark in the dump")"}}},
      {"unknown statuses: one note for each value, with all its sectors",
       [] {
         Disk disk = ProgramDisk(10);
         // The two records with 0x42 have one with 0x43 between them, so notes made by joining
         // neighbours would come out as three. Two are expected, in the order in which the values
         // first appear.
         disk.tracks[2][0].status = 0x42;
         disk.tracks[2][1].status = 0x43;
         disk.tracks[2][2].status = 0x42;
         return disk.Build();
       },
       {{"/disks/0/files/0/notes",
         R"([{"code": "unknown-status",
              "text": "DEMO: slot 2 R1 and R3 are marked with the unknown status 0x42 in the dump"},
             {"code": "unknown-status",
              "text": "DEMO: slot 2 R2 is marked with the unknown status 0x43 in the dump"}])"}}},
  };
}

// The identifying byte, and why the verdict is what it is.
inline std::vector<ReasonCase> IdentifyingCases() {
  // "identifying_sector" and "identifying_byte" are separate facts: a sector of 128 bytes is not
  // accepted as the identifying sector, yet its first byte still decides, so 0x32 (50 in the
  // document) makes a user disk. With no data at all the byte is null and the disk counts as a
  // program disk. The first raw string needs the delimiter j because its text has a closing
  // bracket right before a quote, which would end a plain R"(...)" there.
  return {
      {"0x32 makes a user disk",
       [] { return UserDisk(5).Build(); },
       {{"/disks/0/kind", R"("user")"},
        {"/disks/0/identifying_byte", "50"},
        {"/disks/0/kind_reason",
         R"j({"code": "identifying-byte-2", "text": "byte 0 of slot 1 R1 is 0x32 ('2')"})j"},
        {"/disks/0/d88pick", R"("cut")"}}},
      {"0x02 makes a program disk",
       [] { return reason::IdentifyingByte(0x02).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "2"},
        {"/disks/0/kind_reason",
         R"({"code": "identifying-byte-not-2",
             "text": "byte 0 of slot 1 R1 is 0x02; a user disk has 0x32"})"}}},
      {"0x00 makes a program disk",
       [] { return reason::IdentifyingByte(0x00).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "0"},
        {"/disks/0/identifying_sector", "true"}}},
      {"a short sector that starts with 0x32 makes a user disk",
       [] { return reason::ShortIdentifyingSector('2', 128).Build(); },
       {{"/disks/0/kind", R"("user")"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_byte", "50"},
        {"/disks/0/kind_reason",
         R"j({"code": "identifying-sector-short",
             "text": "the identifying sector is short, but its first byte is '2'"})j"},
        {"/disks/0/identifying_reason/code", R"("data-size-not-256")"}}},
      {"a short sector that starts with 0x02 makes a program disk",
       [] { return reason::ShortIdentifyingSector(0x02, 128).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "2"},
        {"/disks/0/kind_reason/code", R"("identifying-sector-unread")"}}},
      {"a sector without data gives no byte, read as 0",
       [] { return reason::ShortIdentifyingSector('2', 0).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "null"},
        {"/disks/0/identifying_reason/code", R"("data-size-not-256")"}}},
  };
}

// Files that are no D88 image: each says so in a note of the file.
inline std::vector<ReasonCase> NotD88Cases() {
  // Gives a fact for the whole "/notes" array, so a second note beside the expected one fails the
  // case too. Rows that give "/notes/0/code" instead check the first note and leave the rest open.
  const auto note = [](const char* code, const char* text) {
    // Code and text are put between quotes as they are, without escaping, so neither may hold a
    // quote or a backslash.
    return Fact{"/notes", Format(R"([{"code": "%s", "text": "%s"}])", code, text)};
  };
  // The text file's number can be worked out from packed::Text: the size field is the four bytes
  // from byte 28, low byte first, and there the line reads "isk ", or 69 73 6B 20 in hexadecimal.
  // That makes 0x206B7369 = 543912809, so a change to the wording of that line changes this fact.
  return {
      {"a ZIP archive of an image",
       [] { return packed::Zip("game.d88", ProgramDisk(10).Build()); },
       {note("zip-archive", "the file is a ZIP archive, not a D88 image: unpack it first")}},
      {"a gzip file of an image",
       [] { return packed::Gzip(ProgramDisk(10).Build()); },
       {note("gzip-file", "the file is a gzip file, not a D88 image: unpack it first")}},
      {"a 7z archive",
       [] { return Starting("7z\xBC\xAF\x27\x1C"); },
       {note("7z-archive", "the file is a 7z archive, not a D88 image: unpack it first")}},
      {"an LHA archive",
       [] { return Starting(std::string("\x24\x00-lh5-", 7)); },
       {note("lha-archive", "the file is an LHA archive, not a D88 image: unpack it first")}},
      {"an xz file",
       [] {
         // The literal is split after \xFD because a hexadecimal escape takes in as many digits as
         // follow it, and the 7 would become part of it. The length 6 keeps the zero byte at the
         // end.
         return Starting(
             std::string("\xFD"
                         "7zXZ\x00",
                         6));
       },
       {note("xz-file", "the file is an xz file, not a D88 image: unpack it first")}},
      {"a bzip2 file",
       [] { return Starting("BZh91AY&SY"); },
       {note("bzip2-file", "the file is a bzip2 file, not a D88 image: unpack it first")}},
      {"a text file",
       [] { return packed::Text(); },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the size field "
             "gives 543912809 bytes, more than the file holds")}},
      {"noise", [] { return packed::Noise(5000); }, {{"/notes/0/code", R"("not-d88")"}}},
      {"an empty file",
       [] { return Bytes(); },
       {note("empty-file", "the file is empty"), {"/size", "0"}, {"/disks", "[]"}}},
      {"a file shorter than a disk header",
       [] { return Bytes(687, 0); },
       {note("no-disk-header",
             "the file is shorter than a D88 disk header (688 bytes): it holds no disk")}},
      {"a name field with bytes after its end",
       [] {
         Disk disk = ProgramDisk(3);
         // The length 6 is needed to get past the zero byte: four letters, the zero that ends the
         // name, and a 1 where padding with zeros is expected.
         disk.name = std::string("GAME\0\x01", 6);
         return disk.Build();
       },
       {{"/notes/0/code", R"("not-d88")"}}},
      {"a name cut in the middle of a character",
       [] {
         Disk disk = ProgramDisk(3);
         // Sixteen bytes, the last of which is the first half of a two-byte Shift JIS character
         // whose second half did not fit. This too is held to count as bytes that are not text.
         disk.name = std::string("ABCDEFGHIJKLMNO\x83", 16);
         return disk.Build();
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the name field "
             "holds bytes that are neither text nor zero padding")}},
      {"a name with a DEL byte",
       [] {
         Disk disk = ProgramDisk(3);
         // The DEL comes before the end of the name, unlike the stray byte in the case of bytes
         // after its end, so here the name itself has to be looked at and not its padding.
         disk.name = "GAME\x7F";
         return disk.Build();
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the name field "
             "holds bytes that are neither text nor zero padding")}},
      // A cut-off dump has nothing else against it.
      {"a size field beyond the file and a name that is no text",
       [] {
         Disk disk = ProgramDisk(3);
         disk.name = std::string("GAME\0\x01", 6);
         Bytes image = disk.Build();
         // Half of 13744 bytes is 6872, so the size field now points beyond the file as well. The
         // two reasons are joined by "and" in one note; with a proper name the shortened file
         // would get the "cut-off" note, as the next case does.
         image.resize(image.size() / 2);
         return image;
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the size field "
             "gives 13744 bytes, more than the file holds and the name field holds bytes that "
             "are neither text nor zero padding")}},
      // Where the tracks start is the lowest entry of the table, wherever it
      // stands in it.
      {"a cut-off dump whose table lists a later track first",
       [] {
         Disk disk = ProgramDisk(10);
         // Slots 0 and 1 change places: slot 0 now leads to 688 + 4352 = 5040 and slot 1 to 688.
         // The first entry of the table is therefore not the lowest, and taking it for the start
         // of the tracks would give 5040 in place of 688.
         disk.trackOffsetOverrides[0] = kDiskHeaderSize + kStandardTrackSize;
         disk.trackOffsetOverrides[1] = kDiskHeaderSize;
         Bytes image = disk.Build();
         image.resize(image.size() / 2);
         return image;
       },
       {note("cut-off",
             "the file ends before its first disk's 44208 bytes: it is cut off, or it is not a "
             "D88 image")}},
      {"the older table form, cut off",
       [] {
         Bytes image = reason::OlderTableForm(ProgramDisk(10));
         // The size in the note is 16 bytes less than the 44208 of the usual form, because the
         // table has 160 entries of 4 bytes and not 164. The half that is left, 22096 bytes, must
         // still be recognised as a dump of this form.
         image.resize(image.size() / 2);
         return image;
       },
       {note("cut-off",
             "the file ends before its first disk's 44192 bytes: it is cut off, or it is not a "
             "D88 image")}},
      {"a signature and nothing after it",
       [] {
         // Three bytes are also too few for a disk header, so this case fixes which note comes
         // first: the signature's, and not "no-disk-header".
         return Bytes{'B', 'Z', 'h'};
       },
       {note("bzip2-file", "the file is a bzip2 file, not a D88 image: unpack it first")}},
      // d88pick refuses a file with a signature whose first disk's
      // identifying sector is not whole: the files its disks would give are none.
      {"a signature, then a disk without its identifying sector: no file, status 1",
       [] {
         Disk disk = reason::MissingIdentifyingSector();
         // The name is the first field of the disk header, so its letters are the first bytes of
         // the file and read as a bzip2 signature. The disk's own list still has DEMO, while the
         // result has no files and status 1: the two parts of the document answer different
         // questions.
         disk.name = "BZh GAME";
         return disk.Build();
       },
       {{"/notes/0/code", R"("bzip2-file")"},
        {"/disks/0/files/0/name", R"("DEMO")"},
        {"/result/files", "[]"},
        {"/result/status", "1"}}},
      {"a whole disk whose name starts like a signature: no archive note, cut",
       [] {
         Disk disk = ProgramDisk(10);
         // The same name as in the case before, on a disk whose identifying sector is whole: this
         // pair shows that the signature alone does not settle the matter.
         disk.name = "BZh GAME";
         return disk.Build();
       },
       {{"/notes", "[]"}, {"/result/status", "0"}}},
      {"a good image has no note",
       [] { return ProgramDisk(10).Build(); },
       {{"/notes", "[]"}, {"/schema", "3"}, {"/path", R"("../image.d88")"}, {"/size", "44208"}}},
  };
}

// Puts the structure cases first, then the marks, the identifying byte and the files that are not
// D88, so a case's place in the list shifts when one is added to an earlier table.
inline std::vector<ReasonCase> AllReasonCases() {
  std::vector<ReasonCase> cases = ReasonCases();
  // The braces hold pointers to the functions, which works because the three have the same
  // signature; a table function with a parameter could not join this list.
  for (auto more : {MarkCases, IdentifyingCases, NotD88Cases}) {
    for (ReasonCase& c : more()) cases.push_back(c);
  }
  return cases;
}

// Writes the image beside an empty working folder, runs d88info there with --json, and returns
// what the run gave. It does not look at the status or the output, which is left to the caller;
// hashed adds --hash to the command line.
inline RunResult RunJson(const Bytes& image, bool hashed = false) {
  const Scratch scratch;
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a result. If the write fails, the run still goes ahead and the test is
  // marked as failed.
  EXPECT_TRUE(scratch.PutImage(image));
  // The document repeats this path as it was given: the case of a good image expects
  // "../image.d88" at "/path", so the two have to change together.
  std::vector<std::string> args = {"--json", "../image.d88"};
  if (hashed) args.push_back("--hash");
  const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args);
  // The image lies outside the working folder, so whatever is found in it after the run was put
  // there by the command, which is meant to report and not to cut files.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.work)) << "d88info wrote a file";
  return result;
}

#endif  // D88PICK_TESTS_SUPPORT_REASON_FACTS_H
