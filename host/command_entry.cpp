/*
 * Builds one entry point per platform, which returns CommandMain's result as the exit code.
 */
#include "host/command_entry.h"

#include "host/command_line.h"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return CommandMain(argc, Utf8Arguments(argc, argv)); }
#else
int main(int argc, char** argv) { return CommandMain(argc, argv); }
#endif
