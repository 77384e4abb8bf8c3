// make_sample PATH: writes a two-disk image, a program disk followed by a
// user disk, both full 2D size, for trying d88pick by hand.
#include <cstdio>

#include "builder/d88_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sample PATH\n", stderr);
    return 1;
  }
  const Bytes image = Join({ProgramDisk().Build(), UserDisk().Build()});
  if (!WriteBytes(argv[1], image)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
