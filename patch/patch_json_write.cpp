// The JSON form of a patch, written by hand, one run to a line, so that a
// change to a patch reads well in a diff.
#include <cstdio>
#include <cstring>

#include "core/text_format.h"
#include "patch/patch.h"
#include "patch/strict_json.h"

namespace {

using strict_json::Utf8Length;

class Writer {
 public:
  explicit Writer(const PatchSink& sink) : sink_(sink) {}

  bool Put(const char* text) { return Put(text, std::strlen(text)); }
  bool Put(const char* bytes, size_t length) {
    ok_ = ok_ && sink_.write(sink_.context, bytes, length);
    return ok_;
  }
  template <typename... Values>
  bool Format(const char* format, Values... values) {
    char text[128];
    const int length = std::snprintf(text, sizeof text, format, values...);
    return length >= 0 && static_cast<size_t>(length) < sizeof text &&
           Put(text, static_cast<size_t>(length));
  }
  bool Hex(const uint8_t* bytes, int32_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char pair[2];
    for (int32_t k = 0; k < count; ++k) {
      pair[0] = kDigits[bytes[k] >> 4];
      pair[1] = kDigits[bytes[k] & 0xF];
      if (!Put(pair, 2)) return false;
    }
    return true;
  }
  bool ok() const { return ok_; }

 private:
  const PatchSink& sink_;
  bool ok_ = true;
};

// text as a JSON string: quotes, backslashes and control characters
// escaped, and each byte that starts no UTF-8 sequence given as U+FFFD.
bool PutString(Writer& out, const char* text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const size_t length = std::strlen(text);
  out.Put("\"");
  for (size_t k = 0; k < length;) {
    const uint8_t byte = bytes[k];
    if (byte == '"' || byte == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(byte)};
      out.Put(escaped, 2);
      ++k;
    } else if (byte < 0x20) {
      out.Format("\\u%04x", byte);
      ++k;
    } else {
      const size_t sequence = Utf8Length(bytes + k, length - k);
      if (sequence == 0) {
        out.Put("\\ufffd");
        ++k;
      } else if (sequence == 3 && IsInvisibleFormat(ThreeByteValue(bytes + k))) {
        // Drawn as nothing, or turning what follows round: escaped.
        out.Format("\\u%04x", static_cast<unsigned>(ThreeByteValue(bytes + k)));
        k += sequence;
      } else {
        out.Put(text + k, sequence);
        k += sequence;
      }
    }
  }
  return out.Put("\"");
}

void PutDisk(Writer& out, const PatchDisk& disk, bool last) {
  out.Format("      {\"index\": %d, \"kind\": ", static_cast<int>(disk.index));
  PutString(out, disk.kind);
  out.Put(", \"name_hex\": \"");
  out.Hex(disk.name, disk.nameLength);
  out.Put(last ? "\"}\n" : "\"},\n");
}

void PutContext(Writer& out, const PatchContext& context) {
  out.Put("  \"image\": {\n    \"path\": ");
  PutString(out, context.image);
  out.Format(",\n    \"size\": %lld,\n    \"disks\": [", static_cast<long long>(context.size));
  if (context.diskCount > 0) out.Put("\n");
  for (int32_t d = 0; d < context.diskCount; ++d) {
    PutDisk(out, context.disks[d], d + 1 == context.diskCount);
  }
  out.Put(context.diskCount > 0 ? "    ]\n  },\n" : "]\n  },\n");
}

void PutFile(Writer& out, const PatchFile& file, bool last) {
  out.Put("    {\n      \"name\": ");
  PutString(out, file.name);
  out.Format(",\n      \"disk\": %d,\n      \"length\": %d,\n      \"runs\": [",
             static_cast<int>(file.disk), static_cast<int>(file.length));
  if (file.runCount > 0) out.Put("\n");
  for (int32_t r = 0; r < file.runCount; ++r) {
    const PatchRun& run = file.runs[r];
    out.Format("        {\"offset\": \"%04x\", \"from\": \"", static_cast<unsigned>(run.offset));
    out.Hex(file.from + run.offset, run.length);
    out.Put("\", \"to\": \"");
    out.Hex(file.to + run.offset, run.length);
    out.Put(r + 1 == file.runCount ? "\"}\n" : "\"},\n");
  }
  out.Put(file.runCount > 0 ? "      ]\n" : "]\n");
  out.Put(last ? "    }\n" : "    },\n");
}

}  // namespace

bool WritePatchJson(const Patch& patch, const PatchSink& sink) {
  Writer out(sink);
  out.Format("{\n  \"schema\": %d,\n", static_cast<int>(kPatchSchema));
  PutContext(out, patch.context);
  out.Put("  \"files\": [");
  if (patch.fileCount > 0) out.Put("\n");
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    PutFile(out, patch.files[i], i + 1 == patch.fileCount);
  }
  out.Put(patch.fileCount > 0 ? "  ]\n}\n" : "]\n}\n");
  return out.ok();
}
