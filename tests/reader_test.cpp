// The D88 reader on images built to show each rule: indexing, selection, the
// track walk and the run of sectors.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "builder/d88_builder.h"
#include "image/d88_image.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

class ReaderTest : public ::testing::Test {
 protected:
  // The reader is large (its read window); keep it off the stack.
  D88Image& OpenBytes(const Bytes& bytes) {
    EXPECT_TRUE(WriteBytes(dir.File("image.d88"), bytes));
    EXPECT_TRUE(reader->Open(dir.File("image.d88").c_str()));
    return *reader;
  }
  D88Image& OpenDisk(const Disk& disk) {
    D88Image& image = OpenBytes(disk.Build());
    EXPECT_TRUE(image.SelectDisk(0));
    return image;
  }

  TempDir dir;
  std::unique_ptr<D88Image> reader = std::make_unique<D88Image>();
};

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// ---- Layout helpers ------------------------------------------------------

TEST(LittleEndian, AssemblesBytesWhateverTheirValue) {
  const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0x80};
  EXPECT_EQ(ReadLE16(bytes), 0x1234);
  EXPECT_EQ(ReadLE16(bytes + 2), 0x80FF);
  EXPECT_EQ(ReadLE32(bytes), static_cast<int32_t>(0x80FF1234u));
  EXPECT_LT(ReadLE32(bytes), 0) << "fields of 0x80000000 and more are negative";
  EXPECT_EQ(AddWrapped32(INT32_MAX, 1), INT32_MIN);
}

// ---- Open and the disk index ---------------------------------------------

struct IndexCase {
  const char* what;
  std::function<Bytes()> image;
  int32_t diskCount;
  std::vector<int32_t> starts;  // GetDiskStart of the first disks after SelectDisk
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.what; }

class IndexTest : public ReaderTest, public ::testing::WithParamInterface<IndexCase> {};

Bytes DiskOfSize(uint32_t sizeField, size_t length) {
  Disk disk;
  disk.tail = Filled(length - 0x2B0, 0);
  disk.sizeField = sizeField;
  return disk.Build();
}

const IndexCase kIndexCases[] = {
    {"empty file", [] { return Bytes(); }, 0, {}},
    {"shorter than a header", [] { return Filled(687, 0xE5); }, 0, {}},
    {"one disk as long as the file", [] { return ProgramDisk(4).Build(); }, 1, {0}},
    {"two disks back to back",
     [] {
       return Join({ProgramDisk(2).Build(), UserDisk(3).Build()});
     },
     2,
     {0, static_cast<int32_t>(ProgramDisk(2).Build().size())}},
    {"size field 0 repeats the disk up to the limit",
     [] { return DiskOfSize(0, 1000); },
     64,
     {0, 0, 0}},
    {"more than 64 disks",
     [] { return Join(std::vector<Bytes>(70, DiskOfSize(700, 700))); },
     64,
     {0, 700, 1400}},
    {"size into the middle of the next disk",
     [] {
       // Disk 1 starts at 700; the size field of disk 0 lands 300 bytes into
       // it, where the bytes read as a header whose size leads past the end.
       Bytes second(2000, 0);
       second[300 + 0x1C] = 0x88;
       second[300 + 0x1D] = 0x13;
       return Join({DiskOfSize(1000, 700), second});
     },
     2,
     {0, 1000}},
    {"size that ends inside the next header",
     [] {
       return Join({DiskOfSize(700, 700), Filled(600, 0)});
     },
     1,
     {0}},
    {"size field wrapping below zero stops the index",
     [] {
       return Join({DiskOfSize(0x80000000u, 700), DiskOfSize(700, 700)});
     },
     1,
     {0}},
};

