/*
 * Appends a ContainerLine for each header fact in which two disks differ, and for a list of slots
 * the caller has already found. Equal values and empty lists append nothing, so an unchanged
 * container vector means no difference here.
 */
#include "diff/container_diff.h"

#include <string>
#include <utility>

namespace {

void AddNumber(std::vector<ContainerLine>& container, int32_t disk, ContainerFact fact, int64_t a,
               int64_t b) {
  if (a == b) return;
  ContainerLine line;
  line.disk = disk;
  line.fact = fact;
  line.a = a;
  line.b = b;
  container.push_back(line);
}

}  // namespace

void AddSlots(std::vector<ContainerLine>& container, int32_t disk, ContainerFact fact,
              std::vector<int32_t> slots) {
  if (slots.empty()) return;
  ContainerLine line;
  line.disk = disk;
  line.fact = fact;
  // Taken by value, so the move empties only this function's own copy.
  line.slots = std::move(slots);
  container.push_back(line);
}

void CompareHeaders(D88Image& a, D88Image& b, int32_t index,
                    std::vector<ContainerLine>& container) {
  // Names are compared and kept as raw bytes; making them readable is left to the views, as a name
  // may not decode.
  const std::string nameA = a.GetDiskName();
  const std::string nameB = b.GetDiskName();
  if (nameA != nameB) {
    ContainerLine line;
    line.disk = index;
    line.fact = ContainerFact::kName;
    line.nameA = nameA;
    line.nameB = nameB;
    container.push_back(line);
  }
  AddNumber(container, index, ContainerFact::kWriteProtect, a.GetWriteProtect(),
            b.GetWriteProtect());
  AddNumber(container, index, ContainerFact::kMedia, a.GetMediaType(), b.GetMediaType());
  AddNumber(container, index, ContainerFact::kTableSlots, a.GetTableSlots(), b.GetTableSlots());
  AddNumber(container, index, ContainerFact::kSizeField, a.GetDiskSize(), b.GetDiskSize());
  AddNumber(container, index, ContainerFact::kOffset, a.GetDiskStart(), b.GetDiskStart());
}
