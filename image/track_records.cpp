// The record listing that explains a track: the walk of ReadTrackIds, with
// each record's count and data size and the reason the walk ended, so that a
// viewer can say why a read finds what it finds without knowing the layout.
#include "image/d88_image.h"

int32_t D88Image::ListTrackRecords(int32_t t, TrackRecord* records, int32_t maxRecords,
                                   ListingEnd& end) {
  int64_t position = TrackPosition(t);
  if (position < 0) {
    const bool listed = file != nullptr && diskStart >= 0 && t >= 0 &&
                        t < TrackTable::kTrackCount && trackOffsets[t] != 0;
    end = listed ? ListingEnd::kOutsideDisk : ListingEnd::kNoTrack;
    return 0;
  }
  for (int32_t i = 0;; ++i) {
    if (i == maxRecords) {
      end = ListingEnd::kFull;
      return i;
    }
    const uint8_t* header = RecordHeaderAt(position);
    if (header == nullptr) {
      end = ListingEnd::kImageEnds;
      return i;
    }
    TrackRecord& record = records[i];
    record.c = header[SectorHeader::kCOffset];
    record.h = header[SectorHeader::kHOffset];
    record.r = header[SectorHeader::kROffset];
    record.n = header[SectorHeader::kNOffset];
    record.count = ReadLE16(header + SectorHeader::kSectorCountOffset);
    record.dataSize = ReadLE16(header + SectorHeader::kDataSizeOffset);
    const int64_t dataStart = position + SectorHeader::kSize;
    position = dataStart + record.dataSize;
    // The last data byte is there exactly when all of them are.
    uint8_t last = 0;
    record.dataWhole = record.dataSize == 0 || ReadAt(position - 1, &last, 1) == 1;
    // As in ReadTrackIds, a count of 0 never ends the listing.
    if (i == record.count - 1) {
      end = ListingEnd::kLastRecord;
      return i + 1;
    }
  }
}
