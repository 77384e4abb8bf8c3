// The D88 reader on images built to show each rule: indexing, selection, the
// track walk and the run of sectors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "builder/window_edge_disk.h"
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
  disk.tail = Filled(length - kDiskHeaderSize, 0);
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

// The index made a disk at a time, as a loop over the disks makes it, finds
// what the whole count finds: the same disks at the same offsets, and its
// end at the same place.
TEST_P(IndexTest, IndexedDiskByDiskItFindsTheSameDisks) {
  D88Image& image = OpenBytes(GetParam().image());
  int32_t disks = 0;
  while (image.HasDisk(disks)) {
    ASSERT_TRUE(image.SelectDisk(disks));
    if (static_cast<size_t>(disks) < GetParam().starts.size()) {
      EXPECT_EQ(image.GetDiskStart(), GetParam().starts[static_cast<size_t>(disks)])
          << "disk " << disks;
    }
    ++disks;
  }
  EXPECT_EQ(disks, GetParam().diskCount);
  EXPECT_FALSE(image.HasDisk(-1));
  EXPECT_FALSE(image.SelectDisk(disks));
  EXPECT_EQ(image.GetDiskCount(), GetParam().diskCount);
  const int32_t last = GetParam().diskCount - 1;
  // The size of the last disk is the distance to where the index stopped.
  if (last >= 0) {
    ASSERT_TRUE(image.Open(dir.File("image.d88").c_str()));
    const int32_t size = image.GetIndexedSize(last);
    ASSERT_TRUE(image.Open(dir.File("image.d88").c_str()));
    ASSERT_TRUE(image.HasDisk(last));
    EXPECT_EQ(image.GetIndexedSize(last), size);
  }
}

INSTANTIATE_TEST_SUITE_P(Open, IndexTest, ::testing::ValuesIn(kIndexCases), CaseName());

TEST_F(ReaderTest, OpenFailsOnAMissingFile) {
  EXPECT_FALSE(reader->Open(dir.File("missing.d88").c_str()));
  EXPECT_EQ(reader->GetDiskCount(), 0);
  EXPECT_FALSE(reader->SelectDisk(0));
}

TEST_F(ReaderTest, OpenFailsOnAFolder) {
  EXPECT_FALSE(reader->Open(dir.path().c_str())) << "its first read fails";
  EXPECT_EQ(reader->GetDiskCount(), 0);
  EXPECT_FALSE(reader->SelectDisk(0));
}

// Everything a reader tells of an image, in one sequence of bytes: the index,
// each disk's header fields, and each track's IDs and run of sectors.
Bytes EverythingRead(D88Image& image) {
  Bytes all;
  const auto add = [&all](int64_t value) {
    for (int shift = 0; shift < 64; shift += 8) all.push_back(static_cast<uint8_t>(value >> shift));
  };
  add(image.GetDiskCount());
  for (int32_t j = 0; j < image.GetDiskCount(); ++j) {
    add(image.SelectDisk(j));
    add(image.GetDiskStart());
    add(image.GetDiskSize());
    add(image.GetMediaType());
    all.insert(all.end(), image.GetDiskName(), image.GetDiskName() + 17);
    for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
      Bytes ids(80), run(16 * 256);
      ids.resize(static_cast<size_t>(image.ReadTrackIds(t, ids.data(), 80)));
      run.resize(static_cast<size_t>(image.ReadSectors(t, t >> 1, t & 1, 1, 1, run.data(), 4096)));
      add(static_cast<int64_t>(ids.size()));
      add(static_cast<int64_t>(run.size()));
      all.insert(all.end(), ids.begin(), ids.end());
      all.insert(all.end(), run.begin(), run.end());
    }
  }
  add(image.HasReadError());
  return all;
}

// Writes bytes into a new FIFO at path from a thread of its own, once a reader
// opens it; join() waits for the writer to be done, which it is when the
// reader has read all or closed the FIFO: close the reader first.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, const Bytes& bytes) {
    // A reader that closes the FIFO before its end makes the write fail.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    writer = std::thread([path, bytes] {
      FILE* out = std::fopen(path.c_str(), "wb");  // waits until the reader opens it
      if (out == nullptr) return;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    });
  }
  ~FifoWriter() { join(); }
  void join() {
    if (writer.joinable()) writer.join();
  }

 private:
  std::thread writer;
};

// A FIFO is copied only as far as the reads reach, a stretch at a time; the
// reads must not tell, whatever the stretch: every read gives what the same
// bytes give from a file, down to where the image ends.
class FifoStretchTest : public ReaderTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FifoStretchTest, AFifoReadsLikeTheSameBytesInAFile) {
  // Two disks of more than one read window, the second cut short inside a
  // track: the end must fall where it falls in the file.
  const Bytes whole = Join({ProgramDisk(16).Build(), UserDisk(16).Build()});
  const Bytes bytes(whole.begin(), whole.end() - 1000);
  const Bytes fromFile = EverythingRead(OpenBytes(bytes));
  FifoWriter writer(dir.File("image.fifo"), bytes);
  auto fromFifo = std::make_unique<D88Image>();
  fromFifo->SetCopyStretch(GetParam());
  ASSERT_TRUE(fromFifo->Open(dir.File("image.fifo").c_str()));
  EXPECT_EQ(fromFifo->GetDiskCount(), 2);
  EXPECT_EQ(EverythingRead(*fromFifo), fromFile);
  fromFifo.reset();
}

INSTANTIATE_TEST_SUITE_P(Copy, FifoStretchTest,
                         ::testing::Values(1, 1000, 65552, D88Image::kDefaultCopyStretch));

