#pragma once
// The desktop's clipboard text. Without a window system (tests, off-screen tools) a clipboard
// of the process stands in, so copy and paste still meet.
#include <string>

bool SetClipboardText(const std::string& text);
// Cut to kMaxClipboard bytes; empty when there is nothing.
std::string GetClipboardText();
constexpr size_t kMaxClipboard = 4096;
