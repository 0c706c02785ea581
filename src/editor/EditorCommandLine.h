#pragma once
// The scene editor's command line: long options for batch work and previews beside the plain
// form (a scene file to open).
#include <string>

struct TEditorCommandLine {
    std::string Load;        // scene to open at start (relative to the data root, or under Data/Scenes)
    std::string Screenshot;  // draw off-screen, save the last frame as PNG and exit
    int Frames = 0;          // frames to draw before the screenshot (or before exiting)
    int Width = 0, Height = 0;
    std::string DataFolder;  // the Data folder to work in (its parent becomes the working folder)
    std::string ExportIni;   // export the scene as a screensaver with these settings and exit
    bool ExportData = false; // copy the scene and its media to Out/ and exit
    bool Help = false;
    std::string Error;       // set when the line is refused
};

// Parses argv[1..]; Error names the bad option.
TEditorCommandLine ParseEditorCommandLine(int argc, char** argv);
const char* EditorUsage();
