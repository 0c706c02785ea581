#include "image/IflList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/Text.h"

double TIflList::TotalDuration() const {
    double total = 0;
    for (const TIflFrame& f : Frames) total += f.Duration;
    return total;
}

void TIflList::Update(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    const double total = TotalDuration();
    double clock = Clock + seconds;
    // A remainder, not repeated subtraction: a long pause or a tiny total must not spin, and a
    // large clock must not stop moving once the total is below its precision.
    if (total > 0 && clock > total) {
        clock = std::fmod(clock, total);
        if (clock == 0) clock = total;
    }
    // A list of zero total never wraps; its clock only has to stay a number.
    Clock = std::min(clock, 1e30);
}

size_t TIflList::CurrentFrame() const {
    double sum = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        sum += Frames[i].Duration;
        if (sum > Clock) return i;
    }
    return Frames.empty() ? 0 : Frames.size() - 1;
}

bool IsIflName(const char* name) {
    size_t n = name ? strlen(name) : 0;
    return n >= 3 && EqualNoCase(name + n - 3, "ifl");
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\v' || c == '\f'; }

// Reads the duration at the start of text: a decimal number ending at a blank or the line end.
// False when there is none, or when something is stuck to it ("0,5", "2s"), so the log says so.
bool ParseDuration(const char* begin, const char* end, double& value) {
    if (begin < end && *begin == '+') ++begin;
    auto result = std::from_chars(begin, end, value);
    if (result.ptr == begin || (result.ptr < end && !IsBlank(*result.ptr))) return false;
    if (result.ec == std::errc::result_out_of_range) {
        value = *begin == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    return result.ec == std::errc();
}

}  // namespace

bool ParseIflList(const void* data, size_t size, const char* listName, TIflList& out) {
    out.Frames.clear();
    out.Clock = 0;
    if (!listName) listName = "";
    if (size > kMaxIflBytes) {
        Log().Write("Texture list %s: file too large", listName);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    const char* end = p ? p + size : p;
    if (end - p >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;

    int lineNumber = 0;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        const char* next = lineEnd;
        if (next < end && *next == '\r') ++next;
        if (next < end && *next == '\n' && (next == lineEnd || next[-1] == '\r')) ++next;
        ++lineNumber;

        const char* q = p;
        p = next;
        while (q < lineEnd && IsBlank(*q)) ++q;
        if (q == lineEnd) continue;
        const char* nameEnd = q;
        while (nameEnd < lineEnd && !IsBlank(*nameEnd)) ++nameEnd;

        if (out.Frames.size() == kMaxIflFrames) {
            Log().Write("Texture list %s: more than %zu frames, the rest ignored", listName, kMaxIflFrames);
            break;
        }
        TIflFrame frame;
        const size_t nameLength = std::min<size_t>(size_t(nameEnd - q), kIflNameSize - 1);
        memcpy(frame.Name, q, nameLength);
        frame.Name[nameLength] = '\0';
        if (IsIflName(frame.Name)) {
            Log().Write("Texture list %s: line %d names a list (%s), skipped", listName, lineNumber, frame.Name);
            continue;
        }

        const char* number = nameEnd;
        while (number < lineEnd && IsBlank(*number)) ++number;
        double seconds = 0;
        if (!ParseDuration(number, lineEnd, seconds)) {
            Log().Write("Texture list %s: line %d has no duration, 0 used", listName, lineNumber);
            seconds = 0;
        } else if (!(seconds >= 0)) {  // negative or NaN
            Log().Write("Texture list %s: line %d has a negative or invalid duration, 0 used", listName, lineNumber);
            seconds = 0;
        }
        frame.Duration = static_cast<float>(std::min<double>(seconds, kMaxIflDuration));
        out.Frames.push_back(frame);
    }
    if (out.Frames.empty()) {
        Log().Write("Texture list %s: no frames", listName);
        return false;
    }
    return true;
}
