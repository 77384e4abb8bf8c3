// What the page's exports share (d88web.cpp and the web_*.cpp beside it):
// the reader and disk loop that every call opens its image with, and the
// lines of the last call as the page reads them back.
#ifndef D88PICK_WEB_WEB_ENGINE_H
#define D88PICK_WEB_WEB_ENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/disk_run.h"
#include "image/d88_image.h"

extern D88Image image;
extern DiskLoop loop;

// The lines a call of the page's prints, in the order it prints them (as
// with 2>&1): each as the stream's number, 1 or 2, its bytes (d88pick's in
// Shift_JIS, the others' in UTF-8) and a line end. The page reads them with
// d88web_transcript and d88web_transcript_length.
class Transcript {
 public:
  void Clear() { bytes.clear(); }
  // One line, without its line end.
  void Say(bool error, const std::string& line);
  // Lines that each end in a line end, as a view writes them.
  void SayLines(bool error, const std::string& text);
  const std::string& Bytes() const { return bytes; }

 private:
  std::string bytes;
};

extern Transcript transcript;

// The bytes of the file at path in the in-memory file system; false when it
// cannot be read.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

#endif  // D88PICK_WEB_WEB_ENGINE_H
