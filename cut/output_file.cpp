#include "cut/output_file.h"

#include <cerrno>

#include "host/output_files.h"

namespace {

// An existing file longer than the new content must lose its tail; a shorter
// one is overwritten whole by the write, so it needs no truncation first.
OutputResult Replace(int descriptor, const FileFacts& facts, const uint8_t* data, int32_t length) {
  if (facts.size > length && !TruncateToEmpty(descriptor)) {
    return OutputResult::kCannotWrite;
  }
  return WriteAll(descriptor, data, length) ? OutputResult::kWritten : OutputResult::kCannotWrite;
}

// A failed close can lose what was written: the file is then not written.
OutputResult Closed(int descriptor, OutputResult result) {
  const bool closed = CloseFile(descriptor);
  if (result == OutputResult::kWritten && !closed) return OutputResult::kCannotWrite;
  return result;
}

}  // namespace

OutputResult WriteOutputFile(const char* name, const uint8_t* data, int32_t length,
                             const FileIdentity& image, OutputFolder& folder) {
  // A file that did not exist cannot be the image: it needs no check.
  if (!folder.holdsOutputs) {
    const int created = CreateNewFile(name);
    if (created != -1) {
      return Closed(created, WriteAll(created, data, length) ? OutputResult::kWritten
                                                             : OutputResult::kCannotWrite);
    }
    if (errno != EEXIST) return OutputResult::kCannotCreate;
    folder.holdsOutputs = true;
  }
  // A device, a FIFO or a socket is not even opened (opening some devices
  // does something of its own), nor the image.
  FileFacts there;
  if (DescribePath(name, there)) {
    if (there.identity.SameFileAs(image)) return OutputResult::kIsTheImage;
    if (!there.regular && !there.folder) return OutputResult::kCannotCreate;
  }
  // Opened as it is, or created where it is missing after all; checked
  // again by what was opened, which may have been put in its place since.
  const int descriptor = OpenWithoutTruncating(name);
  if (descriptor == -1) return OutputResult::kCannotCreate;
  FileFacts facts;
  // A file that cannot be told apart from the image is not written either.
  OutputResult result = OutputResult::kCannotWrite;
  if (DescribeOpenFile(descriptor, facts)) {
    result = facts.identity.SameFileAs(image) ? OutputResult::kIsTheImage
             : !facts.regular                 ? OutputResult::kCannotCreate
                                              : Replace(descriptor, facts, data, length);
  }
  return Closed(descriptor, result);
}
