#pragma once
class TScene;

// The animation-graph editor program: batch options (--load, --resave, --screenshot, --play),
// then the window. Returns the exit code.
int RunAnimGraphEditor(TScene& scene, int argc, char** argv);
