/*
 * Formats entries in the one Line buffer and sends them to a file made by Open or a stream lent
 * through Attach. Borrowed tells the two apart: it decides whether the prefix is written and
 * whether Close may close the stream.
 */
#include "platform/Log.h"

#include <cstdarg>

#include "platform/MessageBox.h"

void CLog::Open(const char* path) {
    if (!Enabled) return;
    if (IsOpen) Close();
    File = fopen(path, "w");
    if (!File) {
        ShowMessage("Warning", "Cant create log  file", MessageIcon::Warning);
        return;
    }
    // Must come before the banner, since Write drops entries while this is 0.
    IsOpen = 1;
    Write("Log started");
    Write("%s", "");
}

void CLog::Attach(FILE* stream, const char* prefix) {
    if (!Enabled) return;
    if (IsOpen) Close();
    File = stream;
    Borrowed = true;
    snprintf(Prefix, sizeof Prefix, "%s", prefix ? prefix : "");
    IsOpen = stream ? 1 : 0;
}

void CLog::Write(const char* format, ...) {
    if (!Enabled || !IsOpen || !File) return;
    va_list args;
    va_start(args, format);
    // A longer entry is cut to kLineSize - 1 characters, 16379.
    vsnprintf(Line, sizeof Line, format, args);
    va_end(args);
    if (Borrowed) fputs(Prefix, File);
    fputs(Line, File);
    fputc('\n', File);
}

void CLog::Close() {
    if (!Enabled || !IsOpen) return;
    if (Borrowed) {
        fflush(File);
        Borrowed = false;
        Prefix[0] = 0;
        File = nullptr;
        IsOpen = 0;
        return;
    }
    Write("Log finished");
    fclose(File);
    File = nullptr;
    IsOpen = 0;
}

CLog& Log() {
    static CLog log;
    return log;
}
