// d88diff --json: the comparison as one JSON document for scripts, written
// as it goes. Built without exceptions, so nothing here may make the library
// fail: every string is ASCII but the paths and the decoded names, and the
// serializer replaces, rather than rejects, the bytes of a path that make no
// UTF-8.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/json_document.h"
#include "diff/diff_views.h"
#include "host/shift_jis.h"

namespace {

const char* PresenceName(Presence presence) {
  switch (presence) {
    case Presence::kBoth: return "both";
    case Presence::kOnlyInA: return "only-in-a";
    case Presence::kOnlyInB: return "only-in-b";
  }
  return "both";
}

const char* FactName(ContainerFact fact) {
  switch (fact) {
    case ContainerFact::kImageSize: return "image_size";
    case ContainerFact::kName: return "name";
    case ContainerFact::kWriteProtect: return "write_protect";
    case ContainerFact::kMedia: return "media";
    case ContainerFact::kTableSlots: return "table_slots";
    case ContainerFact::kSizeField: return "size_field";
    case ContainerFact::kOffset: return "offset";
    case ContainerFact::kRecordOrder: return "record_order";
    case ContainerFact::kRecordPositions: return "record_positions";
  }
  return "";
}

// A JSON array of toJson(item) for each item.
template <typename Item, typename ToJson>
Json ArrayOf(const std::vector<Item>& items, ToJson toJson) {
  Json array = Json::array();
  std::transform(items.begin(), items.end(), std::back_inserter(array), toJson);
  return array;
}

Json RangeJson(const ByteRange& range) {
  return Json{{"offset", range.offset}, {"length", range.length}};
}

Json SideJson(const char* path, int32_t disks) { return Json{{"path", path}, {"disks", disks}}; }

// A side's value, or null where the file or sector is not on that side.
Json OnSide(bool present, int32_t value) { return present ? Json(value) : Json(nullptr); }

// Why a side did not read a file in full, or null.
Json ShortJson(bool present, ShortRead why) {
  switch (why) {
    case ShortRead::kNone: break;
    case ShortRead::kImageEnds: return present ? Json("image-ends") : Json(nullptr);
    case ShortRead::kRecordMissing: return present ? Json("record-missing") : Json(nullptr);
    case ShortRead::kRecordShort: return present ? Json("record-short") : Json(nullptr);
  }
  return nullptr;
}

Json FileJson(const FileDiff& file) {
  const bool inA = file.presence != Presence::kOnlyInB;
  const bool inB = file.presence != Presence::kOnlyInA;
  return Json{{"name", file.name},
              {"presence", PresenceName(file.presence)},
              {"length", file.length},
              {"read_a", OnSide(inA, file.readA)},
              {"read_b", OnSide(inB, file.readB)},
              {"short_a", ShortJson(inA, file.shortA)},
              {"short_b", ShortJson(inB, file.shortB)},
              {"differing_bytes", file.differingBytes},
              {"ranges", ArrayOf(file.ranges, RangeJson)}};
}

Json SectorJson(const SectorDiff& sector) {
  const bool inA = sector.presence != Presence::kOnlyInB;
  const bool inB = sector.presence != Presence::kOnlyInA;
  return Json{{"slot", sector.slot},
              {"c", sector.c},
              {"h", sector.h},
              {"r", sector.r},
              {"n", sector.n},
              {"presence", PresenceName(sector.presence)},
              {"differing_bytes", sector.differingBytes},
              {"mark_differs", sector.markDiffers},
              {"size_a", OnSide(inA, sector.sizeA)},
              {"size_b", OnSide(inB, sector.sizeB)},
              {"held_a", OnSide(inA && inB, sector.heldA)},
              {"held_b", OnSide(inA && inB, sector.heldB)},
              {"status_a", OnSide(inA, sector.markA.status)},
              {"status_b", OnSide(inB, sector.markB.status)},
              {"deleted_a", OnSide(inA, sector.markA.deletedMark)},
              {"deleted_b", OnSide(inB, sector.markB.deletedMark)},
              {"density_a", OnSide(inA, sector.markA.density)},
              {"density_b", OnSide(inB, sector.markB.density)}};
}

// A disk's members, its differences as they are written after them.
Json DiskHeadJson(const DiskDiff& disk) {
  const SectorCounts& counts = disk.counts;
  return Json{{"index", disk.index},
              {"presence", PresenceName(disk.presence)},
              {"same", disk.Same()},
              {"sectors", counts.Total()},
              {"sectors_same", counts.same},
              {"sectors_differing", counts.differingSectors},
              {"data_differs", counts.dataDiffers},
              {"marked_differently", counts.markedDifferently},
              {"only_in_a", counts.onlyInA},
              {"only_in_b", counts.onlyInB},
              {"cut_off", counts.cutOff},
              {"slots_in_part", disk.slotsInPart}};
}

// A disk name in UTF-8, or null when its bytes make no code page 932 text.
Json DecodedName(const std::string& raw) {
  std::string decoded;
  if (!DecodeShiftJis(raw, decoded)) return nullptr;
  return decoded;
}

Json ContainerJson(const ContainerLine& line) {
  const bool named = line.fact == ContainerFact::kName;
  const bool bySlots =
      line.fact == ContainerFact::kRecordOrder || line.fact == ContainerFact::kRecordPositions;
  Json a = named ? DecodedName(line.nameA) : bySlots ? Json(nullptr) : Json(line.a);
  Json b = named ? DecodedName(line.nameB) : bySlots ? Json(nullptr) : Json(line.b);
  return Json{{"disk", line.disk < 0 ? Json(nullptr) : Json(line.disk)},
              {"fact", FactName(line.fact)},
              {"a", a},
              {"b", b},
              {"slots", line.slots}};
}

// Each disk pair into the document's "disks" array as the comparison makes
// it, one difference at a time.
class DiskWriter final : public DiskDiffReceiver {
 public:
  explicit DiskWriter(DocumentWriter& out) : out(out) {}
  void OnDisk(const DiskDiff& disk) override {
    out.Open('{');
    const Json head = DiskHeadJson(disk);
    for (const auto& member : head.items()) out.Member(member.key(), member.value());
    out.Key("differences");
    out.Open('[');
    for (const SectorDiff& sector : disk.sectors) out.Put(SectorJson(sector));
    out.Close();
    out.Member("differences_unnamed", disk.sectorsUnnamed);
    out.Close();
  }

