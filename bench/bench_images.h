// Images for measuring the reader: an ordinary full-size program and user
// disk pair, and crafted images whose every read, without a memo of the walks,
// walks a long chain.
#ifndef D88PICK_BENCH_BENCH_IMAGES_H
#define D88PICK_BENCH_BENCH_IMAGES_H

#include "builder/d88_builder.h"

// A program disk followed by a user disk, each 80 tracks of 16 sectors.
Bytes OrdinaryImage();

// The ordinary image count times over: a set of 2 * count disks (32: 64
// disks, 22 MB, as many as a set can hold).
Bytes OrdinaryImageTimes(int count);

// OrdinaryImageTimes(count) with every sector's data changed but its first
// byte, so that the disks keep their kinds and every sector pair of the two
// sets differs.
Bytes OrdinaryImageTimesChanged(int count);

// One disk whose 164 slots all lead to one track of 512 records of 65,535
// data bytes each (33.6 MB): a track that a comparison or a report would
// read 164 times over if it took each slot's track as its own.
Bytes SharedTrackImage();

// The ordinary image whose program disk's slots 0, 1, 2 and 9 (the ones it
// is cut from) each start with fillers records of 256 bytes that no read
// asks for, before their 16 sectors: every walk of those tracks reads past
// fillers record headers.
Bytes LongTracksImage(int fillers);

// A set of disks of 80 tracks as a whole game comes: pairs program and user
// disks in turn, the last program disk's files and the first user disk's
// the ones that d88pick leaves (8 pairs: 5.6 MB).
Bytes OrdinarySet(int pairs);

// Disk 0: tracks 0, 1, 2 and 9 all start at a chain of chainRecords empty
// records whose counts never end the walk, followed by the 33 sectors that a
// program disk is cut from. Disk 1: size field 0, so that it is indexed 63
// times, with track offsets that lead back to the same chain.
Bytes CraftedImage(int chainRecords);

// 64 disks, whose tracks 0, 1, 2 and 9 each start at a record of one chain of
// chainRecords empty records: disk k at record k. No walk from any of those
// starts ends within the chain, and the 33 sectors of a program disk follow
// it. Every disk's walks start at another file position than any other
// disk's, so no disk can take its sectors from another's walk.
Bytes CraftedStartsImage(int chainRecords);

#endif  // D88PICK_BENCH_BENCH_IMAGES_H
