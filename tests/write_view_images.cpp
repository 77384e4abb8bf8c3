// write_view_images DIR: writes each image whose d88info view the tests hold
// against a golden file, as DIR/NAME.d88.
#include <cstdio>
#include <string>

#include "support/view_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_view_images DIR\n", stderr);
    return 1;
  }
  for (const auto& [name, bytes] : views::All()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".d88";
    if (!WriteBytes(path, bytes)) {
      std::fprintf(stderr, "write_view_images: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
