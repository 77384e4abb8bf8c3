/*
 * Sets each planned file as the image holds it beside its edit, both at the same index, and fills
 * the patch's context before handing everything to MakePatch, which leaves the result in the
 * caller's patch.
 */
#include "put/patch_make.h"

#include "core/text_format.h"
#include "host/paths.h"

void MakePlanPatch(const PutPlan& plan, const char* imagePath, int64_t imageSize, Patch& patch) {
  FileBytes before[kPutFileCount];
  FileBytes after[kPutFileCount];
  int32_t disks[kPutFileCount];
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    const PutFile& file = plan.files[i];
    before[i] = {file.region.name, file.data, file.region.length};
    // An edit that UsableEdit turns down goes in as null bytes, still under its name and length.
    after[i] = {file.region.name, UsableEdit(file) ? file.edited : nullptr, file.region.length};
    disks[i] = file.disk;
  }
  FormatInto(patch.context.image, "%s", imagePath + FolderLength(imagePath));
  patch.context.size = imageSize;
  AddDisksMet(plan.left, patch.context);
  MakePatch(before, plan.fileCount, after, plan.fileCount, disks, patch.context, patch);
}
