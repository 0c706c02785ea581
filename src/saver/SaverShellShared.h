#pragma once
// What the shell's source files share.

// The name of the saver's windows, also the name of its single-instance lock.
constexpr const char* kSaverWindowClass = "Tavik Morvalen";

// Seconds after local midnight.
int LocalClockSeconds();
// A line in the log and on the error output.
void SaverProblem(const char* text);
