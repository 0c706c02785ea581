#pragma once
// An export without a window: the scene is loaded with every manager on a recording device (no
// display, no sound output), so the managers learn every file the scene uses, and then exported
// as a screensaver or as its data alone. tavik-export and `tavik-editor --export` share it.
#include <string>

#include "editor/export/SaverExport.h"

class TScene;

struct THeadlessExportJob {
    std::string ScenePath;  // the scene file, absolute or relative to the working folder
    std::string IniPath;    // the export settings; unused for a data export
    bool DataOnly = false;  // ExportData instead of ExportScreensaver
    TExportOptions Options;
};

// Runs the job in the working folder (which holds Data/) on a scene whose types are registered
// and which holds nothing yet. Every failure goes to standard error prefixed with program, what
// was written to standard output. 0 when the export succeeded, 1 otherwise; the scene is left
// empty and without services.
int RunHeadlessExport(TScene& scene, const THeadlessExportJob& job, const char* program);

// tavik-saver beside the running program (installed, or in the build tree), or "".
std::string SaverBesideProgram();
