// What d88put says about a plan, one line at a time, written into a buffer
// of the caller's: the command prints the lines, and a page can show the
// same words. Lines are ASCII and carry no line end.
#ifndef D88PICK_PUT_PUT_TEXT_H
#define D88PICK_PUT_PUT_TEXT_H

#include <cstddef>
#include <cstdint>

#include "put/put_plan.h"

// Every line fits; a longer one would be cut.
constexpr size_t kPutLineSize = 320;
using PutLine = char[kPutLineSize];

// A file, its disk and sectors, and what the put does with it:
// "DEMO  disk 0, slot 2 C1 H0 R1, 16 sectors: changed, 37 bytes".
void DescribePutFile(const PutFile& file, bool fromPatch, PutLine& line);

// Why a file is refused: "DEMO is 4000 bytes long, 96 fewer than the 4096
// that d88pick cuts", with a word on a line end that an editor may have
// added where the file is one or two bytes longer and ends in one. Empty when it is not.
void DescribeRefusal(const PutPlan& plan, const PutFile& file, PutLine& line);

// What has no place of a file whose changed bytes lie past the image's part
// of it. Empty when there are none.
void DescribeUnplaced(const PutFile& file, PutLine& line);

// The files of FindFilesWithoutDisk's answer (bit k for kFileNames[k]),
// whose bytes have no place: a line for each of DEMO, P1 and P2, one for
// all of M1 to M9 ("M1 and M4 are in the folder, but the image has no user
// or scenario disk: they have no place"). Returns how many lines.
int32_t DescribeFilesWithoutDisk(uint32_t found, PutLine (&lines)[kProgramFileCount + 1]);

// How many bytes of the new image differ from the image: "37 bytes differ",
// or for a new image not written, "37 bytes would differ".
void DescribeDifference(int64_t bytes, bool written, PutLine& line);

#endif  // D88PICK_PUT_PUT_TEXT_H
