/*
 * Cuts an in-memory image by way of a temporary file.
 */
#include "support/cut_files.h"

#include "support/round_trip.h"
#include "support/temp_dir.h"

std::map<std::string, Bytes> CutFilesOf(const Bytes& image) {
  const TempDir dir;
  // A failed write gives an empty map, as an unopenable image does.
  if (!WriteBytes(dir.File("image.d88"), image)) return {};
  return round_trip::CutFiles(dir.File("image.d88"));
}
