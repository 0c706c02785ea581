/*
 * Builds an export in two stages: everything is gathered in memory first, and the disk is written
 * only when no failure has been noted. TStaging holds the gathered files, unique by name, and adds
 * its failures to the caller's report. ExportScreensaver packs them into an archive, prepares a
 * marked output folder, appends the archive to a copy of the saver program and reads the result
 * back. ExportData shares the gathering but writes the files out loose. ExportSourceOf has to run
 * while the scene still has its services.
 */
#include "editor/export/SaverExport.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "editor/export/ExportPaths.h"
#include "editor/export/UsedMedia.h"
#include "packed/PackedArchive.h"
#include "packed/PackedData.h"
#include "platform/Paths.h"
#include "scene/TScene.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataOutFolder = "Out";
constexpr const char* kMarkerText = "Written by a Tavik export; the next export to this folder deletes it.\n";

// One gathered file; its Path is both the key for duplicates and the later archive name or output
// path.
struct TStagedFile {
    std::string Path;  // normalised data path
    std::vector<uint8_t> Bytes;
};

// Collects the files of an export in memory, once each by their archive name (letter case
// ignored), noting every failure.
class TStaging {
public:
    // Keeps references, so the options and the report must outlive the staging.
    TStaging(const TExportOptions& options, TExportReport& report) : Options(options), Report(report) {}

    std::string DiskPath(const std::string& path) const {
        return ResolveDiskPath((Options.WorkDir.empty() ? path : Options.WorkDir + "/" + path).c_str());
    }

    // Test and record in one: the first call for a name stores it and returns false, later calls
    // return true. After "Data/A.jpg", a query for "data/a.JPG" is a duplicate, as both give the
    // key "DATA/A.JPG".
    bool Seen(const std::string& path) {
        std::string key = path;
        for (char& c : key) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return !Keys.insert(key).second;
    }

    // The first file under a name wins and a later one is dropped without a failure, so the order
    // of the Add calls sets the priority.
    void AddBytes(const std::string& path, std::vector<uint8_t> bytes) {
        if (!Seen(path)) Files.push_back({path, std::move(bytes)});
    }

    // Reads a data path (normalised) from the disk. False when it cannot be read.
    bool Read(const std::string& path, std::vector<uint8_t>& bytes) const {
        return ReadFileBytes(DiskPath(path).c_str(), bytes, kMaxPackedMemberSize);
    }

    // Filters the raw paths first, then reads the remaining ones in sorted order. A refused or
    // unreadable path is noted and the loop goes on, so one run reports them together.
    void AddMedia(const std::vector<std::string>& media) {
        std::vector<std::string> paths;
        for (const std::string& raw : media) {
            std::string path;
            if (!NormaliseMediaPath(raw, path)) {
                Report.Failures.push_back("refused " + raw + ": it is not a path inside the Data folder");
                continue;
            }
            if (IsEditorOnlyMedia(path)) {
                // A file may be recorded by several managers or entries; the search keeps it to
                // one line in the report.
                if (std::find(Report.Excluded.begin(), Report.Excluded.end(), path) == Report.Excluded.end())
                    Report.Excluded.push_back(path);
                continue;
            }
            paths.push_back(path);
        }
        // Makes the packing order depend on the names rather than on the order in which the
        // managers loaded them.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            // The name is recorded before the read, so an unreadable file that is listed twice
            // gives one failure. A name already staged as a fixed file is skipped too.
            if (Seen(path)) continue;
            std::vector<uint8_t> bytes;
            if (!Read(path, bytes)) {
                Report.Failures.push_back("cannot read " + path);
                continue;
            }
            Files.push_back({path, std::move(bytes)});
        }
    }

    const TExportOptions& Options;
    TExportReport& Report;
    std::vector<TStagedFile> Files;

private:
    std::set<std::string> Keys;
};

// Accepts a bare name that can be joined to a folder without leaving it. Both slashes are refused
// on any platform, as are a drive prefix such as "C:x", "." and "..", and control characters.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

fs::path WorkFolder(const TExportOptions& options) { return options.WorkDir.empty() ? fs::path(".") : fs::path(options.WorkDir); }

