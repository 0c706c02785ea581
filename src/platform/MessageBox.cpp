/*
 * Hands a message to the installed handler, or prints "caption: text" to standard error. Null
 * strings become empty first, so neither route receives a null pointer.
 */
#include "platform/MessageBox.h"

#include <cstdio>

static MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

void ShowMessage(const char* text, const char* caption, MessageIcon icon) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (Handler()) {
        Handler()(text, caption, icon);
        return;
    }
    fprintf(stderr, "%s: %s\n", caption, text);
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    MessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