// A walk that runs on past every stretch copied so far: each step of it
// copies the stream further, and finds what the file gives.
TEST_F(ReaderTest, AWalkPastWhatIsCopiedCopiesFurther) {
  Disk disk = ProgramDisk(30);
  for (SectorRecord& record : disk.tracks[0]) record.count = 0xFFFF;
  const Bytes bytes = disk.Build();
  D88Image& image = OpenDisk(disk);
  Bytes fromFile(256), fromFifo(256);
  ASSERT_EQ(image.ReadSector(0, 14, 1, 9, 1, fromFile.data(), 256), 256) << "in slot 29";
  FifoWriter writer(dir.File("image.fifo"), bytes);
  auto copy = std::make_unique<D88Image>();
  copy->SetCopyStretch(4096);
  ASSERT_TRUE(copy->Open(dir.File("image.fifo").c_str()));
  ASSERT_TRUE(copy->SelectDisk(0));
  EXPECT_EQ(copy->ReadSector(0, 14, 1, 9, 1, fromFifo.data(), 256), 256);
  EXPECT_EQ(fromFifo, fromFile);
  EXPECT_EQ(fromFifo, disk.SectorData(29, 9));
  copy.reset();
}

// The copy goes where TMPDIR says; where no file can be made there, the
// stream cannot be opened, and the reader says it was the copy that failed.
TEST_F(ReaderTest, TheCopyOfAStreamIsMadeInTmpdir) {
  const Bytes bytes = ProgramDisk(3).Build();
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before == nullptr ? "" : before;
  std::filesystem::create_directory(dir.path() / "tmp");
  for (const bool usable : {false, true}) {
    const std::string folder = (dir.path() / (usable ? "tmp" : "no-such-folder")).string();
    ASSERT_EQ(setenv("TMPDIR", folder.c_str(), 1), 0);
    const std::string fifo = dir.File(usable ? "usable.fifo" : "unusable.fifo");
    FifoWriter writer(fifo, bytes);
    auto image = std::make_unique<D88Image>();
    const bool opened = image->Open(fifo.c_str());
    EXPECT_EQ(opened, usable) << folder;
    EXPECT_EQ(image->CopyFailed(), !usable);
    EXPECT_EQ(image->GetSystemError(), usable ? 0 : ENOENT);
    EXPECT_EQ(image->GetDiskCount(), usable ? 1 : 0);
    image.reset();
  }
  if (before == nullptr) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", kept.c_str(), 1);
  }
}

// A used reader: a disk selected, sectors read, then a failed open that left
// a read error behind. Opening another image forgets all of it.
TEST_F(ReaderTest, OpenOnAUsedReaderStartsFromANewReadersState) {
  Disk old = ProgramDisk(4);
  old.name = "OLD";
  old.mediaType = 0x10;
  D88Image& image = OpenDisk(old);
  uint8_t buffer[4096];
  ASSERT_EQ(image.ReadSectors(1, 0, 1, 1, 1, buffer, 4096), 4096);
  EXPECT_FALSE(image.Open(dir.path().c_str()));
  ASSERT_TRUE(image.HasReadError());

  // Laid out as the old disk, so that its track table would read this one.
  const Disk next = ProgramDisk(8);
  ASSERT_TRUE(WriteBytes(dir.File("next.d88"), next.Build()));
  ASSERT_TRUE(image.Open(dir.File("next.d88").c_str()));
  EXPECT_FALSE(image.HasReadError());
  EXPECT_EQ(image.GetDiskCount(), 1);
  EXPECT_EQ(image.GetDiskSize(), 0);
  EXPECT_EQ(image.GetMediaType(), -1);
  EXPECT_STREQ(image.GetDiskName(), "");
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    EXPECT_EQ(image.ReadSectors(t, t >> 1, t & 1, 1, 1, buffer, 256), 0) << "slot " << t;
    EXPECT_EQ(image.ReadTrackIds(t, buffer, 64), 0) << "slot " << t;
  }
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_EQ(image.ReadSectors(1, 0, 1, 1, 1, buffer, 4096), 4096);
  EXPECT_EQ(Bytes(buffer, buffer + 4096), next.Run(1, 1, 16));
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

// What a row asks ReadSector for: the sector of that ID in track slot t, at
// most maxLength bytes of it.
struct SectorId {
  int32_t c, h, r, n;
};
struct Ask {
  int32_t t;
  SectorId id;
  int32_t maxLength;
};