// Empties the output folder when an earlier export marked it, and marks it for the next one.
bool PrepareOutput(const fs::path& out, const std::string& shown, TExportReport& report) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so a dangling link still counts as existing, and a
    // marker that is a link does not count as a marker.
    if (fs::exists(fs::symlink_status(out, ec))) {
        bool marked = fs::is_regular_file(fs::symlink_status(out / kExportMarkerName, ec));
        // is_empty returns false on an error, so a folder that cannot be listed is refused rather
        // than deleted.
        if (!marked && !fs::is_empty(out, ec)) {
            report.Failures.push_back("the output folder " + shown +
                                      " holds files no export wrote (it has no " + kExportMarkerName +
                                      "): it is not deleted; name another folder or empty it");
            return false;
        }
        fs::remove_all(out, ec);
        if (ec) {
            report.Failures.push_back("cannot empty the output folder " + shown + ": " + ec.message());
            return false;
        }
    }
    // The marker goes in before the saver, so a folder left by an export that fails later can
    // still be emptied by the next one.
    fs::create_directories(out, ec);
    const std::string marker = (out / kExportMarkerName).string();
    if (ec || !WriteFileAtomic(marker.c_str(), kMarkerText, strlen(kMarkerText))) {
        report.Failures.push_back("cannot make the output folder " + shown);
        return false;
    }
    return true;
}

// Reads the written saver back and checks every member of its archive.
bool CheckWritten(const std::string& program, size_t members, TExportReport& report) {
    std::vector<uint8_t> image;
    if (!ReadPackedImageFile(program.c_str(), kPackedDataId, image, false)) {
        report.Failures.push_back(program + " was written without its data archive");
        return false;
    }
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    size_t seen = 0;
    std::string bad;
    // The walk records the first bad member for the message and counts the members it visits.
    bool walked = VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>&, bool ok) {
        ++seen;
        if (!ok && bad.empty()) bad = e.name;
    });
    // The count catches what the other two tests cannot: with 120 members packed and 119 walked,
    // each of them good, the check still fails.
    if (!walked || !bad.empty() || seen != members) {
        report.Failures.push_back(program + ": the archive read back is incomplete or damaged" +
                                  (bad.empty() ? std::string() : " at " + bad));
        return false;
    }
    return true;
}

}  // namespace

TExportSource ExportSourceOf(TScene& scene) {
    TExportSource s;
    // Normalised first because filename() on Linux splits at forward slashes only.
    s.SceneName = fs::path(NormalizeDataPath(scene.SceneFileName)).filename().string();
    s.SceneText = scene.SaveSceneText();
    s.Media = CollectUsedMedia(scene.Services());
    return s;
}

