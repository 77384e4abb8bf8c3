// write_view_images DIR: writes each image whose d88info view the tests hold
// against a golden file, as DIR/NAME.d88, and the options it is viewed with,
// one a line, as DIR/NAME.options.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/view_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_view_images DIR\n", stderr);
    return 1;
  }
  for (const views::ViewImage& image : views::All()) {
    const std::string path = std::string(argv[1]) + "/" + image.name;
    std::ofstream options(path + ".options");
    for (const std::string& option : image.options) options << option << "\n";
    if (!WriteBytes(path + ".d88", image.bytes) || !options.flush()) {
      std::fprintf(stderr, "write_view_images: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
