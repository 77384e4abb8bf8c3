#include "core/json_document.h"

namespace {

constexpr int kIndent = 2;
// The serializer's indent for a document on one line.
constexpr int kOneLine = -1;

}  // namespace

std::string DocumentWriter::Dump(const Json& value, bool oneLine) {
  return value.dump(oneLine ? kOneLine : kIndent, ' ', false, Json::error_handler_t::replace);
}

void DocumentWriter::Open(char bracket) {
  StartValue();
  sink.Write(std::string(1, bracket));
  levels.push_back({bracket == '{' ? '}' : ']', true});
}

void DocumentWriter::Close() {
  const Level level = levels.back();
  levels.pop_back();
  if (!level.empty && !oneLine) sink.Write("\n" + Indent());
  sink.Write(std::string(1, level.close));
}

void DocumentWriter::Key(const std::string& key) {
  NextEntry();
  sink.Write(Dump(key, oneLine) + (oneLine ? ":" : ": "));
  afterKey = true;
}

void DocumentWriter::Put(const Json& value) {
  StartValue();
  const std::string text = Dump(value, oneLine);
  if (oneLine) {
    sink.Write(text);
    return;
  }
  const std::string indent = "\n" + Indent();
  std::string placed;
  placed.reserve(text.size());
  for (const char ch : text) {
    if (ch == '\n') {
      placed += indent;
    } else {
      placed += ch;
    }
  }
  sink.Write(placed);
}

void DocumentWriter::StartValue() {
  if (!afterKey) NextEntry();
  afterKey = false;
}

// The line break, after a comma where an entry came before, and the indent
// that begin an entry of the innermost object or array.
void DocumentWriter::NextEntry() {
  if (levels.empty()) return;
  Level& level = levels.back();
  if (oneLine) {
    if (!level.empty) sink.Write(",");
  } else {
    sink.Write((level.empty ? "\n" : ",\n") + Indent());
  }
  level.empty = false;
}
