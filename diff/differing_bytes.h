// The bytes that two stretches of memory of one length differ in, as
// d88diff counts them for each pair of sectors whose data differ: sixteen at
// a time where the processor compares so many at once.
#ifndef D88PICK_DIFF_DIFFERING_BYTES_H
#define D88PICK_DIFF_DIFFERING_BYTES_H

#include <cstdint>

// How many of the count bytes of a and b differ. It only reads them, which
// the compiler is told, so that its callers keep what they hold across it.
__attribute__((pure)) int32_t CountDiffering(const uint8_t* a, const uint8_t* b, int32_t count);

#endif  // D88PICK_DIFF_DIFFERING_BYTES_H