struct SectorCase {
  const char* what;
  std::function<Disk()> disk;
  Ask ask;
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
    {"finds a sector by its ID", [] { return ProgramDisk(2); }, Ask{1, {0, 1, 5, 1}, 256}, 256,
     [](const Disk& d) { return Sector(d, 1, 5); }},
    {"sector number not in the track", [] { return ProgramDisk(2); }, Ask{1, {0, 1, 17, 1}, 256}, 0,
     nullptr},
    {"absent track, even slot 0",
     [] {
       Disk d = ProgramDisk(2);
       d.tracks.erase(0);
       return d;
     },
     Ask{0, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"slot below 0", [] { return ProgramDisk(2); }, Ask{-1, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"slot above 163", [] { return ProgramDisk(2); }, Ask{164, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"ID values outside a byte never match", [] { return ProgramDisk(2); },
     Ask{0, {256, 0, 1, 1}, 256}, 0, nullptr},
    {"size code must match", [] { return ProgramDisk(2); }, Ask{0, {0, 0, 1, 2}, 256}, 0, nullptr},
    {"data larger than asked: only maxLength", [] { return ProgramDisk(2); },
     Ask{0, {0, 0, 3, 1}, 100}, 100,
     [](const Disk& d) {
       const Bytes whole = Sector(d, 0, 3);
       return Bytes(whole.begin(), whole.begin() + 100);
     }},
    {"data size unlike 128 << N is walked by its size",
     [] {
       return WithTrack0({Record(1, 100, 0x11), Record(2, 300, 0x22), Record(3, 256, 0x33)});
     },
     Ask{0, {0, 0, 3, 1}, 256}, 256, [](const Disk&) { return Filled(256, 0x33); }},
    {"a short sector delivers what it holds", [] { return WithTrack0({Record(1, 100, 0x11)}); },
     Ask{0, {0, 0, 1, 1}, 256}, 100, [](const Disk&) { return Filled(100, 0x11); }},
    {"the first of two equal IDs wins",
     [] {
       return WithTrack0({Record(4, 256, 0xAA), Record(4, 256, 0xBB)});
     },
     Ask{0, {0, 0, 4, 1}, 256}, 256, [](const Disk&) { return Filled(256, 0xAA); }},
    {"a match with no data reads as not found", [] { return WithTrack0({Record(1, 0, 0)}); },
     Ask{0, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"count 0 before the match ends the search",
     [] {
       return WithTrack0({Record(1, 256, 1, 0), Record(2, 256, 2, 2)});
     },
     Ask{0, {0, 0, 2, 1}, 256}, 0, nullptr},
    {"count 0 on the match itself ends the search",
     [] { return WithTrack0({Record(1, 256, 1, 0)}); }, Ask{0, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"a record that calls itself the last ends the walk",
     [] {
       return WithTrack0({Record(1, 256, 1, 1), Record(2, 256, 2, 2)});
     },
     Ask{0, {0, 0, 2, 1}, 256}, 0, nullptr},
    {"a count at most its position does not end the walk",
     [] {
       return WithTrack0({Record(1, 256, 1, 3), Record(2, 256, 2, 1), Record(3, 256, 3, 3)});
     },
     Ask{0, {0, 0, 3, 1}, 256}, 256, [](const Disk&) { return Filled(256, 3); }},
    {"counts that never end the walk run on into the next track",
     [] {
       Disk d = ProgramDisk(2);
       for (SectorRecord& record : d.tracks[0]) record.count = 99;
       return d;
     },
     Ask{0, {0, 1, 7, 1}, 256}, 256, [](const Disk& d) { return Sector(d, 1, 7); }},
    {"track offset equal to the disk size is usable",
     [] {
       Disk d = ProgramDisk(2);
       d.tracks.erase(1);
       d.trackOffsetOverrides[1] = kDiskHeaderSize;  // where track 0 starts
       d.sizeField = kDiskHeaderSize;
       return d;
     },
     Ask{1, {0, 0, 2, 1}, 256}, 256, [](const Disk& d) { return Sector(d, 0, 2); }},
    {"track offset past the disk size is not",
     [] {
       Disk d = ProgramDisk(2);
       d.trackOffsetOverrides[1] = kDiskHeaderSize;
       d.sizeField = kDiskHeaderSize - 1;
       return d;
     },
     Ask{1, {0, 0, 2, 1}, 256}, 0, nullptr},
    {"negative track position is not found",
     [] {
       Disk d = ProgramDisk(2);
       d.trackOffsetOverrides[0] = 0x80000000u;
       return d;
     },
     Ask{0, {0, 0, 1, 1}, 256}, 0, nullptr},
    {"image ending inside the data delivers the bytes it has",
     [] {
       Disk d = WithTrack0({Record(1, 256, 1), Record(2, 256, 2)});
       d.tracks[0][1].dataSize = 256;
       d.tracks[0][1].data.resize(40);
       d.tracks.erase(1);
       return d;
     },
     Ask{0, {0, 0, 2, 1}, 256}, 40, [](const Disk&) { return Filled(40, 2); }},
    {"image ending inside a record header finds nothing",
     [] {
       Disk d = WithTrack0({Record(1, 256, 1, 5)});
       d.tracks.erase(1);
       d.tail = Filled(10, 0);
       return d;
     },
     Ask{0, {0, 0, 2, 1}, 256}, 0, nullptr},
};

void ExpectCaseRead(D88Image& image, const Disk& disk, const SectorCase& c) {
  Bytes buffer(512, 0xEE);
  const Ask& ask = c.ask;
  EXPECT_EQ(
      image.ReadSector(ask.t, ask.id.c, ask.id.h, ask.id.r, ask.id.n, buffer.data(), ask.maxLength),
      c.expected);
  const Bytes data = c.data ? c.data(disk) : Bytes();
  ASSERT_EQ(data.size(), static_cast<size_t>(c.expected));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin())) << "delivered bytes differ";
  EXPECT_TRUE(std::all_of(buffer.begin() + c.expected, buffer.end(), [](uint8_t b) {
    return b == 0xEE;
  })) << "bytes past the delivered ones were written";
}

TEST_P(ReadSectorTest, DeliversExactlyTheBytesOfTheFirstMatch) {
  const Disk disk = GetParam().disk();
  ExpectCaseRead(OpenDisk(disk), disk, GetParam());
}

// The same read once the track has been walked for other reads: every sector
// number at the case's C, H and N first, in and out of the sector range, then
// the case's read twice.
TEST_P(ReadSectorTest, DeliversTheSameAfterOtherReadsOfTheTrack) {
  const Disk disk = GetParam().disk();
  D88Image& image = OpenDisk(disk);
  const SectorCase& c = GetParam();
  static uint8_t scratch[0x10000];
  const Ask& ask = c.ask;
  for (int32_t r = 0; r <= 20; ++r) {
    image.ReadSector(ask.t, ask.id.c, ask.id.h, r, ask.id.n, scratch, 0xFFFF);
  }
  ExpectCaseRead(image, disk, c);
  ExpectCaseRead(image, disk, c);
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

// ---- Reads that one walk of a track serves --------------------------------

// Sectors 1 to 4 at size code 1, then the same numbers at size code 2.
Disk TwoSizeCodes() {
  Disk disk = ProgramDisk(2);
  disk.tracks[0].clear();
  for (uint8_t n : {1, 2}) {
    for (uint8_t r = 1; r <= 4; ++r) {
      SectorRecord record = Record(r, 256, static_cast<uint8_t>(n * 16 + r));
      record.n = n;
      disk.tracks[0].push_back(record);
    }
  }
  return disk;
}

TEST_F(ReaderTest, ReadsOfOneTrackWithOtherSizeCodesOrCylinders) {
  D88Image& image = OpenDisk(TwoSizeCodes());
  Bytes buffer(256);
  const auto read = [&](int32_t c, int32_t h, int32_t r, int32_t n) {
    buffer.assign(256, 0xEE);
    return image.ReadSector(0, c, h, r, n, buffer.data(), 256);
  };
  EXPECT_EQ(read(0, 0, 2, 1), 256);
  EXPECT_EQ(buffer, Filled(256, 0x12));
  EXPECT_EQ(read(0, 0, 2, 2), 256) << "same track, same R, another N";
  EXPECT_EQ(buffer, Filled(256, 0x22));
  EXPECT_EQ(read(0, 0, 3, 1), 256);
  EXPECT_EQ(buffer, Filled(256, 0x13));
  EXPECT_EQ(read(0, 0, 3, 3), 0) << "a size code the track does not hold";
  EXPECT_EQ(read(5, 0, 3, 1), 0) << "a cylinder the track does not hold";
  EXPECT_EQ(read(0, 1, 3, 1), 0) << "a head the track does not hold";
  EXPECT_EQ(read(0, 0, 4, 2), 256);
  EXPECT_EQ(buffer, Filled(256, 0x24));
}

// Disk 0's track 0 ends its walk at its third record (counts of 3). Disk 1 is
// a header alone whose track 0 starts at disk 0's second record, so that its
// walk passes disk 0's fourth record at i = 2, where a count of 3 ends it
// after the record; its track 1 starts where disk 0's track 0 does.
TEST_F(ReaderTest, OneRecordReachedFromTwoDisksWithOtherCountsBeforeIt) {
  Disk first = ProgramDisk(2);
  first.tracks[0] = {Record(1, 256, 1, 3), Record(2, 256, 2, 3), Record(3, 256, 3, 3),
                     Record(4, 256, 4, 3)};
  const Bytes firstBytes = first.Build();
  const auto second = static_cast<uint32_t>(firstBytes.size());
  Disk header;
  // Negative: back into disk 0.
  header.trackOffsetOverrides[0] = static_cast<uint32_t>(RecordOffset(0, 0, 2) - second);
  header.trackOffsetOverrides[1] = static_cast<uint32_t>(RecordOffset(0, 0, 1) - second);
  D88Image& image = OpenBytes(Join({firstBytes, header.Build()}));
  uint8_t buffer[256];
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(image.SelectDisk(0));
    EXPECT_EQ(image.ReadSector(0, 0, 0, 4, 1, buffer, 256), 0) << "pass " << pass;
    EXPECT_EQ(image.ReadSector(0, 0, 0, 3, 1, buffer, 256), 256) << "pass " << pass;
    ASSERT_TRUE(image.SelectDisk(1));
    EXPECT_EQ(image.ReadSector(0, 0, 0, 4, 1, buffer, 256), 256) << "pass " << pass;
    EXPECT_EQ(Bytes(buffer, buffer + 256), Filled(256, 4));
    EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0) << "before its start";
    EXPECT_EQ(image.ReadSector(1, 0, 0, 4, 1, buffer, 256), 0) << "as disk 0's track 0";
    EXPECT_EQ(image.ReadSector(1, 0, 0, 1, 1, buffer, 256), 256) << "as disk 0's track 0";
  }
}

TEST_F(ReaderTest, ReadsAfterTheSectorRangeChanges) {
  const Disk disk = ProgramDisk(2);
  D88Image& image = OpenDisk(disk);
  Bytes buffer(1024);
  image.SetSectorRange(1, 4);
  ASSERT_EQ(image.ReadSector(0, 0, 0, 2, 1, buffer.data(), 256), 256);
  image.SetSectorRange(1, 16);
  EXPECT_EQ(image.ReadSector(0, 0, 0, 10, 1, buffer.data(), 256), 256) << "beyond the old range";
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 256), disk.SectorData(0, 10));
  image.SetSectorRange(3, 8);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 7, 1, buffer.data(), 1024), 1024);
  EXPECT_EQ(buffer, Join({disk.SectorData(0, 7), disk.SectorData(0, 8), disk.SectorData(1, 3),
                          disk.SectorData(1, 4)}))
      << "the run wraps after the new last sector to the new first";
}