 private:
  DocumentWriter& out;
};

// A comparison whose disks go nowhere, for the counts alone.
class CountsOnly final : public DiskDiffReceiver {
 public:
  void OnDisk(const DiskDiff&) override {}
};

}  // namespace

ImageDiff PrintDiffJson(D88Image& a, D88Image& b, DiffWorkspace& work, const DiffChoices& choices,
                        const DiffSides& sides, TextSink& out) {
  CountsOnly counting;
  const ImageDiff counts =
      CompareImages(a, b, work, choices, *sides.surveyA, *sides.surveyB, counting);
  DocumentWriter document(out, false);
  document.Open('{');
  document.Member("schema", kDiffSchema);
  document.Member("a", SideJson(sides.pathA, counts.disksA));
  document.Member("b", SideJson(sides.pathB, counts.disksB));
  document.Member("same_content", counts.SameContent());
  document.Member("files_differing", choices.files ? Json(counts.FilesDiffering()) : Json(nullptr));
  document.Member("sectors_differing",
                  choices.sectors ? Json(counts.SectorsDiffering()) : Json(nullptr));
  document.Member("files", choices.files ? ArrayOf(counts.files, FileJson) : Json(nullptr));
  document.Key("disks");
  ImageDiff diff;
  if (choices.sectors) {
    document.Open('[');
    DiskWriter disks(document);
    diff = CompareImages(a, b, work, choices, *sides.surveyA, *sides.surveyB, disks);
    document.Close();
  } else {
    diff = counts;
    document.Put(nullptr);
  }
  document.Member("container", ArrayOf(diff.container, ContainerJson));
  document.Close();
  document.End();
  return diff;
}
