// tavik-view: looks at what the engine draws. With no file it shows the render test card; with a
// model (EMD, or any format the importer reads, imported on the fly) it shows the model with an
// orbit camera; with a scene file it plays the scene from the Data folder it lies in. Each mode
// lives in its own file; this one reads the command line and picks the mode.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ViewGui.h"
#include "ViewTool.h"

namespace {

// The stream is a parameter so that --help prints to stdout while a command-line error prints the
// same text to stderr. The text is itself the printf format, so a percent sign added to it must be
// doubled. The default sizes it quotes are set in the modes, such as 640x480 in RunSceneView, and
// must be changed in both places.
void Usage(FILE* to) {
    fprintf(to,
            "Usage: tavik-view [OPTIONS] [MODEL | SCENE.xml]\n"
            "Without a file: the render test card (marker shapes, blended and textured screen quads,\n"
            "a sphere cut by the clip plane, a screen rectangle).\n"
            "MODEL (an .EMD, or glTF, OBJ, FBX, Collada and the other formats tavik-mesh imports)\n"
            "is shown with an orbit camera: drag with the left button to turn, wheel to zoom,\n"
            "0 plays the animation graph from its start, 1-9 the graph's nodes (one clip each),\n"
            "W wireframe, B bones, R resets the view, Esc or Q ends.\n"
            "SCENE.xml is played like the screensaver plays it, with the media of the Data folder\n"
            "the scene lies in (or --data DIR); Space or Esc ends.\n"
            "  --out FILE.png   draw off-screen (no display needed) and save the last frame\n"
            "  --frames N       frames drawn for --out (40 ms apart, default 1), or the frames\n"
            "                   after which the window closes (default: until closed)\n"
            "  --size WxH       frame size (default 256x256 for the card's --out, 640x480 off-screen\n"
            "                   otherwise, 800x600 for windows)\n"
            "  --data DIR       the Data folder with the shaders (default: $TAVIK_DATA, ./Data,\n"
            "                   then the installed one)\n"
            "  --brightness B   brightness as in video.ini (100 = neutral)\n"
            "  --gui FILE       show a GUI description file (a window file, or a panel file's rollout\n"
            "                   collectors) with the skin and font of the Data folder: click, type, drag\n"
            "  --dump           with --gui: print the widget tree (type, name, text, rectangle, state)\n"
            "                   at the end; alone, without a display or a device\n"
            "  --samples        with --gui: fill empty lists, combo boxes, trees and tab controls\n"
            "  --help           this text\n");
}

}  // namespace

// Parses everything before it starts a mode, so the order of options does not matter and a
// repeated option keeps its last value. A bad command line returns 2; otherwise the exit status is
// whatever the chosen mode returns.
int main(int argc, char** argv) {
    TViewOptions options;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that needs a value matches only when another argument follows. A trailing
        // "--out" therefore falls through to the unknown-argument branch, and argv[++i] stays
        // within the arguments. The value is taken as it comes: "--out --dump" saves to a file
        // named "--dump".
        bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--out" && more) {
            options.Out = argv[++i];
        } else if (a == "--size" && more) {
            // Both numbers must be read, so "640" alone fails with one match. Zero is refused here
            // because a zero width or height in the options means that no size was given.
            if (sscanf(argv[++i], "%dx%d", &options.Width, &options.Height) != 2 || options.Width < 1 ||
                options.Height < 1 || options.Width > 4096 || options.Height > 4096) {
                fprintf(stderr, "tavik-view: bad size '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--frames" && more) {
            char* end = nullptr;
            long n = strtol(argv[++i], &end, 10);
            // Refuses an empty value, trailing characters as in "12x", and anything outside 1 to
            // 100000. An overflowing number comes back from strtol as the largest or smallest
            // long, so the range test catches it too, and the cast to int below cannot lose
            // digits.
            if (!*argv[i] || *end || n < 1 || n > 100000) {
                fprintf(stderr, "tavik-view: bad frame count '%s'\n", argv[i]);
                return 2;
            }
            options.Frames = int(n);
        } else if (a == "--brightness" && more) {
            options.Brightness = atoi(argv[++i]);
        } else if (a == "--data" && more) {
            options.DataFolder = argv[++i];
        } else if (a == "--gui" && more) {
            options.Gui = argv[++i];
        } else if (a == "--dump") {
            options.Dump = true;
        } else if (a == "--samples") {
            options.Samples = true;
        } else if (!a.empty() && a[0] != '-' && options.File.empty()) {
            // Only one file is accepted: a second name finds File already set and is reported as
            // unknown.
            options.File = a;
        } else {
            fprintf(stderr, "tavik-view: unknown argument '%s'\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    if (!options.Gui.empty()) {
        if (!options.File.empty()) {
            fprintf(stderr, "tavik-view: --gui shows a description file, not '%s' as well\n", options.File.c_str());
            Usage(stderr);
            return 2;
        }
        return RunViewGui(options);
    }
    // Reached only without --gui. When both flags are given, the message names --dump alone.
    if (options.Dump || options.Samples) {
        fprintf(stderr, "tavik-view: %s goes with --gui FILE\n", options.Dump ? "--dump" : "--samples");
        Usage(stderr);
        return 2;
    }
    if (options.File.empty()) return RunTestCard(options);
    // Any letter case of the ending counts, so "SCENE.XML" is a scene too; every other name goes
    // to the model mode.
    if (EndsWithNoCase(options.File, ".xml")) return RunSceneView(options);
    return RunModelView(options);
}
