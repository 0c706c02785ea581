// The mesh manager: load once, handles, the warning of a failed load, textures through the
// device with the fallback folder, and the clip loader's paths.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MeshFixtures.h"
#include "TestFiles.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/IMeshDevice.h"
#include "mesh/MeshFiles.h"
#include "mesh/TAnimGraph.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"

namespace {

// Stands in for a graphics device and writes each texture and buffer call down as text, so a test
// can compare the exact sequence and folders. It creates nothing real.
class RecordingDevice : public IMeshDevice {
public:
    int LoadTexture(const char* file, const char* folder) override {
        // Recorded before the result is decided, so attempts that fail are in the list too.
        Calls.push_back(std::string("load ") + folder + file);
        // Only the fallback folder holds "detail.tga".
        if (std::string(file) == "detail.tga" && std::string(folder) != "Data/Textures/") return -1;
        // Numbers go to successful loads alone. In the quad, base.tga gets 0, the failed try for
        // detail.tga uses up none, and its second try gets 1.
        return NextTexture++;
    }
    void ReleaseTexture(int texture) override { Calls.push_back("release " + std::to_string(texture)); }
    void CreateBuffers(TEMDPart& part) override {
        Calls.push_back(std::string("buffers ") + part.Name);
        // Any value other than -1 would do, as -1 is what a part holds before it has been
        // uploaded.
        part.VertexBuffer = 7;
    }
    void UpdateVertices(TEMDPart&) override {}
    std::vector<std::string> Calls;
    int NextTexture = 0;
};

// Gives an empty string when the file cannot be opened, so a missing log shows up as a failed
// search in the caller.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MeshManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The slash is part of the folder, because the manager and the recorded calls join folder
        // and file name without adding one.
        Folder = Dir.Path() + "/";
        Dir.Write("quad.EMD", AsText(QuadBytes()));
        // Replaces the message box, so a failed load is collected here instead of waiting for a
        // user. The handler captures the fixture, which is why the previous one is kept and put
        // back.
        Previous = SetMessageHandler([this](const char* text, const char* caption, MessageIcon icon) {
            Messages.push_back(std::string(caption) + ": " + text);
            EXPECT_EQ(icon, MessageIcon::Warning);
        });
    }
    // Must happen before the fixture is destroyed, as the installed handler holds a pointer to it.
    void TearDown() override { SetMessageHandler(Previous); }

    TempDir Dir;
    std::string Folder;
    CMeshManager M;
    MessageHandler Previous;
    std::vector<std::string> Messages;
};

TEST_F(MeshManager, LoadsOnceByExactNameAndFolder) {
    RecordingDevice device;
    M.SetDevice(&device);
    TMeshHandle a = M.Load("quad.EMD", Folder.c_str());
    ASSERT_EQ(a.Index, 0);
    EXPECT_STREQ(a.FileName, "quad.EMD");
    EXPECT_EQ(std::string(a.Folder), Folder);
    TEMDMesh* mesh = M.Get(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Parts[0].VertexBuffer, 7);
    EXPECT_EQ(mesh->Device, &device);
    // Textures from the mesh's own folder, the missing one again from Data/Textures/.
    EXPECT_EQ(device.Calls, (std::vector<std::string>{"load " + Folder + "base.tga", "load " + Folder + "detail.tga",
                                                      "load Data/Textures/detail.tga", "buffers Body"}));
    EXPECT_EQ(mesh->Materials[0].Slots[0].Texture, 0);
    EXPECT_EQ(mesh->Materials[0].Slots[1].Texture, 1);

    // The same name and folder: the same entry, not parsed again.
    std::remove((Folder + "quad.EMD").c_str());
    EXPECT_EQ(M.Load("quad.EMD", Folder.c_str()).Index, 0);
    EXPECT_EQ(M.Count(), 1);
    EXPECT_EQ(device.Calls.size(), 4u);
    EXPECT_TRUE(Messages.empty());

    device.Calls.clear();
    M.ReloadTextures(0);
    EXPECT_EQ(device.Calls.front(), "release 0");
    // Two releases and three loads: detail.tga again needs a second try in the fallback folder.
    // The vertex buffers are not created anew.
    EXPECT_EQ(device.Calls.size(), 5u);
}