TEST_P(IndexTest, CountsEveryWholeHeaderItReaches) {
  D88Image& image = OpenBytes(GetParam().image());
  EXPECT_EQ(image.GetDiskCount(), GetParam().diskCount);
  for (size_t i = 0; i < GetParam().starts.size(); ++i) {
    ASSERT_TRUE(image.SelectDisk(static_cast<int32_t>(i)));
    EXPECT_EQ(image.GetDiskStart(), GetParam().starts[i]) << "disk " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Open, IndexTest, ::testing::ValuesIn(kIndexCases), CaseName());

TEST_F(ReaderTest, OpenFailsOnAMissingFile) {
  EXPECT_FALSE(reader->Open(dir.File("missing.d88").c_str()));
  EXPECT_EQ(reader->GetDiskCount(), 0);
  EXPECT_FALSE(reader->SelectDisk(0));
}

TEST_F(ReaderTest, OpenWithoutPathClosesButKeepsTheName) {
  EXPECT_TRUE(reader->Open(nullptr)) << "nothing open yet: closes nothing";
  Disk disk = ProgramDisk(2);
  disk.name = "KEPT";
  D88Image& image = OpenDisk(disk);
  uint8_t buffer[256];
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 256);
  EXPECT_TRUE(image.Open(nullptr));
  EXPECT_EQ(image.GetDiskCount(), 0);
  EXPECT_EQ(image.GetMediaType(), -1);
  EXPECT_STREQ(image.GetDiskName(), "KEPT");
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
  EXPECT_FALSE(image.SelectDisk(0));
}

// ---- Selection -------------------------------------------------------------

TEST_F(ReaderTest, SelectionTakesNameMediaTypeAndSize) {
  Disk disk = ProgramDisk(2);
  disk.name = std::string("ABCDEFGHIJKLMNOPQ");  // 17 bytes: the 17th is never part of the name
  disk.mediaType = 0x20;
  Disk second = UserDisk(2);
  second.name = std::string("SHORT\0JUNK", 10);
  second.mediaType = 0xFF;
  const Bytes first = disk.Build();
  D88Image& image = OpenBytes(Join({first, second.Build()}));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_STREQ(image.GetDiskName(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(image.GetMediaType(), 0x20);
  EXPECT_EQ(image.GetDiskSize(), static_cast<int32_t>(first.size()));
  ASSERT_TRUE(image.SelectDisk(1));
  EXPECT_STREQ(image.GetDiskName(), "SHORT");
  EXPECT_EQ(image.GetMediaType(), 0xFF);
  EXPECT_EQ(image.GetDiskStart(), static_cast<int32_t>(first.size()));
}

TEST_F(ReaderTest, FailedSelectionLeavesNoDiskSelected) {
  D88Image& image = OpenDisk(ProgramDisk(2));
  uint8_t buffer[256];
  for (int32_t index : {-1, 1, INT32_MIN, INT32_MAX}) {
    ASSERT_TRUE(image.SelectDisk(0));
    EXPECT_FALSE(image.SelectDisk(index)) << index;
    EXPECT_STREQ(image.GetDiskName(), "");
    EXPECT_EQ(image.GetMediaType(), -1);
    EXPECT_EQ(image.GetDiskStart(), -1);
    EXPECT_EQ(image.GetDiskSize(), 0);
    EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
  }
}

TEST(ReaderWithoutImage, ReadsNothing) {
  auto image = std::make_unique<D88Image>();
  uint8_t buffer[256];
  EXPECT_EQ(image->GetDiskCount(), 0);
  EXPECT_EQ(image->GetMediaType(), -1);
  EXPECT_STREQ(image->GetDiskName(), "");
  EXPECT_FALSE(image->SelectDisk(0));
  EXPECT_EQ(image->ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
  EXPECT_EQ(image->ReadSectors(0, 0, 0, 1, 1, buffer, 256), 0);
  EXPECT_EQ(image->ReadTrackIds(0, buffer, 256), 0);
}

// ---- ReadSector: finding one sector --------------------------------------

struct SectorCase {
  const char* what;
  std::function<Disk()> disk;
  int32_t t, c, h, r, n, maxLength;
  int32_t expected;                        // bytes delivered
  std::function<Bytes(const Disk&)> data;  // what those bytes are
};

void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.what; }

class ReadSectorTest : public ReaderTest, public ::testing::WithParamInterface<SectorCase> {};

Disk WithTrack0(const TrackRecords& records) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0] = records;
  return disk;
}

