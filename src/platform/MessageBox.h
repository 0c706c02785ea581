#pragma once
// Message boxes for warnings and start-up errors. The window layer installs a handler that
// shows a real dialog when there is a display; without one (no display, tests, daemons) the
// message goes to stderr and never blocks.
#include <functional>

enum class MessageIcon { Info, Warning, Error };

void ShowMessage(const char* text, const char* caption, MessageIcon icon);

using MessageHandler = std::function<void(const char* text, const char* caption, MessageIcon icon)>;
// Installs a handler; an empty one restores the stderr default. Returns the previous handler.
MessageHandler SetMessageHandler(MessageHandler handler);
