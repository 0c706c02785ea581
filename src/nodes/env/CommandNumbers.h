#pragma once
// Numbers carried by node commands. A command's parameters are text typed by a scene's author;
// a slot that holds no number, or too few slots, leaves the command ignored with one log line
// rather than acting on a zero the author never wrote.
#include "scene/PropertyTypes.h"

// Whether the command brought at least `needed` parameters; logs the command's name otherwise.
bool HasParams(const char* command, int count, int needed);
// Parameter i as a finite number; false (and a log line) when the slot is not one. The slot
// need not be terminated.
bool CommandNumber(const char* command, const TCommandParam* params, int i, float& out);