TEST_F(ReaderTest, ASectorRangeWiderThanAnyMemo) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0] = StandardTrack(0, 200);
  D88Image& image = OpenDisk(disk);
  image.SetSectorRange(1, 200);
  Bytes run(200 * 256);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, run.data(), 200 * 256), 200 * 256);
  Bytes expected;
  for (int r = 1; r <= 200; ++r) expected = Join({expected, disk.SectorData(0, r)});
  EXPECT_EQ(run, expected);
  Bytes buffer(256);
  for (int32_t r : {200, 1, 150, 33, 32, 100}) {
    ASSERT_EQ(image.ReadSector(0, 0, 0, r, 1, buffer.data(), 256), 256) << r;
    EXPECT_EQ(buffer, disk.SectorData(0, r)) << r;
  }
}

// Sector ranges at the edges of what one walk notes: as wide as the memo and
// one wider, starting below 0, ending above 255. Every sector reads as in a
// plain walk whatever the order of the reads, and so does a run.
struct RangeCase {
  std::string what;
  int32_t first, last;         // the sector range
  int lowest, highest;         // the sector numbers the track holds
  std::vector<int32_t> reads;  // sector numbers read one by one, in this order
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

class SectorRangeEdgeTest : public ReaderTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SectorRangeEdgeTest, EverySectorReadsAsAPlainWalkFindsIt) {
  const RangeCase& c = GetParam();
  Disk disk = ProgramDisk(2);
  disk.tracks[0].clear();
  for (int r = c.lowest; r <= c.highest; ++r) {
    disk.tracks[0].push_back(Record(static_cast<uint8_t>(r), 256, static_cast<uint8_t>(r * 7)));
  }
  D88Image& image = OpenDisk(disk);
  image.SetSectorRange(c.first, c.last);
  Bytes buffer(256);
  for (const int32_t r : c.reads) {
    const Bytes expected = r >= c.lowest && r <= c.highest ? disk.SectorData(0, r) : Bytes();
    ASSERT_EQ(image.ReadSector(0, 0, 0, r, 1, buffer.data(), 256),
              static_cast<int32_t>(expected.size()))
        << "sector " << r;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "sector " << r;
  }
  // A run within the range, which wraps to the next slot after its last.
  const int runFirst = std::max(c.lowest, c.first);
  const int runLast = std::min(c.highest, c.last);
  if (runFirst > runLast) return;
  Bytes run(static_cast<size_t>(runLast - runFirst + 1) * 256);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, runFirst, 1, run.data(), static_cast<int32_t>(run.size())),
            static_cast<int32_t>(run.size()));
  Bytes expected;
  for (int r = runFirst; r <= runLast; ++r) expected = Join({expected, disk.SectorData(0, r)});
  EXPECT_EQ(run, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Memo, SectorRangeEdgeTest,
    ::testing::Values(
        RangeCase{"a span of 32 sectors", 1, 32, 1, 33, {32, 1, 33, 16, 32, 2}},
        RangeCase{"a span of 33 sectors", 1, 33, 1, 33, {33, 1, 32, 2, 33, 17, 1}},
        RangeCase{"a negative first sector", -5, 16, 0, 16, {16, 0, 1, -1, 8, 0}},
        RangeCase{"a last sector above 255", 250, 300, 240, 255, {255, 250, 249, 251, 255, 240}},
        RangeCase{"a range wholly above 255", 300, 310, 250, 255, {255, 250, 300, 252}}),
    CaseName());