TEST_F(MeshManager, FailedLoadWarnsLogsAndRetriesInTheSameEntry) {
    TempDir logDir;
    const std::string logPath = logDir.Path("Log.txt");
    // The log goes to a folder of its own for this test and is closed before it is read back, so
    // that all of its text is in the file.
    Log().Open(logPath.c_str());
    TMeshHandle h = M.Load("Missing.EMD", Folder.c_str());
    // The handle says -1, yet the failed name keeps an entry. That is why Get(0) below names an
    // existing entry without a mesh, and why the later retry comes back with index 0.
    EXPECT_EQ(h.Index, -1);
    EXPECT_STREQ(h.FileName, "Missing.EMD");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Warning!: EMD file Missing.EMD not loaded. There why some objects will be missed.");
    // The file can be read but is three bytes long, which leads to a different reason in the log
    // than for the missing one.
    Dir.Write("bad.EMD", "emd");
    EXPECT_EQ(M.Load("bad.EMD", Folder.c_str()).Index, -1);
    EXPECT_EQ(Messages.size(), 2u);
    Log().Close();
    const std::string log = ReadAll(logPath);
    EXPECT_NE(log.find("EMD file " + Folder + "Missing.EMD not loaded: the file cannot be read"), std::string::npos);
    EXPECT_NE(log.find("bad.EMD not loaded: not an EMD file"), std::string::npos);

    // Operations on what did not load do nothing.
    EXPECT_EQ(M.Get(0), nullptr);
    // Negative and too large indexes give null as well, so a failed handle can be passed on
    // without a check.
    EXPECT_EQ(M.Get(-1), nullptr);
    EXPECT_EQ(M.Get(5), nullptr);
    M.ReloadTextures(0);
    M.AttachAnimation(-1, nullptr);

    // The file arrives: the next Load parses it into the entry it already has.
    Dir.Write("Missing.EMD", AsText(QuadBytes(0x303)));
    h = M.Load("Missing.EMD", Folder.c_str());
    EXPECT_EQ(h.Index, 0);
    ASSERT_NE(M.Get(0), nullptr);
    EXPECT_EQ(M.Get(0)->Version, 0x303);
    // The entries are Missing.EMD and bad.EMD; the retry added none.
    EXPECT_EQ(M.Count(), 2);
    // Names are cache keys: another spelling is another entry (the disk lookup ignores case).
    EXPECT_EQ(M.Load("MISSING.emd", Folder.c_str()).Index, 2);
}

TEST_F(MeshManager, DeviceArrivingLaterUploadsWhatIsLoaded) {
    // Without a device the mesh is still parsed and usable, and its buffers and textures stay at
    // -1 until one is set.
    ASSERT_EQ(M.Load("quad.EMD", Folder.c_str()).Index, 0);
    EXPECT_EQ(M.Get(0)->Parts[0].VertexBuffer, -1);
    EXPECT_EQ(M.Get(0)->Materials[0].Slots[0].Texture, -1);
    RecordingDevice device;
    M.SetDevice(&device);
    EXPECT_EQ(M.Get(0)->Parts[0].VertexBuffer, 7);
    M.SetDevice(nullptr);
    // The mesh keeps its own pointer to the device, so taking the device from the manager has to
    // clear that one too.
    EXPECT_EQ(M.Get(0)->Device, nullptr);
}

