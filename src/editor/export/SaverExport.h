#pragma once
// Export of a scene as one screensaver, and of its data alone, inside the process: no shell, no
// outside archiver. The scene (as saved) and every media file it used, minus editor and GUI
// media, plus the saver's fixed files, are read into one RAR 2.0 archive in memory, which is
// appended to a copy of the saver program in the output folder. Nothing in the output folder is
// touched until every file has been read and packed; the saver written is read back and every
// member checked before the export reports success. Any failure names what failed.
//
//   TExportSettings settings;                     // ReadExportSettings("SaverData/x.ini", ...)
//   TExportReport report;
//   ExportScreensaver(settings, ExportSourceOf(scene), options, report);
//   for (const std::string& f : report.Failures) ...
#include <cstdint>
#include <string>
#include <vector>

#include "editor/export/ExportSettings.h"
#include "packed/TRarWriter.h"

class TScene;

struct TExportOptions {
    // The folder holding Data/ and the output folder; empty: the working folder.
    std::string WorkDir;
    // The saver program the archive is appended to, used when WorkDir has no
    // "Data/Bin/<SaverFileName>" (the installed tavik-saver beside the editor, say).
    std::string SaverProgram;
    TRarPacking Packing = TRarPacking::Compress;
};

// What is exported: the scene as saved, its file name, and the media its managers used.
struct TExportSource {
    std::string SceneName;  // the scene's own file name ("Demo.xml"); empty: never loaded or saved
    std::string SceneText;
    std::vector<std::string> Media;  // data paths as the managers joined them
};

struct TExportReport {
    std::vector<std::string> Failures;  // one line per failure; empty after a success
    std::vector<std::string> Excluded;  // editor and GUI media left out (normalised paths)
    std::string Output;                 // the saver written, or the data folder
    size_t Files = 0;                   // files packed or copied
    uint64_t UnpackedBytes = 0;
    uint64_t ArchiveBytes = 0;
};

// The scene's saved text and file name, and CollectUsedMedia of its services.
TExportSource ExportSourceOf(TScene& scene);

// Writes "<OutDirectory>/<SaverFileName>" (the saver with the Data archive appended, the archive
// holding "Data\Scene.xml"), "<OutDirectory>/settings.txt" and the folder's export marker. An
// existing output folder is emptied first only when an earlier export marked it (or it is
// empty). False, with the failures listed, when the scene has no file name, the settings name
// an unsafe folder or file name, any file cannot be read or packed, or the output cannot be
// written and checked.
bool ExportScreensaver(const TExportSettings& settings, const TExportSource& source, const TExportOptions& options,
                       TExportReport& report);

// Copies the scene to "Out/Data/Scenes/<SceneName>" and every used media file (the same
// exclusions) to "Out/<its data path>"; no archive, no program. Existing files are replaced,
// nothing is deleted. False, with the failures listed, as above.
bool ExportData(const TExportSource& source, const TExportOptions& options, TExportReport& report);