// The checks up to the first failure test add to the report without returning, except for a scene
// without a name, so the user sees bad settings and missing files in one run.
bool ExportScreensaver(const TExportSettings& settings, const TExportSource& source, const TExportOptions& options,
                       TExportReport& report) {
    report = TExportReport();
    if (source.SceneName.empty()) {
        report.Failures.push_back("the scene has no file: load or save it first");
        return false;
    }
    std::string folder, why;
    if (!CheckOutputFolder(settings.OutDirectory, options.WorkDir, folder, why)) report.Failures.push_back(why);
    if (!PlainFileName(settings.SaverFileName))
        report.Failures.push_back("the saver file name \"" + settings.SaverFileName + "\" is not a plain file name");
    const fs::path bundled = WorkFolder(options) / "Data" / "Bin" / settings.SaverFileName;
    std::error_code ec;
    // A program in the work folder's Data/Bin under the saver's own name takes precedence over the
    // one in the options. The name is tested again here because a bad one was only noted above,
    // and joining an absolute path would replace the folder in front of it.
    const std::string program =
        PlainFileName(settings.SaverFileName) && fs::is_regular_file(bundled, ec) ? bundled.string() : options.SaverProgram;
    if (program.empty() || !fs::is_regular_file(program, ec))
        report.Failures.push_back("no saver program to export: " + (program.empty() ? std::string("none named") : program));

    TStaging staging(options, report);
    // Staged first, so neither a fixed file nor a medium of the same name can take the scene's
    // place.
    staging.AddBytes("Data/Scene.xml", std::vector<uint8_t>(source.SceneText.begin(), source.SceneText.end()));
    std::vector<uint8_t> settingsFile;
    for (const TExportAsset& a : settings.Assets) {
        std::string member = NormalizeDataPath(a.Member.c_str()), path;
        std::string given = a.Source;
        // Sources may be given with or without the root: "cfg/settings.txt" becomes
        // "Data/cfg/settings.txt", while "data\x.jpg" is left as it is because the comparison
        // ignores letter case.
        if (strncasecmp(given.c_str(), "Data/", 5) != 0 && strncasecmp(given.c_str(), "Data\\", 5) != 0) given = "Data/" + given;
        std::vector<uint8_t> bytes;
        if (!NormaliseMediaPath(given, path)) {
            report.Failures.push_back("refused " + a.Source + " (for " + a.Member + "): it is not a path inside the Data folder");
            continue;
        }
        // The second read, from the member's own place, is tried for defaulted sources only; a
        // source named in the settings fails here at once.
        if (!staging.Read(path, bytes) && !(a.Defaulted && staging.Read(member, bytes))) {
            report.Failures.push_back("cannot read " + path + " (for " + a.Member + ")");
            continue;
        }
        // Copied before the move below empties the buffer; the copy becomes the loose settings.txt
        // beside the saver.
        if (member == "Data/cfg/settings.txt") settingsFile = bytes;
        staging.AddBytes(member, std::move(bytes));
    }
    // Comes after the fixed files, so when a used medium has the name of a fixed member, the fixed
    // one is packed.
    staging.AddMedia(source.Media);
    if (!report.Failures.empty()) return false;

    TRarWriter writer(options.Packing);
    for (const TStagedFile& f : staging.Files)
        if (!writer.AddFile(MemberName(f.Path).c_str(), f.Bytes.data(), f.Bytes.size()))
            report.Failures.push_back("cannot pack " + f.Path + " (the archive would pass its size limit)");
    if (!report.Failures.empty()) return false;
    const std::vector<uint8_t>& archive = writer.Finish();

    // From here on the disk changes. PrepareOutput may delete the previous export, so it has to
    // follow the last packing failure.
    const fs::path out = WorkFolder(options) / folder;
    if (!PrepareOutput(out, folder, report)) return false;
    const std::string saver = (out / settings.SaverFileName).string();
    std::string error;
    if (!AppendPackedPayload(program.c_str(), archive, saver.c_str(), kPackedDataId, &error)) {
        report.Failures.push_back("cannot write the saver " + saver + ": " + error);
        return false;
    }
    if (!CheckWritten(saver, writer.MemberCount(), report)) return false;
    const std::string settingsCopy = (out / "settings.txt").string();
    if (!WriteFileAtomic(settingsCopy.c_str(), settingsFile.data(), settingsFile.size())) {
        report.Failures.push_back("cannot write " + settingsCopy);
        return false;
    }
    // Filled in after the last step that can fail, so a failed export leaves Output empty and the
    // totals at zero.
    report.Output = saver;
    report.Files = writer.MemberCount();
    report.UnpackedBytes = writer.UnpackedBytes();
    report.ArchiveBytes = archive.size();
    return true;
}

// Gathers like ExportScreensaver, so an unreadable medium stops it before the first write. Later
// write failures do not stop the loop: the remaining files are still written.
bool ExportData(const TExportSource& source, const TExportOptions& options, TExportReport& report) {
    report = TExportReport();
    if (source.SceneName.empty() || !PlainFileName(source.SceneName)) {
        report.Failures.push_back("the scene has no file: load or save it first");
        return false;
    }
    std::string folder, why;
    if (!CheckOutputFolder(kDataOutFolder, options.WorkDir, folder, why)) {
        report.Failures.push_back(why);
        return false;
    }
    TStaging staging(options, report);
    // The scene keeps its own file name here instead of the fixed "Data/Scene.xml" of the archive.
    staging.AddBytes("Data/Scenes/" + source.SceneName, std::vector<uint8_t>(source.SceneText.begin(), source.SceneText.end()));
    staging.AddMedia(source.Media);
    if (!report.Failures.empty()) return false;

    const fs::path out = WorkFolder(options) / folder;
    for (const TStagedFile& f : staging.Files) {
        // The staged path begins with "Data/", so the result is a complete Data tree below the
        // output folder.
        const fs::path target = out / f.Path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec || !WriteFileAtomic(target.c_str(), f.Bytes.data(), f.Bytes.size())) {
            report.Failures.push_back("cannot write " + target.string());
            continue;
        }
        // Counts written files only, so the totals stay correct when some targets fail.
        ++report.Files;
        report.UnpackedBytes += f.Bytes.size();
    }
    report.Output = out.string();
    return report.Failures.empty();
}
