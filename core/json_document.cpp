#include "core/json_document.h"

#include <algorithm>
#include <cstdio>

#include "core/text_format.h"

namespace {

constexpr int kIndent = 2;
// The serializer's indent for a document on one line.
constexpr int kOneLine = -1;

// A key that the serializer would write as its own bytes between quotes:
// printable ASCII with no quote or backslash, as every key of the
// documents is.
bool IsPlainKey(const std::string& key) {
  return std::all_of(key.begin(), key.end(),
                     [](char ch) { return ch >= 0x20 && ch <= 0x7E && ch != '"' && ch != '\\'; });
}

// The serializer writes every character but the controls as its UTF-8; the
// invisible format characters are given as \u escapes instead, so that a
// name or a path in the document cannot read reversed where it is shown.
std::string EscapeInvisible(std::string text) {
  // Their UTF-8 starts with E2 or EF; most texts hold neither byte, which
  // a search for each (memchr underneath) finds out at once.
  if (text.find('\xE2') == std::string::npos && text.find('\xEF') == std::string::npos) {
    return text;
  }
  for (size_t at = 0; at + 2 < text.size(); ++at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + at);
    if ((bytes[0] & 0xF0) != 0xE0 || !IsInvisibleFormat(ThreeByteValue(bytes))) continue;
    char escaped[7];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ThreeByteValue(bytes)));
    text.replace(at, 3, escaped, 6);
    at += 5;
  }
  return text;
}

}  // namespace

std::string DocumentWriter::Dump(const Json& value, bool oneLine) {
  return EscapeInvisible(
      value.dump(oneLine ? kOneLine : kIndent, ' ', false, Json::error_handler_t::replace));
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
  const char* colon = oneLine ? ":" : ": ";
  sink.Write(IsPlainKey(key) ? '"' + key + '"' + colon : Dump(key, oneLine) + colon);
  afterKey = true;
}

void DocumentWriter::Put(const Json& value) {
  StartValue();
  const std::string text = Dump(value, oneLine);
  if (oneLine) {
    sink.Write(text);
    return;
  }
  if (text.find('\n') == std::string::npos) {
    sink.Write(text);
    return;
  }
  // Each line after the first indented to the depth the value stands at.
  const std::string indent = "\n" + Indent();
  std::string placed;
  placed.reserve(text.size() + text.size() / 4);
  size_t from = 0;
  for (size_t lineEnd; (lineEnd = text.find('\n', from)) != std::string::npos; from = lineEnd + 1) {
    placed.append(text, from, lineEnd - from);
    placed += indent;
  }
  placed.append(text, from, std::string::npos);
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
