/*
 * Checks a command's parameter slots before a node acts on them, writing one log line for each
 * refusal.
 */
#include "nodes/env/CommandNumbers.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "scene/SceneValues.h"

bool HasParams(const char* command, int count, int needed) {
    if (count >= needed) return true;
    Log().Write("Command %s ignored: %d parameters, %d needed", command ? command : "", count, needed);
    return false;
}

bool CommandNumber(const char* command, const TCommandParam* params, int i, float& out) {
    // The spare zero byte ends the text even when the slot is full.
    char text[sizeof(TCommandParam) + 1] = {};
    memcpy(text, params[i], sizeof(TCommandParam));
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.') ++p;
    const float v = ParseReal(text);
    // Text such as -.5 passes, while nan and inf show no digit here and fail.
    if (!isdigit(static_cast<unsigned char>(*p)) || !std::isfinite(v)) {
        Log().Write("Command %s ignored: parameter %d (%s) is not a number", command ? command : "", i + 1, text);
        return false;
    }
    out = v;
    return true;
}
