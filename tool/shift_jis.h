// Disk names are Shift_JIS bytes as the machines that wrote them had it: code
// page 932. They are decoded by the platform's own converter.
#ifndef D88PICK_TOOL_SHIFT_JIS_H
#define D88PICK_TOOL_SHIFT_JIS_H

#include <string>

// Decodes code page 932 bytes into UTF-8; false, with utf8 left empty, when
// they are not a whole, valid sequence.
bool DecodeShiftJis(const std::string& bytes, std::string& utf8);

#endif  // D88PICK_TOOL_SHIFT_JIS_H
