// d88put's new image and the copies that keep holes, through the libraries:
// the plan made on the copy whatever becomes of IMAGE after it, a write that
// comes short, a read of the image that fails during the copy, the holes of
// a sparse image's NEW and of a pipe's copy, and d88info's word on a pipe
// that cannot be copied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "builder/d88_builder.h"
#include "host/output_files.h"
#include "image/d88_image.h"
#include "image/image_file.h"
#include "put/new_image.h"
#include "put/put_plan.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// A shell line's exit status, with its standard error, which goes through
// a file beside the folder it runs in.
struct ShellRun {
  int status = -1;
  std::string err;
};

ShellRun RunShell(const TempDir& dir, const std::string& line) {
  const std::string errPath = dir.File("captured.err");
  const int raw = std::system((line + " >/dev/null 2>" + Quoted(errPath)).c_str());
  ShellRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const Bytes err = ReadBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}

Bytes TwoDisks() { return Join({ProgramDisk(10).Build(), UserDisk(5).Build()}); }

// The user disk's identifying byte: the first of its slot 1 R1.
size_t UserMark() { return RecordOffset(ProgramDisk(10).Build().size(), 1, 1) + kRecordHeaderSize; }

struct OpenImage {
  explicit OpenImage(const std::string& path) : stream(std::fopen(path.c_str(), "rb")) {
    if (stream != nullptr) DescribeOpenFile(fileno(stream), facts);
  }
  ~OpenImage() {
    if (stream != nullptr) std::fclose(stream);
  }
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;
  FILE* stream;
  FileFacts facts;
};

// IMAGE's user disk turned into a program disk once the copy is made: the
// plan, made on the copy, still finds the user disk's files, and NEW is
// IMAGE as it was with the edit.
TEST(PutOnTheCopy, AnImageChangedAfterTheCopyChangesNothingPlanned) {
  const TempDir dir;
  const Bytes original = TwoDisks();
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), original));
  const OpenImage source(dir.File("image.d88"));
  ASSERT_NE(source.stream, nullptr);
  const std::string newPath = dir.File("new.d88");
  ASSERT_EQ(StartNewImage(newPath.c_str(), 0644).result, NewImageResult::kWritten);
  ASSERT_EQ(CopyImageIntoNew(fileno(source.stream), source.facts.size).result,
            NewImageResult::kWritten);

  Bytes changed = original;
  changed[UserMark()] = 'P';
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), changed));

  D88Image image;
  ASSERT_TRUE(image.OpenDescriptor(NewImageDescriptor()));
  static PutPlan plan;
  static DiskLoop loop;
  ASSERT_TRUE(FindPutFiles(image, loop, plan));
  const int32_t m3 = FindPutFile(plan, "M3");
  ASSERT_GE(m3, 0) << "the plan does not see the user disk";
  Bytes edited(plan.files[m3].data, plan.files[m3].data + plan.files[m3].region.length);
  edited[7] ^= 0xFF;
  plan.files[m3].edited = edited.data();
  plan.files[m3].editedLength = static_cast<int64_t>(edited.size());
  ASSERT_TRUE(CheckPut(image, loop, plan));
  EXPECT_EQ(plan.bytesChanged, 1);
  image.Close();
  ASSERT_EQ(FinishNewImage(plan, false).result, NewImageResult::kWritten);

  Bytes expected = original;
  expected[plan.files[m3].places[0].position + 7] ^= 0xFF;
  EXPECT_TRUE(ReadBytes(newPath) == expected) << "NEW is not IMAGE as copied, with the edit";
}

// A write that takes half a sector, then fails: NEW is not made. One that
// keeps taking a few bytes goes on to the end: NEW is whole.
int64_t writesMade = 0;
int64_t HalfThenFull(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  if (writesMade++ > 0) {
    errno = ENOSPC;
    return -1;
  }
  return pwrite(descriptor, data, length / 2, position);
}
int64_t TenAtATime(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  ++writesMade;
  return pwrite(descriptor, data, length < 10 ? length : 10, position);
}

