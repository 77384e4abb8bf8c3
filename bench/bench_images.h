// Images for measuring the reader: an ordinary full-size program and user
// disk pair, and a crafted image whose every read walks a long chain.
#ifndef D88PICK_BENCH_BENCH_IMAGES_H
#define D88PICK_BENCH_BENCH_IMAGES_H

#include "builder/d88_builder.h"

// A program disk followed by a user disk, each 80 tracks of 16 sectors.
Bytes OrdinaryImage();

// Disk 0: tracks 0, 1, 2 and 9 all start at a chain of chainRecords empty
// records whose counts never end the walk, followed by the 33 sectors that a
// program disk is cut from. Disk 1: size field 0, so that it is indexed 63
// times, with track offsets that lead back to the same chain.
Bytes CraftedImage(int chainRecords);

// Records a walk passes, per ReadSector of a sector at the end of the chain.
inline int CraftedWalkLength(int chainRecords) { return chainRecords + 1; }

#endif  // D88PICK_BENCH_BENCH_IMAGES_H
