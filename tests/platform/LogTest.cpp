/*
 * Runs CLog on files in a temporary folder and compares the text left on disk. A test opens the
 * log, writes to it and closes it before reading the file back, so that the closing line is part
 * of what is compared. The failure case swaps the message handler to catch the warning.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "TestFiles.h"

namespace {

// A file that cannot be opened gives an empty string, so a missing log shows up as a text
// mismatch.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Log, WritesLinesBetweenStartAndEnd) {
    TempDir dir;
    std::string path = dir.Path("Log.txt");
    CLog log;
    log.Write("before open %d", 1);  // ignored, no file yet
    log.Open(path.c_str());
    log.Write("Create D3D_Device Complete");
    log.Write("Texture %s not loaded", "%s%n.dds");  // outside text is an argument, never a format
    log.Close();
    log.Write("after close");
    EXPECT_EQ(ReadAll(path), "Log started\n\nCreate D3D_Device Complete\nTexture %s%n.dds not loaded\nLog finished\n");
}

TEST(Log, DisabledLogCreatesNoFile) {
    TempDir dir;
    std::string path = dir.Path("Saver_Log.txt");
    CLog log;
    log.Enabled = 0;
    log.Open(path.c_str());
    log.Write("nothing");
    log.Close();
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(Log, ReopeningTruncates) {
    TempDir dir;
    std::string path = dir.Path("Log.txt");
    CLog log;
    log.Open(path.c_str());
    log.Write("first run");
    log.Close();
    log.Open(path.c_str());
    log.Close();
    EXPECT_EQ(ReadAll(path), "Log started\n\nLog finished\n");
}

TEST(Log, LongEntriesAreCut) {
    TempDir dir;
    std::string path = dir.Path("Log.txt");
    CLog log;
    log.Open(path.c_str());
    std::string big(20000, 'x');
    log.Write("%s", big.c_str());
    log.Close();
    std::string text = ReadAll(path);
    // The header line has no 'x', so the first one found starts the entry and the distance to the
    // newline is the length kept.
    size_t start = text.find('x');
    size_t end = text.find('\n', start);
    EXPECT_EQ(end - start, size_t(CLog::kLineSize - 1));
}

TEST(Log, UncreatableFileWarnsAndStaysOff) {
    std::string caption;
    MessageHandler old = SetMessageHandler([&](const char*, const char* c, MessageIcon) { caption = c; });
    CLog log;
    log.Open("/nonexistent-dir/for/sure/Log.txt");
    // Put back before the test ends, because the installed handler holds a reference to the local
    // caption.
    SetMessageHandler(old);
    EXPECT_EQ(caption, "Cant create log  file");
    EXPECT_EQ(log.IsOpen, 0);
    log.Write("ignored");
}

}  // namespace
