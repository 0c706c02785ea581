#pragma once
// tavik-view's modes and what they share: the test card, a model with an orbit camera, and a
// scene played from a plain Data folder. ViewTool.cpp reads the command line and picks one.
#include <cstdint>
#include <string>

class CRenderDevice;
class CWindow;

struct TViewOptions {
    std::string File;  // the model or scene; empty for the test card
    std::string Out;   // --out: draw off-screen and save the last frame there
    int Width = 0, Height = 0;  // --size; 0 takes the mode's own
    int Frames = -1;            // --frames; -1: until closed (a window) or 1 (--out)
    int32_t Brightness = 100;
    std::string DataFolder;  // --data: where the shaders (and a scene's media) are
    std::string Gui;         // --gui: a GUI description file to show instead
    bool Dump = false;       // --dump: print the GUI's widget tree at the end
    bool Samples = false;    // --samples: fill empty GUI lists with sample rows
};

int RunTestCard(const TViewOptions& options);
int RunModelView(const TViewOptions& options);
int RunSceneView(const TViewOptions& options);

// Opens the window (or, with options.Out, a display of our own) and the device at the size
// asked for; says why on stderr when it cannot.
bool OpenViewDevice(const TViewOptions& options, CWindow& window, CRenderDevice& device, int width, int height,
                    const char* title = "Tavik view");
// Saves the front buffer as a picture and says so.
bool SaveViewFrame(CRenderDevice& device, const std::string& path, int width, int height);
// The Data folder the viewer reads shaders from: --data, TAVIK_DATA, ./Data, the installed one.
std::string ViewDataFolder(const TViewOptions& options);
// Makes the folder that holds the Data folder the working directory (the engine reads
// "Data/..." below it); false, said on stderr, when it cannot.
bool EnterDataParent(const std::string& data);
bool EndsWithNoCase(const std::string& text, const char* end);
