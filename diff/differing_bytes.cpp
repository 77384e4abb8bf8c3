#include "diff/differing_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Sixteen bytes side by side, which the compiler compares and adds at once
// where the processor can, and lane by lane where it cannot.
using ByteLanes = uint8_t __attribute__((vector_size(16)));

// The sum of the sixteen byte lanes, each eight of which add up to less
// than 256: their sum is the top byte of their word multiplied by
// 0x0101...01.
int32_t LaneSum(const ByteLanes& lanes) {
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  return static_cast<int32_t>((halves[0] * kOnes >> 56) + (halves[1] * kOnes >> 56));
}

}  // namespace

// Sixteen at a time: a lane of the comparison is all ones where the bytes
// are equal, and taking it away counts one in that lane; 31 steps at most
// leave eight lanes' sum below 256. Four steps a turn of the loop, which
// costs as much as one; fewer than four are left after the turns.
int32_t CountDiffering(const uint8_t* a, const uint8_t* b, int32_t count) {
  constexpr int32_t kLanes = sizeof(ByteLanes);
  constexpr ptrdiff_t kLane = kLanes;  // as a step of a pointer
  constexpr int32_t kTurn = 4 * kLanes;
  constexpr int32_t kMostTurns = 31 / 4;
  const auto step = [](const uint8_t* x, const uint8_t* y, ByteLanes& counted) {
    ByteLanes lanesX;
    ByteLanes lanesY;
    std::memcpy(&lanesX, x, sizeof lanesX);
    std::memcpy(&lanesY, y, sizeof lanesY);
    counted -= (ByteLanes)(lanesX == lanesY);
  };
  int32_t equal = 0;
  for (int32_t turns = count / kTurn; turns > 0;) {
    int32_t now = std::min(turns, kMostTurns);
    turns -= now;
    ByteLanes counted = {};
    do {
      step(a, b, counted);
      step(a + kLane, b + kLane, counted);
      step(a + 2 * kLane, b + 2 * kLane, counted);
      step(a + 3 * kLane, b + 3 * kLane, counted);
      a += kTurn;
      b += kTurn;
    } while (--now > 0);
    equal += LaneSum(counted);
  }
  int32_t left = count % kTurn;
  if (left >= kLanes) {
    ByteLanes counted = {};
    for (; left >= kLanes; left -= kLanes, a += kLanes, b += kLanes) step(a, b, counted);
    equal += LaneSum(counted);
  }
  int32_t differing = count - left - equal;
  for (int32_t i = 0; i < left; ++i) differing += a[i] != b[i] ? 1 : 0;
  return differing;
}
