#pragma once
// Loads clips, clip skeletons and animation graphs from the disk or, with use_packed_data,
// from the packed archive. Clip folders are stored the way the graph editor writes them,
// starting with a separator ("\Data\Meshes\"): they name a folder under the working directory.
#include <string>
#include <utility>
#include <vector>

class TAnimClip;
class TAnimGraph;

class CClipLoader {
public:
    bool use_packed_data = false;
    // A folder tried for clips the stored folder does not find, for tools reading a graph that
    // lies outside the data tree. Empty: none.
    std::string FallbackFolder;
    // (name, folder) of every graph loaded, once each.
    std::vector<std::pair<std::string, std::string>> LoadedGraphs;
    // The data path of every clip file read, once each (what an export must carry).
    std::vector<std::string> ClipFilesRead;

    // Reads and parses the clip; a failure is one log line and leaves the clip unloaded.
    bool LoadClip(TAnimClip& clip, const char* name, const char* folder);
    // Gives the graph the bone list of a skeletal clip.
    bool LoadSkeleton(TAnimGraph& graph, const char* name, const char* folder);
    // Loads folder + name into the graph (folder as the model node gives it, "Data/Meshes/").
    bool LoadGraph(TAnimGraph& graph, const char* name, const char* folder);

    // The file image of a clip; false when it cannot be read.
    bool ReadClipFile(const char* name, const char* folder, std::vector<uint8_t>& out);
};
