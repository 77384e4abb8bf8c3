// d88pick's console texts. The Japanese ones are Shift_JIS (code page 932)
// bytes, the code page of the consoles the tool's users run it in.
#ifndef D88PICK_TOOL_MESSAGES_H
#define D88PICK_TOOL_MESSAGES_H

namespace msg {

constexpr const char kUsage[] = "Usage: d88pick [d88file]\n";

// "ファイルをオープンできません.\n" (the file cannot be opened)
constexpr const char kOpenError[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1.\n";

// "ユーザディスクまたはシナリオディスクからファイルを切り出します.\n"
// (cutting files out of the user disk or scenario disk)
constexpr const char kUserDisk[] =
    "\x83\x86\x81\x5b\x83\x55\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xdc\x82\xbd\x82\xcd\x83\x56"
    "\x83\x69\x83\x8a\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xa9\x82\xe7\x83\x74\x83\x40"
    "\x83\x43\x83\x8b\x82\xf0\x90\xd8\x82\xe8\x8f\x6f\x82\xb5\x82\xdc\x82\xb7.\n";

// "プログラムディスクからファイルを切り出します.\n"
// (cutting files out of the program disk)
constexpr const char kProgramDisk[] =
    "\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xa9\x82\xe7"
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x90\xd8\x82\xe8\x8f\x6f\x82\xb5\x82\xdc\x82\xb7.\n";

// "NAME: L バイトのうち G バイトしか読み込めませんでした.\n"
// (only G of the file's L bytes could be read), split around the numbers.
constexpr const char kShortReadOf[] = " \x83\x6f\x83\x43\x83\x67\x82\xcc\x82\xa4\x82\xbf ";
constexpr const char kShortReadOnly[] =
    " \x83\x6f\x83\x43\x83\x67\x82\xb5\x82\xa9\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9"
    "\x82\xf1\x82\xc5\x82\xb5\x82\xbd.\n";

// "NAME: ファイルを作成できません.\n" (the file cannot be created)
constexpr const char kCreateError[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9"
    "\x82\xf1.\n";

// "NAME: ファイルに書き込めません.\n" (the file cannot be written)
constexpr const char kWriteError[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9"
    "\x82\xf1.\n";

static_assert(sizeof kOpenError - 1 == 30, "open error is 30 bytes");
static_assert(sizeof kUserDisk - 1 == 64, "user-disk message is 64 bytes");
static_assert(sizeof kProgramDisk - 1 == 46, "program-disk message is 46 bytes");

}  // namespace msg

#endif  // D88PICK_TOOL_MESSAGES_H
