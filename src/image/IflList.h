#pragma once
// Animated texture lists (".ifl"): one frame per line, the frame's texture file name (loaded
// from the list's own folder), a blank and the frame's duration in seconds, e.g.
// "CAUST00.jpg 0.05". The same reader serves files from disk and from the archive.
//
// What the reader accepts:
// - lines ending in CR LF, LF or a lone CR, the last one with or without a line end; a UTF-8
//   byte-order mark at the start; blank lines and any run of blanks or tabs between the items;
// - a missing, unreadable ("0,5", "2s") or negative duration reads as 0 (the frame is then never shown unless
//   every duration is 0), one log line each; durations above an hour are cut to an hour;
// - a frame naming a list (a name ending in "ifl", the list itself included) is skipped with a
//   log line: lists never nest, so a list naming itself cannot recurse;
// - a name longer than the name field is cut to fit; anything after the duration is ignored;
// - at most kMaxIflFrames frames; input above kMaxIflBytes is refused.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kIflNameSize = 128;  // the texture entry's name field
constexpr size_t kMaxIflFrames = 4096;
constexpr size_t kMaxIflBytes = size_t(1) << 20;
constexpr float kMaxIflDuration = 3600.0f;

struct TIflFrame {
    char Name[kIflNameSize] = {};
    float Duration = 0;  // seconds, 0 or more
};

class TIflList {
public:
    std::vector<TIflFrame> Frames;
    double Clock = 0;  // seconds into the current cycle, 0 up to the total; a double, for hours

    double TotalDuration() const;
    // Advances the clock; a clock past the total wraps around it (a clock exactly at the end of
    // a cycle stays there, showing the last frame). A total of 0 never wraps.
    void Update(float seconds);
    // The frame to show: the first whose running sum of durations exceeds the clock, the last
    // when none does. 0 for an empty list.
    size_t CurrentFrame() const;
};

// True for a name ending in "ifl", any letter case.
bool IsIflName(const char* name);

// Parses a list held in memory; listName labels the log lines. True when at least one frame was
// read; out.Frames holds the frames read either way, out.Clock is 0.
bool ParseIflList(const void* data, size_t size, const char* listName, TIflList& out);
