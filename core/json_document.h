// A JSON document written as it goes, through a sink, in the layout that the
// serializer gives a whole one: each member and item on a line of its own,
// indented by two spaces a level, an empty object or array as {} or []; or
// on one line, as the serializer's compact form has it. Each value is dumped
// by the serializer where it stands, its lines indented to that depth. What
// it holds at once is the value at hand, whatever the document's length.
// Built without exceptions: the serializer replaces, rather than rejects,
// bytes that make no UTF-8.
#ifndef D88PICK_CORE_JSON_DOCUMENT_H
#define D88PICK_CORE_JSON_DOCUMENT_H

#ifndef JSON_NOEXCEPTION
#define JSON_NOEXCEPTION
#endif
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text_sink.h"

using Json = nlohmann::ordered_json;

class DocumentWriter {
 public:
  DocumentWriter(TextSink& sink, bool oneLine) : sink(sink), oneLine(oneLine) {}

  // An object ('{') or an array ('['): the value of the last key, or the
  // next item of the array it stands in.
  void Open(char bracket);
  void Close();
  // The next member of the innermost object, whose value comes next.
  void Key(const std::string& key);
  // A whole value, as Open places it.
  void Put(const Json& value);
  void Member(const std::string& key, const Json& value) {
    Key(key);
    Put(value);
  }
  // After the outermost value.
  void End() { sink.Write("\n"); }

  // The value as the document's own layout gives it on its own.
  static std::string Dump(const Json& value, bool oneLine);

 private:
  struct Level {
    char close;
    bool empty;  // no member or item yet
  };

  std::string Indent() const { return std::string(levels.size() * 2, ' '); }
  void StartValue();
  void NextEntry();

  TextSink& sink;
  bool oneLine;
  std::vector<Level> levels;  // the objects and arrays open, innermost last
  bool afterKey = false;
};

#endif  // D88PICK_CORE_JSON_DOCUMENT_H