// A size code of 23 still makes a positive chunk (1 GiB); 24 would not, and
// reads nothing.
TEST_F(ReaderTest, RunsAtTheLargestSizeCode) {
  Disk disk = ProgramDisk(2);
  disk.tracks[0] = {Record(1, 256, 0x23), Record(2, 256, 0x24)};
  disk.tracks[0][0].n = 23;
  disk.tracks[0][1].n = 24;
  D88Image& image = OpenDisk(disk);
  Bytes buffer(256);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 23, buffer.data(), 256), 256);
  EXPECT_EQ(buffer, Filled(256, 0x23));
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 2, 24, buffer.data(), 256), 0);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, -1, buffer.data(), 256), 0);
}

// What the reader knew of one file never answers a read of another, whether
// the next file is opened over it or after a close.
TEST_F(ReaderTest, AnotherImageOnTheSameReaderIsReadAfresh) {
  const Disk first = ProgramDisk(2);
  Disk second = ProgramDisk(2);
  second.tracks[0].erase(second.tracks[0].begin());  // every record moves up
  for (SectorRecord& record : second.tracks[0]) record.data = Filled(256, record.r);
  D88Image& image = OpenDisk(first);
  Bytes buffer(256);
  ASSERT_EQ(image.ReadSector(0, 0, 0, 5, 1, buffer.data(), 256), 256);
  ASSERT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer.data(), 256), 256);

  ASSERT_TRUE(WriteBytes(dir.File("second.d88"), second.Build()));
  ASSERT_TRUE(image.Open(dir.File("second.d88").c_str()));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_EQ(image.ReadSector(0, 0, 0, 5, 1, buffer.data(), 256), 256);
  EXPECT_EQ(buffer, Filled(256, 5));
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer.data(), 256), 0);

  ASSERT_TRUE(image.Open(nullptr));
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), first.Build()));
  ASSERT_TRUE(image.Open(dir.File("image.d88").c_str()));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer.data(), 256), 256);
  EXPECT_EQ(buffer, first.SectorData(0, 1));
}