struct ShortWriteCase {
  const char* what;
  PositionedWrite write;
  NewImageResult result;
};

TEST(PutShortWrite, IsNeverTakenAsWhole) {
  for (const ShortWriteCase& c :
       {ShortWriteCase{"half, then a full disk", HalfThenFull, NewImageResult::kCannotWrite},
        ShortWriteCase{"ten bytes at a time", TenAtATime, NewImageResult::kWritten}}) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const Bytes original = TwoDisks();
    ASSERT_TRUE(WriteBytes(dir.File("image.d88"), original));
    D88Image image;
    ASSERT_TRUE(image.Open(dir.File("image.d88").c_str()));
    static PutPlan plan;
    static DiskLoop loop;
    ASSERT_TRUE(FindPutFiles(image, loop, plan));
    PutFile& demo = plan.files[FindPutFile(plan, "DEMO")];
    Bytes edited(demo.data, demo.data + demo.region.length);
    for (int k = 0; k < 256; ++k) edited[static_cast<size_t>(k)] ^= 0x5A;
    demo.edited = edited.data();
    demo.editedLength = static_cast<int64_t>(edited.size());
    ASSERT_TRUE(CheckPut(image, loop, plan));
    const OpenImage source(dir.File("image.d88"));
    const std::string newPath = dir.File("new.d88");
    ASSERT_EQ(StartNewImage(newPath.c_str(), 0644).result, NewImageResult::kWritten);
    ASSERT_EQ(CopyImageIntoNew(fileno(source.stream), source.facts.size).result,
              NewImageResult::kWritten);
    writesMade = 0;
    SetPositionedWrite(c.write);
    const NewImageOutcome outcome = FinishNewImage(plan, false);
    SetPositionedWrite(nullptr);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_GT(writesMade, 1) << "the short write was not followed by another";
    if (outcome.result != NewImageResult::kWritten) {
      DiscardNewImage();
      EXPECT_FALSE(fs::exists(newPath));
      continue;
    }
    Bytes expected = original;
    for (int k = 0; k < 256; ++k) expected[demo.places[0].position + k] ^= 0x5A;
    EXPECT_TRUE(ReadBytes(newPath) == expected);
  }
}

// An image that cannot be read (a descriptor opened only to write): the
// copy says so, as a read of the image, not as a change of it.
TEST(PutCopy, AFailedReadOfTheImageIsSaidAsOne) {
  const TempDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), TwoDisks()));
  const int writeOnly = open(dir.File("image.d88").c_str(), O_WRONLY);
  ASSERT_GE(writeOnly, 0);
  const std::string newPath = dir.File("new.d88");
  ASSERT_EQ(StartNewImage(newPath.c_str(), 0644).result, NewImageResult::kWritten);
  const NewImageOutcome outcome =
      CopyImageIntoNew(writeOnly, static_cast<int64_t>(TwoDisks().size()));
  close(writeOnly);
  DiscardNewImage();
  EXPECT_EQ(outcome.result, NewImageResult::kImageUnreadable);
  EXPECT_EQ(outcome.error, EBADF);
  EXPECT_FALSE(fs::exists(newPath));
}

constexpr int64_t kGiB = int64_t{1} << 30;

// Two disks, then zeros up to 1 GiB that the file system holds as a hole.
std::string SparseImage(const TempDir& dir) {
  const std::string path = dir.File("sparse.d88");
  if (!WriteBytes(path, TwoDisks())) return "";
  fs::resize_file(path, static_cast<uintmax_t>(kGiB));
  return path;
}

int64_t BytesOnDisk(int descriptor) {
  struct stat facts {};
  return fstat(descriptor, &facts) == 0 ? static_cast<int64_t>(facts.st_blocks) * 512 : -1;
}

