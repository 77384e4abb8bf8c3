// What only the container holds, of a disk pair: the headers' facts and the
// slots whose records lie otherwise, as lines of their own.
#ifndef D88PICK_DIFF_CONTAINER_DIFF_H
#define D88PICK_DIFF_CONTAINER_DIFF_H

#include <cstdint>
#include <vector>

#include "diff/image_diff.h"

// The headers' facts of a pair whose both disks are selected.
void CompareHeaders(D88Image& a, D88Image& b, int32_t index, std::vector<ContainerLine>& container);

// A line for the slots of a record fact, where there are any.
void AddSlots(std::vector<ContainerLine>& container, int32_t disk, ContainerFact fact,
              std::vector<int32_t> slots);

#endif  // D88PICK_DIFF_CONTAINER_DIFF_H