TEST(ClipPaths, StoredFoldersMeanTheWorkingDirectory) {
    // Backslashes become slashes and the leading one is dropped, so a folder stored as if at a
    // drive's root is read relative to the working directory.
    EXPECT_EQ(ClipDataPath("\\Data\\Meshes\\", "Walk.ESA", false), "Data/Meshes/Walk.ESA");
    EXPECT_EQ(ClipDataPath("Data/Meshes/", "Walk.ESA", false), "Data/Meshes/Walk.ESA");
    // With the last argument true, the leading slash goes even from a folder that looks like an
    // absolute path.
    EXPECT_EQ(ClipDataPath("/tmp/", "x.ESA", true), "tmp/x.ESA");
    TempDir dir;
    dir.Write("x.ESA", "esa");
    // Here the file does exist at the absolute path, and the path is kept whole.
    EXPECT_EQ(ClipDataPath((dir.Path() + "/").c_str(), "x.ESA", false), dir.Path() + "/x.ESA");
}

TEST(ClipLoader, LoadsFromTheFallbackFolderAndLogsFailures) {
    TempDir dir;
    dir.Write("Walk.ESA", AsText(MakeWalkClip(1, 100, 50).Write()));
    CClipLoader loader;
    TESAAnimClip clip;
    EXPECT_FALSE(loader.LoadClip(clip, "Walk.ESA", "\\Nowhere\\"));
    // The folder asked for is stored even though the load failed.
    EXPECT_STREQ(clip.Folder, "\\Nowhere\\");
    loader.FallbackFolder = dir.Path();
    EXPECT_TRUE(loader.LoadClip(clip, "Walk.ESA", "\\Nowhere\\"));
    EXPECT_EQ(clip.GetLength(), 100);
    EXPECT_STREQ(clip.FileName, "Walk.ESA");
    // Packed data is not read from the disk.
    loader.use_packed_data = true;
    // The same file that was just loaded is still in the fallback folder, so the failure shows
    // that the flag shuts out the disk.
    EXPECT_FALSE(loader.LoadClip(clip, "Walk.ESA", "\\Nowhere\\"));
}

TEST(PackedData, MeshesClipsAndGraphsComeFromTheArchive) {
    TRarWriter rar;
    const std::vector<uint8_t> emd = QuadBytes();
    const std::vector<uint8_t> esa = MakeWalkClip(2, 200, 100).Write();
    TAnimGraphFile graph;
    TAnimNodeRecord& node = graph.Nodes.emplace_back();
    CopyText(node.Name, "Walk");
    node.AnimSequence = 0;
    TAnimSequenceRecord& seq = graph.Sequences.emplace_back();
    CopyText(seq.Name, "Walk.ESA");
    // Stored with a leading backslash, while the names in the archive below have none, so the
    // lookup must bring both to one form before comparing.
    CopyText(seq.Path, "\\Data\\Meshes\\");
    const std::string eap = graph.Write();
    ASSERT_TRUE(rar.AddFile("Data\\Meshes\\quad.EMD", emd.data(), emd.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Meshes\\Walk.ESA", esa.data(), esa.size()));
    ASSERT_TRUE(rar.AddFile("Data\\Meshes\\Walk.eap", eap.data(), eap.size()));
    SetPackedDataImage(kPackedDataId, rar.Finish());

    CMeshManager meshes;
    meshes.use_packed_data = true;
    // Asked for with forward slashes, found under a name with backslashes.
    EXPECT_EQ(meshes.Load("quad.EMD", "Data/Meshes/").Index, 0);
    CClipLoader clips;
    clips.use_packed_data = true;
    TAnimGraph g;
    EXPECT_TRUE(clips.LoadGraph(g, "Walk.eap", "Data/Meshes/"));
    ASSERT_EQ(g.Clips.size(), 1u);
    EXPECT_TRUE(g.Clips[0]->IsLoaded());
    // The clip was made with two tracks, and the graph takes its bone count from them.
    EXPECT_EQ(g.BoneCount(), 2);
    // The archive image is shared by the whole program and would otherwise stay in place for the
    // tests that run after this one.
    SetPackedDataFile(kPackedDataId, nullptr);
}

}  // namespace
