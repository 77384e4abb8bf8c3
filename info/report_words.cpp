/*
 * Holds the fixed wording of the views as constant tables and lookups. A lookup given a value it
 * does not know returns an empty string, never null, so callers can use the result as text at
 * once.
 */
#include "info/report_words.h"

#include <iterator>

#include "info/track_view.h"

// The order is part of the wording: "the same, but" needs the row before it, and "that number"
// points back to the missing row.
const CellWord kCellWords[] = {
    {cell::kAsExpected, "read", "read as d88pick reads it"},
    {cell::kDuplicate, "duplicate", "the same, but a later record has the same ID"},
    {cell::kMarkedError, "marked-error",
     "the dump marks its record as an error (CRC, no address or data mark)"},
    {cell::kMarked, "marked", "the dump marks its record as deleted data or with a control mark"},
    {cell::kOddSize, "size", "data size not 256"},
    {cell::kMissing, "missing", "no record with that number"},
    {cell::kOtherId, "other-id", "that number only with another C/H/N"},
    {cell::kWalkEnds, "walk-ends",
     "the walk ends before it (a count of 0 or an earlier record's count)"},
    {cell::kCutOff, "image-ends", "the image ends before it is whole"},
    {cell::kNotListed, "unlisted", "not listed (past the 512 records listed)"},
};
// Counted here because the header declares the table without its length, so other files cannot
// take its size.
const size_t kCellWordCount = std::size(kCellWords);

const char* KindWords(DiskKind kind) {
  switch (kind) {
    case DiskKind::kProgram: return "program disk";
    case DiskKind::kUser: return "user or scenario disk";
    case DiskKind::kSecondUser: return "second user or scenario disk";
    case DiskKind::kBlank: return "blank disk";
    case DiskKind::kCutOff: return "cut-off disk";
    case DiskKind::kShutOut: return "unreadable disk";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

namespace {

// Taking the array by reference fixes its length at three, so a table of another length does not
// compile. Status 2 gives the last entry; -1 and 3 give "".
const char* Among(const char* const (&words)[3], int status) {
  return status >= 0 && status < 3 ? words[status] : "";
}

}  // namespace

const char* CutStatusWords(int status) {
  static const char* const kWords[3] = {
      "every file was read in full and written",
      "nothing is done: the image cannot be opened, or it is an archive to unpack first",
      ("some file is incomplete or was not written, or a disk is damaged so that it gives "
       "nothing, or the image could not be read in full")};
  return Among(kWords, status);
}

const char* PutStatusWords(int status) {
  static const char* const kWords[3] = {
      "every changed byte is put back into the new image",
      "the put is refused and nothing is written",
      "the new image is written, but some changed bytes have no place in it"};
  return Among(kWords, status);
}
