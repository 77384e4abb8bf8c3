// Paths as the commands' text lines show them: UTF-8 as it is, but for the
// control characters (C0, DEL and C1), the format characters that draw as
// nothing or turn the direction of the text (U+200B to U+200F, U+202A to
// U+202E, U+2066 to U+2069, U+FEFF) and the bytes that make no UTF-8, each
// byte escaped as \xNN as d88info spells such bytes of disk names, so that a
// file named with escape sequences cannot move the cursor or recolour the
// terminal, nor a name show reversed or as another.
#ifndef D88PICK_HOST_PATH_TEXT_H
#define D88PICK_HOST_PATH_TEXT_H

#include <cstddef>

// Every path fits, escaped (four bytes for one); a longer one would be cut.
constexpr size_t kShownPathSize = 4 * 4096 + 1;

// path as it is shown, in one of a few buffers of the run's own that the
// calls take in turn, so that a line can show two paths.
const char* ShownPath(const char* path);

// The same into out, of room bytes, which it always ends.
void SpellPath(const char* path, char* out, size_t room);

#endif  // D88PICK_HOST_PATH_TEXT_H
