// The reasons and notes of d88info's report that tell why d88pick does what
// it does with a disk and its files, and what the file as a whole is.
#ifndef D88PICK_INFO_REPORT_REASONS_H
#define D88PICK_INFO_REPORT_REASONS_H

#include <cstdint>
#include <vector>

#include "image/image_facts.h"
#include "info/report_model.h"

// Why d88pick cannot read sector r of slot t of a disk in full.
Note WhyUnread(const DiskView& disk, int32_t t, int32_t r);

// Why a disk, its identifying sector seen, is of its kind.
Note KindReason(const DiskView& disk);

// Why d88pick passes a disk over; no note for a disk it cuts.
Note PassedOverReason(const DiskView& disk);

// A note for each kind of mark among the marked sectors of file name.
Notes MarkedSectorNotes(const char* name, const std::vector<MarkedSector>& marked);

// Whether the file is a D88 image at all, where it may not be; firstDiskReads:
// its first disk's identifying sector is read in full, as an archive's is not.
Notes FileNotes(const ImageFileFacts& facts, bool firstDiskReads);

// A disk whose track table is of the older form, of 160 slots.
Note OlderTableNote();

#endif  // D88PICK_INFO_REPORT_REASONS_H