SectorRecord Record(uint8_t r, size_t size, uint8_t fill, std::optional<uint16_t> count = {}) {
  SectorRecord record;
  record.r = r;
  record.data = Filled(size, fill);
  record.count = count;
  return record;
}

Bytes Sector(const Disk& disk, int t, int r) { return disk.SectorData(t, r); }

const SectorCase kSectorCases[] = {
    {"finds a sector by its ID", [] { return ProgramDisk(2); }, 1, 0, 1, 5, 1, 256, 256,
     [](const Disk& d) { return Sector(d, 1, 5); }},
    {"sector number not in the track", [] { return ProgramDisk(2); }, 1, 0, 1, 17, 1, 256, 0,
     nullptr},
    {"absent track, even slot 0",
     [] {
       Disk d = ProgramDisk(2);
       d.tracks.erase(0);
       return d;
     },
     0, 0, 0, 1, 1, 256, 0, nullptr},
    {"slot below 0", [] { return ProgramDisk(2); }, -1, 0, 0, 1, 1, 256, 0, nullptr},
    {"slot above 163", [] { return ProgramDisk(2); }, 164, 0, 0, 1, 1, 256, 0, nullptr},
    {"ID values outside a byte never match", [] { return ProgramDisk(2); }, 0, 256, 0, 1, 1, 256, 0,
     nullptr},
    {"size code must match", [] { return ProgramDisk(2); }, 0, 0, 0, 1, 2, 256, 0, nullptr},
    {"data larger than asked: only maxLength", [] { return ProgramDisk(2); }, 0, 0, 0, 3, 1, 100,
     100,
     [](const Disk& d) {
       const Bytes whole = Sector(d, 0, 3);
       return Bytes(whole.begin(), whole.begin() + 100);
     }},
    {"data size unlike 128 << N is walked by its size",
     [] {
       return WithTrack0({Record(1, 100, 0x11), Record(2, 300, 0x22), Record(3, 256, 0x33)});
     },
     0, 0, 0, 3, 1, 256, 256, [](const Disk&) { return Filled(256, 0x33); }},
    {"a short sector delivers what it holds", [] { return WithTrack0({Record(1, 100, 0x11)}); }, 0,
     0, 0, 1, 1, 256, 100, [](const Disk&) { return Filled(100, 0x11); }},
    {"the first of two equal IDs wins",
     [] {
       return WithTrack0({Record(4, 256, 0xAA), Record(4, 256, 0xBB)});
     },
     0, 0, 0, 4, 1, 256, 256, [](const Disk&) { return Filled(256, 0xAA); }},
    {"a match with no data reads as not found", [] { return WithTrack0({Record(1, 0, 0)}); }, 0, 0,
     0, 1, 1, 256, 0, nullptr},
    {"count 0 before the match ends the search",
     [] {
       return WithTrack0({Record(1, 256, 1, 0), Record(2, 256, 2, 2)});
     },
     0, 0, 0, 2, 1, 256, 0, nullptr},
    {"count 0 on the match itself ends the search",
     [] { return WithTrack0({Record(1, 256, 1, 0)}); }, 0, 0, 0, 1, 1, 256, 0, nullptr},
    {"a record that calls itself the last ends the walk",
     [] {
       return WithTrack0({Record(1, 256, 1, 1), Record(2, 256, 2, 2)});
     },
     0, 0, 0, 2, 1, 256, 0, nullptr},
    {"a count at most its position does not end the walk",
     [] {
       return WithTrack0({Record(1, 256, 1, 3), Record(2, 256, 2, 1), Record(3, 256, 3, 3)});
     },
     0, 0, 0, 3, 1, 256, 256, [](const Disk&) { return Filled(256, 3); }},
    {"counts that never end the walk run on into the next track",
     [] {
       Disk d = ProgramDisk(2);
       for (SectorRecord& record : d.tracks[0]) record.count = 99;
       return d;
     },
     0, 0, 1, 7, 1, 256, 256, [](const Disk& d) { return Sector(d, 1, 7); }},
    {"track offset equal to the disk size is usable",
     [] {
       Disk d = ProgramDisk(2);
       d.tracks.erase(1);
       d.trackOffsetOverrides[1] = 0x2B0;  // where track 0 starts
       d.sizeField = 0x2B0;
       return d;
     },
     1, 0, 0, 2, 1, 256, 256, [](const Disk& d) { return Sector(d, 0, 2); }},
    {"track offset past the disk size is not",
     [] {
       Disk d = ProgramDisk(2);
       d.trackOffsetOverrides[1] = 0x2B0;
       d.sizeField = 0x2AF;
       return d;
     },
     1, 0, 0, 2, 1, 256, 0, nullptr},
    {"negative track position is not found",
     [] {
       Disk d = ProgramDisk(2);
       d.trackOffsetOverrides[0] = 0x80000000u;
       return d;
     },
     0, 0, 0, 1, 1, 256, 0, nullptr},
    {"image ending inside the data delivers the bytes it has",
     [] {
       Disk d = WithTrack0({Record(1, 256, 1), Record(2, 256, 2)});
       d.tracks[0][1].dataSize = 256;
       d.tracks[0][1].data.resize(40);
       d.tracks.erase(1);
       return d;
     },
     0, 0, 0, 2, 1, 256, 40, [](const Disk&) { return Filled(40, 2); }},
    {"image ending inside a record header finds nothing",
     [] {
       Disk d = WithTrack0({Record(1, 256, 1, 5)});
       d.tracks.erase(1);
       d.tail = Filled(10, 0);
       return d;
     },
     0, 0, 0, 2, 1, 256, 0, nullptr},
};

