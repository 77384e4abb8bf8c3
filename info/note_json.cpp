// The notes of d88info's JSON document: each with its code, the key of its
// words, its English text and its values by name.
#ifndef JSON_NOEXCEPTION
#define JSON_NOEXCEPTION
#endif
#include "info/note_json.h"

#include <algorithm>
#include <iterator>

namespace {

Json ArgsJson(const NoteArgs& args);

// A value of a note as the document gives it: a number, a text, or a list
// (of numbers for slots, of texts, of phrases by key with their own values).
Json ValueJson(const NoteValue& value) {
  switch (value.kind) {
    case NoteValue::Kind::kNumber: return value.number;
    case NoteValue::Kind::kText: return value.text;
    case NoteValue::Kind::kSlots: return Json(value.slots);
    case NoteValue::Kind::kTexts: return Json(value.texts);
    case NoteValue::Kind::kPhrases: {
      Json phrases = Json::array();
      std::transform(value.phrases.begin(), value.phrases.end(), std::back_inserter(phrases),
                     [](const Phrase& phrase) {
                       return Json{{"key", phrase.key}, {"args", ArgsJson(phrase.args)}};
                     });
      return phrases;
    }
  }
  return nullptr;
}

Json ArgsJson(const NoteArgs& args) {
  Json json = Json::object();
  for (const NoteArg& arg : args) json[arg.name] = ValueJson(arg.value);
  return json;
}

}  // namespace

// A note's members, into an object that may hold others before them.
void AddNote(const Note& note, Json& json) {
  json["code"] = note.code;
  json["key"] = note.key;
  json["text"] = note.text;
  json["args"] = ArgsJson(note.args);
}

Json NoteJson(const Note& note) {
  if (!note.Given()) return nullptr;
  Json json = Json::object();
  AddNote(note, json);
  return json;
}

Json EndJson(ListingEnd end) { return NoteJson(EndNote(end)); }
