// d88diff --json: the comparison as one JSON document for scripts. Built
// without exceptions, so nothing here may make the library fail: every
// string is ASCII but the paths and the decoded names, and the serializer
// replaces, rather than rejects, the bytes of a path that make no UTF-8.
#ifndef JSON_NOEXCEPTION
#define JSON_NOEXCEPTION
#endif
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff/diff_views.h"
#include "host/shift_jis.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kIndent = 2;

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

Json FileJson(const FileDiff& file) {
  return Json{{"name", file.name},
              {"presence", PresenceName(file.presence)},
              {"length", file.length},
              {"differing_bytes", file.differingBytes},
              {"ranges", ArrayOf(file.ranges, RangeJson)}};
}

// A side's value, or null where the sector is not on that side.
Json OnSide(bool present, int32_t value) { return present ? Json(value) : Json(nullptr); }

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
              {"status_a", OnSide(inA, sector.markA.status)},
              {"status_b", OnSide(inB, sector.markB.status)},
              {"deleted_a", OnSide(inA, sector.markA.deletedMark)},
              {"deleted_b", OnSide(inB, sector.markB.deletedMark)},
              {"density_a", OnSide(inA, sector.markA.density)},
              {"density_b", OnSide(inB, sector.markB.density)}};
}

Json DiskJson(const DiskDiff& disk) {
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
              {"differences", ArrayOf(disk.sectors, SectorJson)},
              {"differences_unnamed", disk.sectorsUnnamed}};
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

}  // namespace

std::string DiffJson(const ImageDiff& diff, const char* pathA, const char* pathB) {
  const Json files = diff.choices.files ? ArrayOf(diff.files, FileJson) : Json(nullptr);
  const Json disks = diff.choices.sectors ? ArrayOf(diff.disks, DiskJson) : Json(nullptr);
  const Json document{
      {"schema", kDiffSchema},
      {"a", SideJson(pathA, diff.disksA)},
      {"b", SideJson(pathB, diff.disksB)},
      {"same_content", diff.SameContent()},
      {"files_differing", diff.choices.files ? Json(diff.FilesDiffering()) : Json(nullptr)},
      {"sectors_differing", diff.choices.sectors ? Json(diff.SectorsDiffering()) : Json(nullptr)},
      {"files", files},
      {"disks", disks},
      {"container", ArrayOf(diff.container, ContainerJson)}};
  return document.dump(kIndent, ' ', false, Json::error_handler_t::replace) + "\n";
}