TEST_P(ReadSectorTest, DeliversExactlyTheBytesOfTheFirstMatch) {
  const Disk disk = GetParam().disk();
  D88Image& image = OpenDisk(disk);
  const SectorCase& c = GetParam();
  Bytes buffer(512, 0xEE);
  EXPECT_EQ(image.ReadSector(c.t, c.c, c.h, c.r, c.n, buffer.data(), c.maxLength), c.expected);
  const Bytes data = c.data ? c.data(disk) : Bytes();
  ASSERT_EQ(data.size(), static_cast<size_t>(c.expected));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin())) << "delivered bytes differ";
  EXPECT_TRUE(std::all_of(buffer.begin() + c.expected, buffer.end(), [](uint8_t b) {
    return b == 0xEE;
  })) << "bytes past the delivered ones were written";
}

INSTANTIATE_TEST_SUITE_P(Walk, ReadSectorTest, ::testing::ValuesIn(kSectorCases), CaseName());

// ---- ReadSectors: runs of sectors ----------------------------------------

TEST_F(ReaderTest, RunsCarryOnToTheNextTrack) {
  const Disk disk = ProgramDisk(4);
  D88Image& image = OpenDisk(disk);
  Bytes buffer(1024);
  EXPECT_EQ(image.ReadSectors(1, 0, 1, 15, 1, buffer.data(), 1024), 1024);
  EXPECT_EQ(buffer, disk.Run(1, 15, 4)) << "track 1 sectors 15, 16, then track 2 sectors 1, 2";
  Bytes wrapped(768);
  EXPECT_EQ(image.ReadSectors(2, 1, 0, 16, 1, wrapped.data(), 768), 768);
  EXPECT_EQ(wrapped, disk.Run(2, 16, 3)) << "head 0 steps to head 1 of the same cylinder";
}

