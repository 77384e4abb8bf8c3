// The end of a command's console output.
#ifndef D88PICK_TOOL_CONSOLE_H
#define D88PICK_TOOL_CONSOLE_H

#include <cstdio>

// Whether everything written to standard output reached it: the last buffered
// bytes are flushed here, and an earlier failed write (a full disk, a closed
// pipe, /dev/full) leaves the stream's error flag set.
inline bool StandardOutputWritten() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

#endif  // D88PICK_TOOL_CONSOLE_H
