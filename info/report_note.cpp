/*
 * Builds the report's notes and the named values put into their words. Each maker sets a value's
 * kind together with the one field that kind uses; MakeNote then renders the English text and
 * keeps the values beside it.
 */
#include "info/report_note.h"

#include <utility>

#include "info/report_words.h"

namespace {

// An argument of that name and kind, its value to be set.
NoteArg Named(const char* name, NoteValue::Kind kind) {
  NoteArg arg;
  arg.name = name;
  arg.value.kind = kind;
  return arg;
}

}  // namespace

NoteArg Number(const char* name, int64_t value) {
  NoteArg arg = Named(name, NoteValue::Kind::kNumber);
  arg.value.number = value;
  return arg;
}

NoteArg Text(const char* name, std::string value) {
  NoteArg arg = Named(name, NoteValue::Kind::kText);
  arg.value.text = std::move(value);
  return arg;
}

NoteArg SlotList(const char* name, std::vector<int32_t> slots) {
  NoteArg arg = Named(name, NoteValue::Kind::kSlots);
  arg.value.slots = std::move(slots);
  return arg;
}

NoteArg TextList(const char* name, std::vector<std::string> texts) {
  NoteArg arg = Named(name, NoteValue::Kind::kTexts);
  arg.value.texts = std::move(texts);
  return arg;
}

NoteArg PhraseList(const char* name, std::vector<Phrase> phrases) {
  NoteArg arg = Named(name, NoteValue::Kind::kPhrases);
  arg.value.phrases = std::move(phrases);
  return arg;
}

Note MakeNote(const char* code, const char* key, NoteArgs args) {
  Note note;
  note.code = code;
  note.key = key;
  // Rendered before args is moved into the note on the next line; in the other order the words
  // would be filled from a list already given away.
  note.text = RenderWords(key, args, Language::kEnglish);
  note.args = std::move(args);
  return note;
}
