// d88pick's work on one disk: announce its kind, cut its files and write them
// into the current directory.
#ifndef D88PICK_TOOL_EXTRACT_H
#define D88PICK_TOOL_EXTRACT_H

#include <cstdint>

#include "tool/disk_plan.h"

class D88Image;

// Reads region into the transfer buffer, announces its name on standard
// output and writes it as a file of exactly region.length bytes. A run not
// read in full, or a file that cannot be written, is reported on standard
// error; returns false then.
bool ExtractRegion(D88Image& image, const Region& region);

// Handles the selected disk of image. userDiskDone is the run-wide flag that
// lets only the first user or scenario disk be cut. Returns false when some
// file of the disk is incomplete or could not be written.
bool ProcessDisk(D88Image& image, bool& userDiskDone);

// Walks every indexed disk of an open image in file order, selecting each with
// the sector range 1 to 16 and handing it to ProcessDisk, then says so when
// the image could not be read in full. Returns false when some file of some
// disk is incomplete or could not be written, or the image not read in full.
bool ExtractAllDisks(D88Image& image);

#endif  // D88PICK_TOOL_EXTRACT_H
