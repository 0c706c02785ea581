#pragma once
// Sends the process log to a scratch file for one test and reads it back.
#include <fstream>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "platform/Log.h"

namespace {

class LogCapture {
public:
    LogCapture() { Log().Open(Dir.Path("log.txt").c_str()); }
    ~LogCapture() { Log().Close(); }

    std::string Text() {
        if (Log().File) fflush(Log().File);
        std::ifstream in(Dir.Path("log.txt"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Has(const std::string& part) { return Text().find(part) != std::string::npos; }
    int Count(const std::string& part) {
        std::string t = Text();
        int n = 0;
        for (size_t at = t.find(part); at != std::string::npos; at = t.find(part, at + 1)) ++n;
        return n;
    }

private:
    TempDir Dir;
};

}  // namespace
