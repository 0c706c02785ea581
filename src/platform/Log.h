#pragma once
// The process-wide text log: one line per entry, no time stamps, "Log started" and
// "Log finished" around the entries. Writing to a closed or disabled log is a no-op, so every
// layer may log without checking. Text from outside (file names, compiler output) is always an
// argument of a fixed format, never the format itself: Write checks formats at compile time.
#include <cstdio>

class CLog {
public:
    static constexpr int kLineSize = 16380;

    unsigned char Enabled = 1;
    unsigned char IsOpen = 0;
    FILE* File = nullptr;
    char Line[kLineSize] = {};
    bool Borrowed = false;
    char Prefix[64] = {};

    // Creates or truncates the file; on failure shows a warning once and stays closed.
    void Open(const char* path);
    // Writes into a stream the program already has (a tool's standard error), each line after
    // prefix, with no banner; Close leaves the stream open. The stream is never reopened, so
    // what the caller redirected it to (2>>file) keeps what was there.
    void Attach(FILE* stream, const char* prefix);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Close();
};

// The one log of the process.
CLog& Log();
