// d88put's patches: a patch file read and set against the plan's files in
// place of a folder's edited files, so that the put goes on as a folder
// would have it; and a patch made of what the edited files change, written
// with an IPS patch for each changed file where asked, in place of NEW.
#ifndef D88PICK_PUT_PATCH_PUT_H
#define D88PICK_PUT_PATCH_PUT_H

#include <cstdint>

#include "patch/patch.h"
#include "put/new_image.h"
#include "put/put_run.h"

// Reads the patch file at path into patch, and gives its identity, which no
// output may have; false when it cannot be read or is no patch, said.
bool ReadPatchFile(const char* path, Patch& patch, FileIdentity& identity, PutOutlet& outlet);

// Sets the edited bytes of each file that patch changes: the image's file
// with the patch's to bytes, once every run is found to hold its from
// bytes. A patch already applied leaves every file as it is, said on
// standard output; one that does not fit the image (a file it changes
// missing or of another length, bytes that are neither its from nor its
// to, some runs applied and some not) is refused, said: false.
bool SetPatchedFiles(const PutRequest& request, const char* patchPath, const Patch& patch,
                     PutPlan& plan, PutOutlet& outlet);

// The patch of what the plan's edited files change, with what it says of
// the image it was made on (the last part of imagePath, its size, each
// disk's kind and name), written to patchPath,
// and where ipsFolder is given one IPS patch of each changed file in it,
// NAME.ips, all of them or none; an existing file is replaced only when
// replace is set, and none of inputs, the files the run read, ever. Each
// IPS file that is written is said on standard output.
NewImageOutcome WritePatchFiles(const PutPlan& plan, const char* imagePath, int64_t imageSize,
                                const RunInput* inputs, int32_t inputCount, const char* patchPath,
                                const char* ipsFolder, bool replace, Patch& patch,
                                PutOutlet& outlet);

#endif  // D88PICK_PUT_PATCH_PUT_H