// The cost the memo exists for: a run of a track's sectors walks the track
// once, and so do the same reads from every disk whose tracks start there.
TEST_F(ReaderTest, ReadsOfOneTrackWalkItOnce) {
  const Disk disk = ProgramDisk(3);
  const Bytes first = disk.Build();
  // A header alone that is indexed 63 times (size 0), whose track 2 starts
  // where disk 0's does.
  Disk repeated;
  repeated.sizeField = 0;
  for (uint32_t t : {0, 2}) {
    repeated.trackOffsetOverrides[static_cast<int>(t)] =
        static_cast<uint32_t>(RecordOffset(0, static_cast<int>(t), 1) - first.size());
  }
  D88Image& image = OpenBytes(Join({first, repeated.Build()}));
  ASSERT_EQ(image.GetDiskCount(), 64);
  Bytes demo(4096), p1(2048);
  for (int32_t j = 0; j < 64; ++j) {
    ASSERT_TRUE(image.SelectDisk(j));
    ASSERT_EQ(image.ReadSectors(2, 1, 0, 1, 1, demo.data(), 4096), 4096);
    ASSERT_EQ(image.ReadSectors(0, 0, 0, 8, 1, p1.data(), 2048), 2048);
  }
  EXPECT_EQ(demo, disk.Run(2, 1, 16));
  EXPECT_EQ(p1, disk.Run(0, 8, 8));
  EXPECT_EQ(image.GetRecordsWalked(), 2 * 16)
      << "24 sectors of two tracks from 64 disks: one walk of 16 records a track";
}

// Reads of the image fail while failingReads is set: a file whose drive
// gives errors for a while.
bool failingReads = false;

int64_t ReadUnlessFailing(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  if (failingReads) {
    errno = EIO;
    return -1;
  }
  return ReadAtOffset(descriptor, offset, buffer, length);
}

// A walk that met a read error may have stopped short, so nothing of it
// answers the reads after the image reads again.
TEST_F(ReaderTest, AWalkThatMetAReadErrorIsNotKept) {
  const Disk disk = ProgramDisk(40);  // track 30 lies beyond the first window
  D88Image& image = OpenDisk(disk);
  image.SetReadFunction(ReadUnlessFailing);
  Bytes buffer(256);
  failingReads = true;
  EXPECT_EQ(image.ReadSector(30, 15, 0, 1, 1, buffer.data(), 256), 0);
  failingReads = false;
  EXPECT_TRUE(image.HasReadError());
  EXPECT_EQ(image.GetSystemError(), EIO);
  EXPECT_EQ(image.ReadSector(30, 15, 0, 1, 1, buffer.data(), 256), 256);
  EXPECT_EQ(buffer, disk.SectorData(30, 1));
  EXPECT_EQ(image.ReadSector(30, 15, 0, 2, 1, buffer.data(), 256), 256);
  EXPECT_EQ(buffer, disk.SectorData(30, 2));
}

// The ring of memos comes round to the walk of another track: nothing of the
// memo's last walk stays, neither the marks of its records nor that it ended
// at the image's end. Each track below lacks sector 16, so that every run
// also stops at a sector the walk did not meet.
TEST_F(ReaderTest, AMemoTakenForAnotherTrackKeepsNothingOfItsLastWalk) {
  Disk disk = ProgramDisk(20);
  for (int t = 0; t < 16; ++t) disk.tracks[t].pop_back();
  for (SectorRecord& record : disk.tracks[19]) record.status = 0xB0;  // data CRC errors
  const Bytes whole = disk.Build();
  // Inside the header of slot 19's R9, the last track's ninth record.
  const size_t cut = whole.size() - 8 * kStandardRecordSize + 5;
  D88Image& image = OpenBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
  ASSERT_TRUE(image.SelectDisk(0));
  Bytes buffer(4096);
  const RunResult atEnd = image.ReadRun(19, 9, 1, 1, 1, buffer.data(), 4096);
  EXPECT_EQ(atEnd.stop, RunStop::kImageEnds);
  EXPECT_EQ(atEnd.markedSectors, 8);
  for (int32_t t = 0; t < 16; ++t) {
    const RunResult run = image.ReadRun(t, t / 2, t % 2, 1, 1, buffer.data(), 4096);
    EXPECT_EQ(run.bytes, 15 * 256) << "slot " << t;
    EXPECT_EQ(run.stop, RunStop::kNotFound) << "slot " << t;
    EXPECT_EQ(run.markedSectors, 0) << "slot " << t;
  }
}

// A slot is within the disk when its entry is at most the size field, as the
// reads take it: a track that starts right at the size field is read, and so
// leads to a record; one a byte past it is shut out.
TEST_F(ReaderTest, ATrackAtTheSizeFieldLeadsToARecordAndOnePastItIsShutOut) {
  const struct {
    size_t sizeField;
    DiskRecords records;
    int32_t read;
  } kCases[] = {{kDiskHeaderSize, DiskRecords::kSome, 256},
                {kDiskHeaderSize - 1, DiskRecords::kShutOut, 0}};
  for (const auto& c : kCases) {
    Disk disk = ProgramDisk(1);  // slot 0 alone, right after the header
    disk.sizeField = static_cast<uint32_t>(c.sizeField);
    D88Image& image = OpenDisk(disk);
    EXPECT_EQ(static_cast<int>(image.FindAnyRecord()), static_cast<int>(c.records))
        << "size field " << c.sizeField;
    Bytes buffer(256);
    EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer.data(), 256), c.read)
        << "size field " << c.sizeField;
  }
}

// ---- The read window's edges ------------------------------------------------

