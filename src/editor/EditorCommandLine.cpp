/*
 * Turns the editor's arguments into one TEditorCommandLine and supplies the usage text. A single
 * pass from left to right fills the fields and stops at the first error. Rules that involve
 * several options wait until the pass is over, so the order of the options does not matter to
 * them. Nothing is printed here: RunSceneEditor shows Error or the usage text and picks the exit
 * code.
 */
#include "editor/EditorCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The frame limits in this text are typed by hand and repeat the check in ParseEditorCommandLine,
// so change both together.
const char* EditorUsage() {
    return "Usage: tavik-editor [OPTIONS] [SCENE.xml]\n"
           "The Tavik scene editor.\n"
           "\n"
           "  SCENE.xml            open this scene (a path under Data/, or a name in Data/Scenes/)\n"
           "  --load FILE          the same\n"
           "  --screenshot PNG     draw off-screen, save the last frame and exit (no window needed)\n"
           "  --frames N           frames to draw before the screenshot, or before exiting (1..100000)\n"
           "  --size WxH           size of the off-screen frame (default 800x600)\n"
           "  --data DIR           the Data folder to work in\n"
           "  --export INI         export the scene as a screensaver with the export settings INI (as\n"
           "                       given, else under SaverData/) and exit, no window; the exit status\n"
           "                       is 1 when anything failed, every failure named on standard error\n"
           "  --export-data        copy the scene and the media it uses to Out/ and exit, no window\n"
           "  --help               this text\n"
           "\n"
           "Keys: W A S D fly (Left Shift faster, wheel sets the speed, Left Alt gives the mouse to the\n"
           "camera), Ctrl+click picks, Ctrl+Q/W/E move/rotate/scale, Delete deletes, Ctrl+Z/Ctrl+Y undo\n"
           "and redo, Ctrl+S saves, Ctrl+L loads, F1 runs the scene and Esc stops it, F9 wireframe.\n";
}

TEditorCommandLine ParseEditorCommandLine(int argc, char** argv) {
    TEditorCommandLine c;
    // Takes the argument after an option and moves i onto it, so the loop does not read it again
    // as an option or a scene. The value is taken as it stands, even when it begins with "-". At
    // the end of the line it sets Error and returns null, and the field keeps its default.
    auto value = [&](int& i, const char* name) -> const char* {
        if (i + 1 >= argc) {
            c.Error = std::string(name) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc && c.Error.empty(); i++) {
        const char* a = argv[i];
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            c.Help = true;
        } else if (strcmp(a, "--load") == 0) {
            if (const char* v = value(i, a)) c.Load = v;
        } else if (strcmp(a, "--screenshot") == 0) {
            if (const char* v = value(i, a)) c.Screenshot = v;
        } else if (strcmp(a, "--data") == 0) {
            if (const char* v = value(i, a)) c.DataFolder = v;
        } else if (strcmp(a, "--export") == 0) {
            if (const char* v = value(i, a)) c.ExportIni = v;
        } else if (strcmp(a, "--export-data") == 0) {
            c.ExportData = true;
        } else if (strcmp(a, "--frames") == 0) {
            if (const char* v = value(i, a)) {
                char* end = nullptr;
                long n = strtol(v, &end, 10);
                // end == v means no digits at all, and a non-zero *end means text after them, as
                // in "10x". A number too big for long comes back from strtol as its largest or
                // smallest value and fails the range test.
                if (end == v || *end || n < 1 || n > 100000) c.Error = std::string("bad --frames value: ") + v;
                else c.Frames = int(n);
            }
        } else if (strcmp(a, "--size") == 0) {
            if (const char* v = value(i, a)) {
                int w = 0, h = 0;
                char tail = 0;
                // The trailing %c is there to catch leftovers: "800x600" converts two items and
                // passes, "800x600p" converts three and is refused.
                if (sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
                    c.Error = std::string("bad --size value: ") + v;
                else c.Width = w, c.Height = h;
            }
        } else if (a[0] == '-') {
            // Reached only when no known option matched, so a scene whose name begins with "-" has
            // to be given through --load.
            c.Error = std::string("unknown option: ") + a;
        } else if (c.Load.empty()) {
            c.Load = a;
        } else {
            c.Error = std::string("one scene at a time; also given: ") + a;
        }
    }
    // Skipped after --help, so asking for help is not refused over a clashing export.
    if (c.Error.empty() && !c.Help && (!c.ExportIni.empty() || c.ExportData)) {
        if (!c.ExportIni.empty() && c.ExportData) c.Error = "--export and --export-data are one job each";
        else if (c.Load.empty()) c.Error = std::string(c.ExportData ? "--export-data" : "--export") + " needs a scene";
        else if (!c.Screenshot.empty()) c.Error = "--screenshot cannot go with an export";
    }
    return c;
}
