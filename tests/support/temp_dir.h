// A scratch directory for tests that need real files. It removes itself when
// the test that made it passed; after a failure it stays, and its path is
// printed, so that the files the failure is about can be looked at.
#ifndef D88PICK_TESTS_SUPPORT_TEMP_DIR_H
#define D88PICK_TESTS_SUPPORT_TEMP_DIR_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "d88pick-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "the failed test's scratch folder is kept: %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

#endif  // D88PICK_TESTS_SUPPORT_TEMP_DIR_H