// The reads' order puts the window where the edges fall: the walk for sector
// 16 crosses the header of sector 2, and the data of sector 16 is read from a
// window that starts there.
TEST_F(ReaderTest, RecordsAcrossTheEdgeOfTheReadWindow) {
  const Disk disk = WindowEdgeDisk();
  D88Image& image = OpenDisk(disk);
  static uint8_t buffer[0x10000];
  for (int32_t r : {16, 2, 1, 15}) {
    const Bytes data = disk.SectorData(0, r);
    ASSERT_EQ(image.ReadSector(0, 0, 0, r, 1, buffer, 0xFFFF), static_cast<int32_t>(data.size()))
        << "sector " << r;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer)) << "sector " << r;
  }
  ASSERT_TRUE(image.Open(dir.File("image.d88").c_str()));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_EQ(image.ReadTrackIds(0, buffer, 16 * 4), 16 * 4);
  EXPECT_EQ(buffer[4 * 15 + 2], 16) << "the listing crosses the edge too";
}

// Every read of the image that a test's reader makes, by offset and the
// bytes it delivered.
std::vector<std::pair<int64_t, int64_t>> fileReads;

int64_t RecordingRead(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  const int64_t got = ReadAtOffset(descriptor, offset, buffer, length);
  if (got > 0) fileReads.emplace_back(offset, got);
  return got;
}

int64_t BytesRead() {
  int64_t bytes = 0;
  for (const auto& read : fileReads) bytes += read.second;
  return bytes;
}

// A window that holds the whole file reads it once: the index's look for a
// header after the last disk, where the file ends, a walk that runs on to
// that end, and the file's first bytes read aside, take nothing more.
TEST_F(ReaderTest, AWindowThatHoldsTheFileReadsItOnce) {
  Disk user = UserDisk(20);
  for (SectorRecord& record : user.tracks[19]) record.count = 17;  // the walk runs on
  const Bytes bytes = Join({ProgramDisk(20).Build(), user.Build()});
  std::vector<uint8_t> storage(1 << 20);
  fileReads.clear();
  reader->SetReadFunction(RecordingRead);
  reader->UseWindowStorage(storage.data(), static_cast<int32_t>(storage.size()));
  D88Image& image = OpenBytes(bytes);
  TrackRecord records[64];
  int32_t disk = 0;
  for (; image.HasDisk(disk); ++disk) {
    ASSERT_TRUE(image.SelectDisk(disk));
    for (int32_t t = 0; t < 20; ++t) {
      EXPECT_EQ(image.ListTrackRecords(t, records, 64).records, 16) << disk << " " << t;
    }
  }
  EXPECT_EQ(disk, 2);
  uint8_t buffer[256];
  EXPECT_EQ(image.ReadSector(19, 9, 1, 17, 1, buffer, 256), 0) << "no sector 17";
  EXPECT_EQ(image.DescribeFile().size, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(image.RecognisePacked(), PackedFormat::kNone);
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 256);
  reader->SetReadFunction(ReadAtOffset);
  EXPECT_EQ(fileReads.size(), 1u);
  EXPECT_EQ(BytesRead(), static_cast<int64_t>(bytes.size()));
}

// A window lent for several disks takes each disk whole at its selection,
// so that the tracks of a set read in disk order are read about once: a disk
// that the window holds only in part is read again from its start.
TEST_F(ReaderTest, ALentWindowTakesEachDiskWholeAtItsSelection) {
  std::vector<Bytes> disks(8, ProgramDisk(80).Build());
  const Bytes bytes = Join(disks);
  const int64_t diskSize = static_cast<int64_t>(disks[0].size());
  // Three disks and a half.
  std::vector<uint8_t> storage(static_cast<size_t>(diskSize * 7 / 2));
  fileReads.clear();
  reader->SetReadFunction(RecordingRead);
  reader->UseWindowStorage(storage.data(), static_cast<int32_t>(storage.size()));
  D88Image& image = OpenBytes(bytes);
  TrackRecord records[64];
  for (int32_t disk = 0; image.HasDisk(disk); ++disk) {
    ASSERT_TRUE(image.SelectDisk(disk));
    for (int32_t t = 0; t < 80; ++t) {
      EXPECT_EQ(image.ListTrackRecords(t, records, 64).records, 16) << disk << " " << t;
    }
  }
  reader->SetReadFunction(ReadAtOffset);
  // The open's read, then disks 3 and 6, which it holds in part.
  EXPECT_EQ(fileReads.size(), 3u);
  EXPECT_EQ(fileReads[1].first, 3 * diskSize);
  EXPECT_EQ(fileReads[2].first, 6 * diskSize);
  EXPECT_LE(BytesRead(), static_cast<int64_t>(bytes.size()) + diskSize);
}

// Reads of the file that cross an edge of the window, starting a byte to a
// header's length before it or ending so far past it, give the file's bytes:
// the window moves for them rather than handing over what it holds. The
// window stands at the file's start after the open, and at a read's
// position once a read has moved it there.
TEST_F(ReaderTest, ReadsAcrossTheWindowsEdgesGiveTheFilesBytes) {
  const Bytes bytes = ProgramDisk(60).Build();
  OpenBytes(bytes);
  const std::string path = dir.File("image.d88");
  constexpr int64_t kMoved = 100000;
  Bytes got(kStandardSectorSize);
  for (const int64_t windowStart : {int64_t{0}, kMoved}) {
    for (const int32_t length : {1, 16, 256}) {
      for (int32_t by = 1; by <= 17; ++by) {
        const int64_t end = windowStart + D88Image::kReadWindowSize;
        for (const int64_t position : {windowStart - by, end - length + by}) {
          if (position < 0) continue;
          SCOPED_TRACE("window at " + std::to_string(windowStart) + ", " + std::to_string(length) +
                       " bytes at " + std::to_string(position));
          ASSERT_TRUE(reader->Open(path.c_str()));
          if (windowStart > 0) {
            ASSERT_EQ(reader->ReadFileBytes(windowStart, got.data(), 1), 1);
          }
          const auto from = bytes.begin() + position;
          const Bytes expected(from, from + length);
          ASSERT_EQ(reader->ReadFileBytes(position, got.data(), length), length);
          EXPECT_EQ(Bytes(got.begin(), got.begin() + length), expected);
          const uint8_t* held = reader->HeldBytes(position, length);
          ASSERT_NE(held, nullptr);
          EXPECT_EQ(Bytes(held, held + length), expected);
        }
      }
    }
  }
}

