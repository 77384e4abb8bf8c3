// d88pick's part of the disk loop: announce each disk's kind, cut its files
// and write them into the current directory.
#ifndef D88PICK_TOOL_EXTRACT_H
#define D88PICK_TOOL_EXTRACT_H

class D88Image;

// Runs the disk loop over an open image, writing every planned file as it is
// read, then says so when the image could not be read in full. A file not read
// in full, or one that cannot be written, is reported on standard error.
// Returns false when some file of some disk is incomplete or could not be
// written, or the image not read in full.
bool ExtractAllDisks(D88Image& image);

#endif  // D88PICK_TOOL_EXTRACT_H
