// d88put --make-patch's patch made in memory from a plan whose edited files
// are set: the same patch that the command writes as PATCH, for a caller
// that keeps it rather than writes it (the web page).
#ifndef D88PICK_PUT_PATCH_MAKE_H
#define D88PICK_PUT_PATCH_MAKE_H

#include <cstdint>

#include "patch/patch.h"
#include "put/put_plan.h"

// The patch of what the plan's edited files change, with what it says of
// the image it was made on: the last part of imagePath, its size, each
// disk's kind and name.
void MakePlanPatch(const PutPlan& plan, const char* imagePath, int64_t imageSize, Patch& patch);

#endif  // D88PICK_PUT_PATCH_MAKE_H