TEST_F(ReaderTest, RunEndsBeforeASectorThatIsMissingOrShort) {
  Disk disk = ProgramDisk(3);
  disk.tracks[2].erase(disk.tracks[2].begin() + 1);  // sector 2 of track 2
  disk.tracks[1][2].data.resize(100);                // sector 3 of track 1
  D88Image& image = OpenDisk(disk);
  Bytes buffer(2048, 0xEE);
  EXPECT_EQ(image.ReadSectors(1, 0, 1, 1, 1, buffer.data(), 2048), 512);
  const Bytes partial = disk.SectorData(1, 3);
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), buffer.begin() + 512))
      << "the short sector's data is in the buffer, though not counted";
  EXPECT_EQ(image.ReadSectors(2, 1, 0, 1, 1, buffer.data(), 2048), 256);
}

TEST_F(ReaderTest, RunLengthsThatAreNotWholeSectors) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0][1].data = Filled(512, 0x77);  // larger than the chunk: counts in full
  D88Image& image = OpenDisk(disk);
  Bytes buffer(600, 0xEE);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 300), 300);
  EXPECT_TRUE(std::equal(buffer.begin() + 256, buffer.begin() + 300, Bytes(44, 0x77).begin()));
  EXPECT_EQ(buffer[300], 0xEE) << "the short last chunk reads only what is asked";
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 0), 0);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, buffer.data(), -5), 0);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 24, buffer.data(), 256), 0) << "size code out of range";
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, -1, buffer.data(), 256), 0);
}

TEST_F(ReaderTest, SectorRangeSetsWhereRunsWrap) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0] = StandardTrack(0, 20);
  D88Image& image = OpenDisk(disk);
  Bytes buffer(1024);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 17, 1, buffer.data(), 1024), 1024)
      << "starting above the last sector: R keeps rising in the same track";
  EXPECT_EQ(buffer, Join({disk.SectorData(0, 17), disk.SectorData(0, 18), disk.SectorData(0, 19),
                          disk.SectorData(0, 20)}));
  image.SetSectorRange(3, 8);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 8, 1, buffer.data(), 512), 512);
  EXPECT_EQ(Bytes(buffer.begin() + 256, buffer.begin() + 512), disk.SectorData(1, 3));
}

// ---- ReadTrackIds ----------------------------------------------------------

TEST_F(ReaderTest, TrackIdsListEveryRecordInOrder) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0][3].c = 9;
  disk.tracks[0][3].n = 2;
  D88Image& image = OpenDisk(disk);
  uint8_t ids[80];
  ASSERT_EQ(image.ReadTrackIds(0, ids, sizeof ids), 64);
  EXPECT_EQ(Bytes(ids, ids + 16), (Bytes{0, 0, 1, 1, 0, 0, 2, 1, 0, 0, 3, 1, 9, 0, 4, 2}));
  EXPECT_EQ(image.ReadTrackIds(0, ids, 10), 8) << "whole IDs only";
  EXPECT_EQ(image.ReadTrackIds(0, ids, 3), 0);
  EXPECT_EQ(image.ReadTrackIds(5, ids, sizeof ids), 0) << "absent track";
}

TEST_F(ReaderTest, TrackIdsWithCountZeroRunToTheBufferOrTheFileEnd) {
  Disk disk = ProgramDisk(1);
  for (SectorRecord& record : disk.tracks[0]) record.count = 0;
  D88Image& image = OpenDisk(disk);
  uint8_t ids[16 * 4 + 8];
  EXPECT_EQ(image.ReadTrackIds(0, ids, 5 * 4), 20) << "stops when the buffer is full";
  EXPECT_EQ(image.ReadTrackIds(0, ids, sizeof ids), 64) << "stops when a header cannot be read";
}

}  // namespace
