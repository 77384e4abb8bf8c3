// The files that d88pick's own loop cuts from an image, through the
// libraries: what a user has after d88pick, for tests that run commands (and
// so cannot see the reader's types beside their own).
#ifndef D88PICK_TESTS_SUPPORT_CUT_FILES_H
#define D88PICK_TESTS_SUPPORT_CUT_FILES_H

#include <map>
#include <string>

#include "builder/d88_builder.h"

std::map<std::string, Bytes> CutFilesOf(const Bytes& image);

#endif  // D88PICK_TESTS_SUPPORT_CUT_FILES_H