// A listing or a search that starts before the bytes the window holds and
// runs on into them, as a walk does over records whose counts promise more
// than their track holds, meets the file's records there, not what the
// window held before it moved. Each pass goes down from the last slot, so
// that every walk starts before the window that the walk before it left.
TEST_F(ReaderTest, WalksThatRunIntoWhereTheWindowStoodMeetTheFilesRecords) {
  constexpr int kSlots = 80;
  Disk disk = ProgramDisk(kSlots);
  for (auto& track : disk.tracks) {
    for (SectorRecord& record : track.second) record.count = 0xFFFF;
  }
  D88Image& image = OpenDisk(disk);
  constexpr int32_t kMost = 64;
  TrackRecord records[kMost];
  for (int t = kSlots - 1; t >= 0; --t) {
    const TrackListing listing = image.ListTrackRecords(t, records, kMost);
    const int32_t expected = std::min(kMost, (kSlots - t) * 16);
    ASSERT_EQ(listing.records, expected) << "slot " << t;
    for (int32_t k = 0; k < expected; ++k) {
      const int slot = t + k / 16;
      const int r = k % 16 + 1;
      EXPECT_EQ(records[k].c, slot >> 1) << "slot " << t << ", record " << k;
      EXPECT_EQ(records[k].h, slot & 1) << "slot " << t << ", record " << k;
      EXPECT_EQ(records[k].r, r) << "slot " << t << ", record " << k;
      EXPECT_EQ(records[k].dataPosition,
                static_cast<int64_t>(RecordOffset(0, slot, r) + kRecordHeaderSize));
    }
  }
  // A search of slot t for the ID of slot t + 1's first sector walks on to it.
  Bytes got(kStandardSectorSize);
  for (int t = kSlots - 2; t >= 0; --t) {
    const int next = t + 1;
    ASSERT_EQ(image.ReadSector(t, next >> 1, next & 1, 1, 1, got.data(), 256), 256) << t;
    EXPECT_EQ(got, disk.SectorData(next, 1)) << "slot " << t;
  }
}

// A listed record's data are whole exactly when the file holds their last
// byte: the last record of an image cut short by a byte, or by a few, is not.
TEST_F(ReaderTest, AListedRecordIsWholeExactlyWhenTheFileHoldsItsLastByte) {
  const Bytes whole = ProgramDisk(2).Build();
  for (const size_t cut : {0, 1, 2, 255, 256}) {
    D88Image& image = OpenBytes(Bytes(whole.begin(), whole.end() - static_cast<ptrdiff_t>(cut)));
    ASSERT_TRUE(image.SelectDisk(0));
    TrackRecord records[16];
    ASSERT_EQ(image.ListTrackRecords(1, records, 16).records, 16) << cut;
    EXPECT_TRUE(records[14].dataWhole) << cut;
    EXPECT_EQ(records[15].dataWhole, cut == 0) << cut;
  }
}

// A read of the file that delivers at most five bytes a call, as a read may
// come short of what it asks for.
int64_t ReadFiveAtATime(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  return ReadAtOffset(descriptor, offset, buffer, std::min(length, 5));
}

// A planned track that the window does not hold is read with the planned
// tracks after it, up to where the next track starts, and never less than
// its first header, however near the next track's entry leads: one inside
// that header reads the track as a track whose next one lies far away does,
// and so it does when each read of the file delivers a few bytes only.
TEST_F(ReaderTest, APlannedTrackIsReadWholeWhereverTheNextTrackStarts) {
  constexpr int32_t kSlot = 2;
  SlotSet planned;
  planned.Add(kSlot);
  Bytes got(kStandardSectorSize);
  for (const ImageFile::ReadFunction read : {ReadAtOffset, ReadFiveAtATime}) {
    for (const uint32_t into : {1u, 8u, 15u, 16u, 17u}) {
      SCOPED_TRACE("the next track " + std::to_string(into) + " bytes into it" +
                   (read == ReadAtOffset ? "" : ", five bytes a read"));
      Disk disk = ProgramDisk(40);
      disk.trackOffsetOverrides[kSlot + 1] =
          static_cast<uint32_t>(RecordOffset(0, kSlot, 1)) + into;
      reader->SetReadFunction(read);
      D88Image& image = OpenDisk(disk);
      image.PlanReads(planned);
      // The window moves past the track first.
      ASSERT_EQ(image.ReadFileBytes(100000, got.data(), 1), 1);
      ASSERT_EQ(image.ReadSector(kSlot, kSlot >> 1, kSlot & 1, 16, 1, got.data(), 256), 256);
      EXPECT_EQ(got, disk.SectorData(kSlot, 16));
    }
  }
  reader->SetReadFunction(ReadAtOffset);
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
