// Replays fuzz inputs without libFuzzer: each argument is a file, or a folder
// whose files are all replayed. A crash or sanitizer report fails the run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool Replay(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = std::filesystem::absolute(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) {
    std::fputs("usage: fuzz_replay FILE_OR_FOLDER...\n", stderr);
    return 1;
  }
  // Paths are made absolute first: initialisation moves into a scratch folder.
  LLVMFuzzerInitialize(&argc, &argv);
  int failed = 0;
  for (const auto& input : inputs) {
    if (!Replay(input)) ++failed;
  }
  const size_t replayed = inputs.size() - static_cast<size_t>(failed);
  std::printf("replayed %zu inputs, %d could not be read\n", replayed, failed);
  return failed == 0 && replayed > 0 ? 0 : 1;
}
