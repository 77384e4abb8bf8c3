// d88info --json: the report as one JSON document for scripts, written as the
// disk loop goes, in the layout that the library's serializer gives a whole
// document. Built without exceptions, so nothing here may make the library
// fail: every string is ASCII or the UTF-8 that the Shift_JIS decoder gives,
// and the serializer replaces, rather than rejects, anything else (a path
// that is not UTF-8).
#include <cstdio>
#include <string>
#include <vector>

#include "core/json_document.h"
#include "core/text_format.h"
#include "host/shift_jis.h"
#include "info/note_json.h"
#include "info/report_model.h"
#include "info/report_views.h"
#include "info/report_words.h"

namespace {

// The document's layout; a change to the keys of a run without options, or
// to the meaning of any, counts it up. Keys that only an option asks for
// (--hash) come without one.
constexpr int kSchema = 3;

// A digest in hex, or null where none was made.
Json DigestJson(const std::string& sha256) { return sha256.empty() ? Json(nullptr) : Json(sha256); }

// A JSON array of toJson(item) for each item.
template <typename Item, typename ToJson>
Json ArrayOf(const std::vector<Item>& items, ToJson toJson) {
  Json array = Json::array();
  std::transform(items.begin(), items.end(), std::back_inserter(array), toJson);
  return array;
}

Json IdJson(const RecordId& id) { return Json{{"c", id.c}, {"h", id.h}, {"r", id.r}, {"n", id.n}}; }

Json MarkedJson(const MarkedRecord& record) {
  Json json = IdJson(record.id);
  json["status"] = record.mark.status;
  json["status_name"] = SectorStatusName(record.mark.status);
  json["deleted"] = record.mark.deleted;
  json["density"] = DensityName(record.mark.density);
  return json;
}

// The five ends of a listing as their notes, each made once for a document
// and given again to every track that ends the same way.
class EndNotes {
 public:
  const Json& For(ListingEnd end) {
    const auto index = static_cast<size_t>(end);
    if (!made[index]) {
      notes[index] = EndJson(end);
      made[index] = true;
    }
    return notes[index];
  }

 private:
  static constexpr size_t kEnds = static_cast<size_t>(ListingEnd::kImageEnds) + 1;
  Json notes[kEnds];
  bool made[kEnds] = {};
};

// A track's object, member by member where it stands in the document, as
// the serializer would lay out the whole object.
void PutTrack(DocumentWriter& out, const TrackView& track, EndNotes& ends) {
  out.Open('{');
  out.Member("slot", track.slot);
  out.Member("records", track.records);
  out.Member("end", ends.For(track.end));
  out.Member("cells", track.cells);
  out.Member("odd_ids", ArrayOf(track.oddIds, IdJson));
  out.Member("odd_ids_unnamed", track.oddIdsUnnamed);
  out.Member("marked", ArrayOf(track.marked, MarkedJson));
  out.Member("marked_unnamed", track.markedUnnamed);
  out.Member("notes", ArrayOf(track.notes, NoteJson));
  out.Close();
}

Json MarkedSectorJson(const MarkedSector& sector) {
  return Json{{"slot", sector.slot},
              {"r", sector.r},
              {"status", sector.mark.status},
              {"status_name", SectorStatusName(sector.mark.status)},
              {"deleted", sector.mark.deleted}};
}

Json FileJson(const FileView& file, bool hashed) {
  const Region& region = file.region;
  Json json{{"name", region.name}, {"slot", region.t},        {"c", region.c},    {"h", region.h},
            {"r", region.r},       {"length", region.length}, {"read", file.read}};
  if (hashed) json["sha256"] = DigestJson(file.sha256);
  if (file.read < region.length) {
    Json stop{{"slot", file.stopSlot}, {"r", file.stopR}};
    AddNote(file.stop, stop);
    json["stop"] = stop;
  } else {
    json["stop"] = nullptr;
  }
  json["marked"] = ArrayOf(file.marked, MarkedSectorJson);
  json["notes"] = ArrayOf(file.notes, NoteJson);
  return json;
}

// The disk names of one document, decoded through one converter, which is
// opened only for a name that needs it: one of plain ASCII is its own UTF-8.
// A converter that cannot be opened is a fault of the system, not of the name.
class NameDecoder {
 public:
  Json Decode(const std::string& raw) {
    std::string decoded;
    if (IsAscii(raw)) return raw;
    if (!opened && !converter.Open("UTF-8")) {
      missing = true;
      return nullptr;
    }
    opened = true;
    if (!ConvertWith(converter, raw, decoded)) return nullptr;
    return decoded;
  }
  bool ConverterMissing() const { return missing; }

