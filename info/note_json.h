// d88info's JSON of a note, which every part of its document gives the same
// way: {"code", "key", "text", "args"}.
#ifndef D88PICK_INFO_NOTE_JSON_H
#define D88PICK_INFO_NOTE_JSON_H

#include "core/json_document.h"
#include "image/d88_image.h"
#include "info/report_note.h"
#include "info/track_view.h"

// A note's members, into an object that may hold others before them.
void AddNote(const Note& note, Json& json);

// The note as an object of its own; null for no note.
Json NoteJson(const Note& note);

// Why the listing of a track ended, as a note.
Json EndJson(ListingEnd end);

#endif  // D88PICK_INFO_NOTE_JSON_H
