#pragma once
// A recording written as a video: the frames go as raw RGBA through a pipe into ffmpeg, which
// picks the codec from the file name (.mp4: H.264, .webm: VP9). ffmpeg is looked for on PATH
// and run without a shell, so no file name is ever taken for a command.
#include <cstdint>
#include <string>

// True for a recording target that names a video (".mp4" or ".webm", any letter case).
bool IsVideoTarget(const std::string& path);
// The first executable "name" on PATH; empty when there is none.
std::string FindOnPath(const char* name);

class TVideoPipe {
public:
    ~TVideoPipe();
    // Starts ffmpeg writing path; false with the reason when it cannot start.
    bool Open(const std::string& path, int width, int height, int framesPerSecond, std::string& error);
    // One frame of width x height RGBA pixels, top row first.
    bool Write(const uint8_t* rgba);
    // Ends the stream and waits for ffmpeg; false when it failed.
    bool Close();

private:
    int Fd = -1;
    int Pid = -1;
    size_t FrameBytes = 0;
};
