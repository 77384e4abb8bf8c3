// Where a command's view goes, a piece at a time as it is written: into a
// stream as a command writes it, or into a string as the web page takes it.
// d88info's and d88diff's views write through it, so that neither holds a
// whole document where a large image makes a large one.
#ifndef D88PICK_CORE_TEXT_SINK_H
#define D88PICK_CORE_TEXT_SINK_H

#include <cstdio>
#include <string>

class TextSink {
 public:
  virtual void Write(const std::string& piece) = 0;

 protected:
  ~TextSink() = default;
};

// Into a stream, as the command writes it; whether every write went through
// is the stream's to say. After a failed write nothing more goes out, so
// that a document with a piece lost never ends as a whole one would.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(FILE* out) : out(out) {}
  void Write(const std::string& piece) override {
    if (std::ferror(out) == 0) std::fwrite(piece.data(), 1, piece.size(), out);
  }

 private:
  FILE* out;
};

// Into a string, as the web page takes it.
class StringSink final : public TextSink {
 public:
  void Write(const std::string& piece) override { text += piece; }
  std::string text;
};

#endif  // D88PICK_CORE_TEXT_SINK_H
