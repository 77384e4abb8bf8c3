// d88info --summary on the page, a line an image as the command writes it,
// with --hash's SHA-256 values: the report hashes through a digest that
// keeps the bytes of each one and gives a stand-in that names it, which the
// page replaces with the digest it has the browser make of those bytes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "core/text_format.h"
#include "image/file_io.h"
#include "info/report_names.h"
#include "info/report_views.h"
#include "web/web_engine.h"

namespace {

// The bytes of each digest the report asks for, in the order it asks. The
// stand-in for digest k is d88dd88d, k in eight hex digits, then zeros.
class KeptDigest final : public ReportDigest {
 public:
  void Add(const uint8_t* bytes, size_t length) override {
    current.insert(current.end(), bytes, bytes + length);
  }
  bool Finish(uint8_t (&digest)[kDigestSize]) override {
    const auto number = static_cast<uint32_t>(kept.size());
    kept.push_back(std::move(current));
    current.clear();
    const uint8_t stand[kDigestSize] = {0xd8,
                                        0x8d,
                                        0xd8,
                                        0x8d,
                                        static_cast<uint8_t>(number >> 24U),
                                        static_cast<uint8_t>(number >> 16U),
                                        static_cast<uint8_t>(number >> 8U),
                                        static_cast<uint8_t>(number)};
    std::copy(stand, stand + kDigestSize, digest);
    return true;
  }
  void Clear() {
    kept.clear();
    current.clear();
  }

  std::vector<std::vector<uint8_t>> kept;

 private:
  std::vector<uint8_t> current;
};

KeptDigest digests;
std::string line;

const std::vector<uint8_t>* KeptAt(int index) {
  return index >= 0 && static_cast<size_t>(index) < digests.kept.size()
             ? &digests.kept[static_cast<size_t>(index)]
             : nullptr;
}

}  // namespace

extern "C" {

// The summary's first line, which names its columns.
EMSCRIPTEN_KEEPALIVE const char* d88web_summary_header(int hashed) {
  line = SummaryHeader(hashed != 0);
  return line.c_str();
}

// d88info --summary's line for the image at path, called name, hashed when
// asked; its line on standard error (an image that cannot be opened, one not
// read in full) goes to the transcript. Returns d88info's status for this
// image alone.
EMSCRIPTEN_KEEPALIVE const char* d88web_summary(const char* path, const char* name, int hashed) {
  transcript.Clear();
  digests.Clear();
  if (!image.Open(path)) {
    transcript.Say(true, Format("d88info: cannot open %s: %s", SpellPath(name).c_str(),
                                SystemReason(image.GetSystemError())));
    line = UnopenedSummary(name, hashed != 0);
    return line.c_str();
  }
  StringSink sink;
  PrintImageSummary(image, loop, name, sink, hashed != 0 ? &digests : nullptr);
  if (image.HasReadError()) {
    transcript.Say(true, Format("d88info: %s could not be read in full", SpellPath(name).c_str()));
  }
  image.Close();
  line = sink.text;
  return line.c_str();
}

// The bytes of each digest of the last summary, in the order of their
// stand-ins.
EMSCRIPTEN_KEEPALIVE int d88web_digest_count() { return static_cast<int>(digests.kept.size()); }
EMSCRIPTEN_KEEPALIVE const uint8_t* d88web_digest_data(int index) {
  const std::vector<uint8_t>* bytes = KeptAt(index);
  return bytes != nullptr ? bytes->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_digest_length(int index) {
  const std::vector<uint8_t>* bytes = KeptAt(index);
  return bytes != nullptr ? static_cast<int>(bytes->size()) : 0;
}

}  // extern "C"
