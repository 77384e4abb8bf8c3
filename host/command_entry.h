// The program entry that every command shares. Each command defines
// CommandMain; host/command_entry.cpp, built into each command, calls it with
// the arguments in UTF-8 on every system (on Windows from wmain's UTF-16,
// which spells every file name).
#ifndef D88PICK_HOST_COMMAND_ENTRY_H
#define D88PICK_HOST_COMMAND_ENTRY_H

int CommandMain(int argc, char** argv);

#endif  // D88PICK_HOST_COMMAND_ENTRY_H