// Holes stay holes: NEW of a sparse 1 GiB image, through d88put, and the
// copy of the same image read through a pipe take about what its data
// takes. The figures go to the log.
TEST(PutHoles, NewOfASparseImageKeepsItsHoles) {
  const TempDir dir;
  const std::string image = SparseImage(dir);
  ASSERT_FALSE(image.empty());
  const int imageDescriptor = open(image.c_str(), O_RDONLY);
  const int64_t imageBytes = BytesOnDisk(imageDescriptor);
  close(imageDescriptor);
  const ShellRun result =
      RunShell(dir, Quoted(D88PUT_PATH) + " " + Quoted(image) + " " + Quoted(dir.File("new.d88")));
  ASSERT_EQ(result.status, 0) << result.err;
  const int made = open(dir.File("new.d88").c_str(), O_RDONLY);
  const int64_t newBytes = BytesOnDisk(made);
  const int64_t size = lseek(made, 0, SEEK_END);
  close(made);
  EXPECT_EQ(size, kGiB);
  std::printf("a sparse 1 GiB image: %lld bytes on disk, its NEW %lld\n",
              static_cast<long long>(imageBytes), static_cast<long long>(newBytes));
  EXPECT_LT(newBytes, 16 << 20) << "NEW has lost the image's holes";
}

TEST(PutHoles, APipesCopyKeepsTheZerosAsHoles) {
  const TempDir dir;
  const std::string image = SparseImage(dir);
  ASSERT_FALSE(image.empty());
  FILE* pipe = popen(("cat " + Quoted(image)).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  ImageFile file;
  ASSERT_TRUE(file.OpenDescriptor(fileno(pipe)));
  uint8_t last[16];
  EXPECT_EQ(file.ReadAt(kGiB - 16, last, 16), 16) << "the copy does not reach the end";
  const int64_t copyBytes = BytesOnDisk(file.GetReadDescriptor());
  struct stat facts {};
  ASSERT_EQ(fstat(file.GetReadDescriptor(), &facts), 0);
  file.Close();
  pclose(pipe);
  std::printf("a sparse 1 GiB image through a pipe: its copy %lld bytes on disk\n",
              static_cast<long long>(copyBytes));
  EXPECT_GE(facts.st_size, kGiB - 16);
  EXPECT_LT(copyBytes, 16 << 20) << "the pipe's copy wrote its zeros";
}

// A pipe whose copy cannot be written (a file-size limit below the image, the
// signal it raises ignored): d88info names the folder and the system's reason,
// whether the copy fails in its first stretch or later.
TEST(PipeCopy, AFailedWriteGivesTheSystemsReason) {
  const TempDir dir;
  // Eight times two disks, 5.6 MB: the first copy (the 4 MiB of d88info's
  // read window) fits the second limit (4.5 MiB), the later ones do not.
  const Bytes pair = Join({ProgramDisk(80).Build(), UserDisk(80).Build()});
  const Bytes image = Join({pair, pair, pair, pair, pair, pair, pair, pair});
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), image));
  const fs::path copies = dir.path() / "copies";
  fs::create_directory(copies);
  for (const auto& [blocks, expected] :
       {std::pair<int, std::string>{
            64, "d88info: cannot open /dev/stdin: cannot copy it into a temporary file in " +
                    copies.string() + ": File too large\n"},
        std::pair<int, std::string>{
            9216,
            "d88info: /dev/stdin could not be read in full: cannot copy it into a "
            "temporary file in " +
                copies.string() + ": File too large\n"}}) {
    const std::string limited =
        "cat " + Quoted(dir.File("image.d88")) + " | TMPDIR=" + Quoted(copies.string()) +
        " sh -c 'trap \"\" XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"' ";
    const ShellRun result = RunShell(dir, limited + Quoted(D88INFO_PATH) + " /dev/stdin");
    EXPECT_EQ(result.err, expected) << blocks << " blocks";
    EXPECT_NE(result.status, 0);
  }
}

}  // namespace