 private:
  ShiftJisConverter converter;
  bool opened = false;
  bool missing = false;
};

// The slots whose table entry is not 0 but which give no records, by why.
Json EmptySlots(const DiskView& disk, ListingEnd end) {
  std::vector<int32_t> slots;
  for (const TrackView& track : disk.slots) {
    if (track.records == 0 && track.end == end) slots.push_back(track.slot);
  }
  return Json(slots);
}

void HeaderJson(const DiskView& disk, NameDecoder& names, bool hashed, Json& json) {
  if (!disk.selected) {
    for (const char* key : {"offset", "size", "name", "name_hex", "media", "media_name",
                            "write_protect", "write_protect_name", "table_slots"}) {
      json[key] = nullptr;
    }
    if (hashed) {
      json["sha256"] = nullptr;
      json["content_sha256"] = nullptr;
    }
    return;
  }
  json["offset"] = disk.offset;
  json["size"] = disk.size;
  json["name"] = names.Decode(disk.name);
  json["name_hex"] = Hex(reinterpret_cast<const uint8_t*>(disk.name.data()), disk.name.size());
  json["media"] = disk.media;
  json["media_name"] = MediaName(disk.media);
  json["write_protect"] = disk.writeProtect;
  json["write_protect_name"] = WriteProtectName(disk.writeProtect);
  json["table_slots"] = disk.tableSlots;
  if (hashed) {
    json["sha256"] = DigestJson(disk.sha256);
    json["content_sha256"] = DigestJson(disk.contentSha256);
  }
}

// A disk's members before its tracks.
Json DiskHeadJson(const DiskView& disk, NameDecoder& names, bool hashed) {
  Json json{{"index", disk.index}, {"header_read", disk.selected}};
  HeaderJson(disk, names, hashed, json);
  json["same_offset_as"] = disk.sameOffsetAs >= 0 ? Json(disk.sameOffsetAs) : Json(nullptr);
  json["kind"] = DiskKindName(disk.kind);
  json["kind_reason"] = NoteJson(disk.kindReason);
  json["d88pick"] = disk.passedOver.Given() ? "passed-over" : "cut";
  json["d88pick_reason"] = NoteJson(disk.passedOver);
  json["identifying_sector"] = disk.identifyingRead;
  json["identifying_byte"] =
      disk.identifyingValue >= 0 ? Json(disk.identifyingValue) : Json(nullptr);
  json["identifying_reason"] = NoteJson(disk.identifyingReason);
  json["notes"] = ArrayOf(disk.notes, NoteJson);
  return json;
}

Json ResultFileJson(const ResultFile& file, bool hashed) {
  Json json{{"name", file.name}, {"disk", file.disk}, {"length", file.length}, {"read", file.read}};
  if (hashed) json["sha256"] = DigestJson(file.sha256);
  json["replaced"] = Json(file.replaced);
  return json;
}

Json ResultJson(const ImageReport& report, bool hashed) {
  const auto fileJson = [hashed](const ResultFile& file) { return ResultFileJson(file, hashed); };
  return Json{{"files", ArrayOf(report.files, fileJson)},
              {"read_error", report.readError},
              {"status", ExitCode(report.status)},
              {"distinct_disks", report.distinctDisks},
              {"zero_padding", report.zeroPadding}};
}

// Writes each disk into the document's "disks" array as the disk loop
// leaves it, a track at a time.
class DiskWriter final : public DiskReceiver {
 public:
  DiskWriter(DocumentWriter& out, bool hashed) : out(out), hashed(hashed) {}

  void OnDisk(const DiskView& disk) override {
    const Json head = DiskHeadJson(disk, names, hashed);
    out.Open('{');
    for (const auto& member : head.items()) {
      out.Member(member.key(), member.value());
    }
    out.Key("tracks");
    out.Open('[');
    for (const TrackView& track : disk.slots) {
      if (track.records > 0) PutTrack(out, track, ends);
    }
    out.Close();
    out.Member("slots_outside_disk", EmptySlots(disk, ListingEnd::kOutsideDisk));
    out.Member("slots_past_image_end", EmptySlots(disk, ListingEnd::kImageEnds));
    const bool hash = hashed;
    out.Member("files",
               ArrayOf(disk.files, [hash](const FileView& file) { return FileJson(file, hash); }));
    out.Close();
  }

  bool ConverterMissing() const { return names.ConverterMissing(); }

 private:
  DocumentWriter& out;
  bool hashed;
  NameDecoder names;
  EndNotes ends;
};

}  // namespace

bool PrintImageJson(D88Image& image, DiskLoop& loop, const char* path, TextSink& out,
                    const JsonOptions& options) {
  const ImageReport head = ReportHead(image, loop, path);
  const bool hashed = options.digest != nullptr;
  DocumentWriter document(out, options.oneLine);
  document.Open('{');
  document.Member("schema", kSchema);
  document.Member("path", head.path);
  document.Member("size", head.size >= 0 ? Json(head.size) : Json(nullptr));
  if (hashed) {
    const std::string sha256 = HashImage(image, *options.digest);
    document.Member("sha256", DigestJson(sha256));
  }
  document.Member("notes", ArrayOf(head.notes, NoteJson));
  document.Key("disks");
  document.Open('[');
  DiskWriter disks(document, hashed);
  const ImageReport report = BuildImageReport(image, loop, path, disks, options.digest);
  document.Close();
  document.Member("result", ResultJson(report, hashed));
  document.Close();
  document.End();
  return !disks.ConverterMissing();
}

std::string UnopenedJsonLine(const char* path, const char* reason) {
  const Json line{{"path", path}, {"error", {{"code", "cannot-open"}, {"text", reason}}}};
  return DocumentWriter::Dump(line, true) + "\n";
}

std::string WordsJson() {
  Json cells = Json::array();
  for (size_t i = 0; i < kCellWordCount; ++i) {
    const CellWord& word = kCellWords[i];
    cells.push_back({{"letter", std::string(1, word.letter)},
                     {"code", word.code},
                     {"en", word.meaning},
                     {"ja", word.japanese}});
  }
  Json words = Json::array();
  for (size_t i = 0; i < kViewWordCount; ++i) {
    const ViewWords& entry = kViewWords[i];
    words.push_back({{"key", entry.key}, {"en", entry.english}, {"ja", entry.japanese}});
  }
  return Json{{"cells", cells}, {"words", words}}.dump();
}
