/*
 * Walks the managers of a loaded scene and gathers the path of each file they recorded. Managers
 * that are null are skipped. The list may hold duplicates and paths an export must not carry;
 * TStaging::AddMedia sorts these out.
 */
#include "editor/export/UsedMedia.h"

#include <cstring>

#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "platform/Paths.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "scene/TSceneServices.h"
#include "sound/CSoundManager.h"

std::vector<std::string> CollectUsedMedia(const TSceneServices& s) {
    std::vector<std::string> files;
    if (s.Meshes)
        for (const TMeshEntry& e : s.Meshes->Entries)
            if (e.Loaded) files.push_back(JoinDataPath(e.Folder, e.FileName));
    // Textures that did not come from a file have no path to export, so being loaded is not
    // enough.
    if (s.Textures)
        for (const TTextureEntry& e : s.Textures->Entries)
            if (e.FromFile && e.Loaded) files.push_back(JoinDataPath(e.Folder, e.Name));
    if (s.Effects)
        for (const TEffectRecord& r : s.Effects->Effects) {
            if (!r.Effect) continue;
            // A record without a folder falls back to the shader folder of its kind, mesh effects
            // having their own.
            const char* folder = r.Folder[0] ? r.Folder : r.IsMeshEffect ? "Data/Shaders/EMD/" : "Data/Shaders/";
            files.push_back(JoinDataPath(folder, r.FileName));
        }
    if (s.Sound) {
        // Sounds made from memory carry these names and no file.
        auto fromFile = [](const char* name, const char* memoryName) { return strcmp(name, memoryName) != 0; };
        for (int i = 0; i < s.Sound->SampleCount(); ++i)
            if (const TSoundSample* x = s.Sound->GetSample(i); x && fromFile(x->Name, "Sample"))
                files.push_back(NormalizeDataPath(x->Name));
        for (int i = 0; i < s.Sound->StreamCount(); ++i)
            if (const TSoundStream* x = s.Sound->GetStream(i); x && fromFile(x->Name, "Stream"))
                files.push_back(NormalizeDataPath(x->Name));
    }
    if (s.Clips) {
        for (const auto& [name, folder] : s.Clips->LoadedGraphs) files.push_back(JoinDataPath(folder.c_str(), name.c_str()));
        // These are complete paths already, unlike the graphs, which are stored as a name with its
        // folder.
        for (const std::string& path : s.Clips->ClipFilesRead) files.push_back(path);
    }
    return files;
}
