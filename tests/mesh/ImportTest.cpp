// The importer on models of several formats from Debian's assimp-testmodels (skipped when the
// package is absent), checked by structure; and the generated data files, which must be what
// the generators make today.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "MeshFixtures.h"
#include "MeshGenerators.h"
#include "MeshImport.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "mesh/CClipLoader.h"
#include "mesh/TAnimGraph.h"
#include "platform/Paths.h"

namespace {

// Root that Model() prefixes to each relative path. It is an absolute system path, so these tests
// depend on the machine and not on the source tree.
const char* kModels = "/usr/share/assimp/models";

// An empty result is the signal for "not installed": callers test for it and skip instead of
// failing on a model that cannot be there.
std::string Model(const char* relative) {
    const std::string path = std::string(kModels) + "/" + relative;
    return FileExists(path.c_str()) ? path : std::string();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// must be the test body. It expands to a declaration followed by an if, so it has to stand as its
// own statement at block level, and var stays usable for the rest of the test.
#define REQUIRE_MODEL(var, relative)                                               \
    const std::string var = Model(relative);                                       \
    if (var.empty()) GTEST_SKIP() << "assimp-testmodels not installed: " << relative

// Every vertex's influences point at real bones within the palette and sum to 1.
void ExpectSoundWeights(const TEMDMesh& mesh) {
    // Counts the vertices that passed, so that a mesh with no parts or no vertices cannot succeed
    // just because the loops had nothing to look at.
    int checked = 0;
    for (const TEMDPart& part : mesh.Parts) {
        for (const TEMDVertex& v : part.Vertices) {
            // An ASSERT in this void helper leaves the helper and not the calling test, so the
            // caller goes on with its own checks after a failure here.
            ASSERT_FALSE(v.Influences.empty());
            ASSERT_LE(v.Influences.size(), 4u);
            float sum = 0;
            for (const TEMDInfluence& in : v.Influences) {
                ASSERT_GE(in.Bone, 0);
                // The limit is the smaller of the two counts: in a mesh with more bones than the
                // palette has places, an index may name an existing bone and still lie outside the
                // palette.
                ASSERT_LT(in.Bone, std::min(mesh.BoneCount(), kMaxPaletteBones));
                sum += in.Weight;
            }
            ASSERT_NEAR(sum, 1.0f, 1e-4f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Faces are stored per group inside each part, so the mesh total is a double sum. Tests compare it
// with the face count of the source to see that splitting into parts and groups neither dropped
// nor repeated any.
int Faces(const TEMDMesh& mesh) {
    int faces = 0;
    for (const TEMDPart& p : mesh.Parts)
        for (const TEMDFaceGroup& g : p.Groups) faces += g.FaceCount();
    return faces;
}

TEST(Import, SkinnedDirectXModel) {
    REQUIRE_MODEL(path, "X/BCN_Epileptic.X");
    TImportResult r;
    std::string error;
    ASSERT_TRUE(ImportModel(path.c_str(), "Jumper", TImportOptions(), r, &error)) << error;
    // Three meshes over one skeleton: 54 bones carry weights, the palette holds them all.
    EXPECT_EQ(r.Mesh.Parts.size(), 3u);
    EXPECT_EQ(r.Mesh.BoneCount(), 54);
    EXPECT_EQ(Faces(r.Mesh), r.SourceFaces);
    int vertices = 0;
    // Compared as a total over the parts, so a vertex lost or repeated while splitting shows up
    // even when the face counts still agree.
    for (const TEMDPart& p : r.Mesh.Parts) vertices += static_cast<int>(p.Vertices.size());
    EXPECT_EQ(vertices, r.SourceVertices);
    ExpectSoundWeights(r.Mesh);
    // Just the upper bound is checked, which lets a negative parent, the mark of a root, pass.
    for (const TEMDBone& b : r.Mesh.Bones) EXPECT_LT(b.Parent, r.Mesh.BoneCount());
    ASSERT_EQ(r.Clips.size(), 1u);
    const TESAAnimClip& clip = r.Clips[0].Clip;
    EXPECT_EQ(clip.Tracks.size(), 54u);
    EXPECT_EQ(clip.KeyInterval, 40);
    EXPECT_EQ(clip.Length, 3300);  // 15840 ticks at 4800 per second
    // Keys lie 40 ms apart and must reach past the end of the clip. 3300 / 40 is 82 in whole
    // numbers, and 82 * 40 = 3280 falls short of 3300, so with the key at 0 and one more beyond
    // the end there are 84, the last at 3320.
    EXPECT_EQ(clip.Tracks[0].PositionKeys.size(), 3300u / 40 + 2);
    // The clip file is named from the base name given to ImportModel and the animation's name,
    // joined by an underscore. The graph's sequence has to carry the same name, since that is how
    // the clip is found again.
    EXPECT_EQ(r.Clips[0].FileName, "Jumper_Epileptisch.ESA");
    ASSERT_TRUE(r.HasGraph);
    EXPECT_STREQ(r.Graph.StartNode, "Epileptisch");
    EXPECT_STREQ(r.Graph.Sequences[0].Name, "Jumper_Epileptisch.ESA");

    // The figure stands up along y, as its animation shows it, and the first key of the clip
    // skins every vertex to where the mesh holds it.
    const Vec3 size = r.Mesh.BoxMax - r.Mesh.BoxMin;
    // Standing up means more than twice as tall as the wider of the other two sides, so a figure
    // left lying along z fails.
    EXPECT_GT(size.y, 2 * std::fmax(size.x, size.z));
    float worst = 0;
    for (const TEMDPart& part : r.Mesh.Parts) {
        for (const TEMDVertex& v : part.Vertices) {
            // Skinning done by hand: the inverse bind takes the position into the bone's space,
            // the bone's sample at time 0 brings it back, and the weighted results add up. When
            // the first key equals the bind pose, the sum is the vertex itself. Reversing the
            // product would break this, as vectors are multiplied from the left.
            Vec3 skinned;
            for (const TEMDInfluence& in : v.Influences)
                skinned += Vec3TransformCoord(v.Position, r.Mesh.Bones[in.Bone].InverseBind * clip.SampleBone(0, in.Bone)) * in.Weight;
            worst = std::fmax(worst, Vec3Length(skinned - v.Position));
        }
    }
    // The tolerance is a thousandth of the figure's height, so it holds whatever unit the model
    // was made in.
    EXPECT_LT(worst, 1e-3f * size.y);
}

TEST(Import, SkinnedFbxWithAnimationWritesFilesTheEngineLoads) {
    REQUIRE_MODEL(path, "FBX/huesitos.fbx");
    TImportResult r;
    std::string error;
    ASSERT_TRUE(ImportModel(path.c_str(), "Bones", TImportOptions(), r, &error)) << error;
    // Nine bones in the file, one of them weighing no vertex: it is left out.
    EXPECT_EQ(r.Mesh.BoneCount(), 8);
    EXPECT_EQ(Faces(r.Mesh), 120);
    ExpectSoundWeights(r.Mesh);
    TempDir dir;
    const std::string emd = dir.Path("Bones.EMD");
    // The call names the mesh file, while the graph and clip are expected beside it: Bones.eap is
    // loaded below from the same folder.
    ASSERT_TRUE(WriteImport(r, emd.c_str(), &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(emd.c_str(), bytes));
    TEMDMesh read;
    ASSERT_TRUE(ReadEMD(bytes.data(), bytes.size(), "", read, &error)) << error;
    EXPECT_EQ(read.BoneCount(), 8);
    // The graph and its clip load through the clip loader from the written folder.
    CClipLoader loader;
    // A clip that is not in the folder stored with its sequence is looked for here, so the check
    // does not hang on which path the graph carries.
    loader.FallbackFolder = dir.Path();
    TAnimGraph graph;
    // Path() has no trailing separator, so one is added to make it a folder prefix.
    ASSERT_TRUE(loader.LoadGraph(graph, "Bones.eap", (dir.Path() + "/").c_str()));
    ASSERT_EQ(graph.Clips.size(), 1u);
    EXPECT_TRUE(graph.Clips[0]->IsLoaded());
    // Must equal the bone count of the mesh read back above, because a clip track drives the
    // palette bone of the same index.
    EXPECT_EQ(graph.BoneCount(), 8);
}

TEST(Import, StaticFormatsKeepTheirGeometry) {
    struct Case {
        const char* path;
        int faces;
        int textures;
    };
    // The expected numbers are triangles: both boxes have 6 sides of 2 triangles, which makes 12.
    // The OBJ box names no texture, while the glTF one has the same shape with one.
    for (Case c : {Case{"Collada/duck.dae", 4212, 1}, Case{"OBJ/box.obj", 12, 0},
                   Case{"glTF2/BoxTextured-glTF/BoxTextured.gltf", 12, 1}}) {
        SCOPED_TRACE(c.path);
        const std::string path = Model(c.path);
        // Skipping returns from the whole test, so one absent model also ends the cases after it,
        // not just its own turn of the loop.
        if (path.empty()) GTEST_SKIP() << "assimp-testmodels not installed";
        TImportResult r;
        std::string error;
        ASSERT_TRUE(ImportModel(path.c_str(), "Static", TImportOptions(), r, &error)) << error;
        EXPECT_EQ(Faces(r.Mesh), c.faces);
        // Without bones there is nothing to animate, so the clips and the graph must be absent as
        // well.
        EXPECT_EQ(r.Mesh.BoneCount(), 0);
        EXPECT_TRUE(r.Clips.empty());
        EXPECT_FALSE(r.HasGraph);
        int named = 0;
        // A first character of zero means an empty name, so this counts the materials that really
        // name a file in their first slot.
        for (const TEMDMaterial& m : r.Mesh.Materials) named += m.Slots[0].File[0] ? 1 : 0;
        EXPECT_EQ(named, c.textures);
        // The squared length is enough to tell a unit normal, and a normal left at zero would give
        // 0 and fail.
        for (const TEMDPart& p : r.Mesh.Parts)
            for (const TEMDRenderVertex& v : p.RenderVertices) ASSERT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-3f);
    }
}

// A box one wide, one deep and three tall along z, in OBJ with two materials: one names its
// texture by another machine's path, the other by a placeholder.
std::string WriteZUpBox(const TempDir& dir) {
    dir.Write("box.mtl", "newmtl Skin\nmap_Kd D:\\skins\\Crate.png\nnewmtl Dummy\nmap_Kd $texture_dummy.bmp\n");
    // The images hold plain text: the import has to find and carry these files, and their pixels
    // are not needed for it.
    dir.Write("crate.png", "crate pixels");
    dir.Write("box.jpg", "box pixels");
    // Four of the six sides have faces, two under each material, but they use all eight corners,
    // so the bounds are still 1 by 1 by 3.
    return dir.Write("box.obj",
                     "mtllib box.mtl\n"
                     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 3\nv 1 0 3\nv 1 1 3\nv 0 1 3\n"
                     "usemtl Skin\nf 1 2 3\nf 1 3 4\nf 5 6 7\nf 5 7 8\n"
                     "usemtl Dummy\nf 1 2 6\nf 1 6 5\nf 3 4 8\nf 3 8 7\n");
}

TEST(Import, UpAxisAndTexturesNamedByPlaceholdersOrForeignPaths) {
    TempDir dir;
    const std::string model = WriteZUpBox(dir);
    TImportResult asIs, turned;
    std::string error;
    ASSERT_TRUE(ImportModel(model.c_str(), "box", TImportOptions(), asIs, &error)) << error;
    // With default options the axes stay as they are in the file, so the box keeps its length of 3
    // along z and is 1 high.
    EXPECT_NEAR(asIs.Mesh.BoxMax.y - asIs.Mesh.BoxMin.y, 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(asIs.Mesh.BoxMax.z - asIs.Mesh.BoxMin.z), 3.0f, 1e-4f);
    TImportOptions up;
    up.UpAxis = 'z';
    ASSERT_TRUE(ImportModel(model.c_str(), "box", up, turned, &error)) << error;
    EXPECT_NEAR(turned.Mesh.BoxMax.y - turned.Mesh.BoxMin.y, 3.0f, 1e-4f);  // stands up
    // Turning z to y also brings the old depth of 1 onto z; a stretch of y alone would have left 3
    // here.
    EXPECT_NEAR(turned.Mesh.BoxMax.z - turned.Mesh.BoxMin.z, 1.0f, 1e-4f);

    std::set<std::string> names;
    for (const auto& t : turned.Textures) names.insert(t.first);
    // Sets make the comparison independent of the order of the textures. The names are those of
    // the files on disk, so the capital letter of the material file is gone.
    EXPECT_EQ(names, (std::set<std::string>{"crate.png", "box.jpg"}));
    std::set<std::string> slots;
    // A material without textures is passed over, so that it does not add an empty name. The slots
    // have to use the same names as the texture list, or the written mesh would point at files
    // that are not delivered.
    for (const TEMDMaterial& m : turned.Mesh.Materials)
        if (m.TextureCount > 0) slots.insert(m.Slots[0].File);
    EXPECT_EQ(slots, (std::set<std::string>{"crate.png", "box.jpg"}));
    int notes = 0;
    for (const std::string& n : turned.Notes) notes += n.find("taken as") != std::string::npos;
    // One note for each replaced name: the foreign path and the placeholder.
    EXPECT_EQ(notes, 2);
}

TEST(MeshTool, BadInvocationsSayWhatWasWrong) {
    TempDir dir;
    const std::string model = WriteZUpBox(dir);
    const std::string out = dir.Path("out.EMD");
    // Each row holds the arguments, the exit status and a piece of text that stderr must contain.
    // Status 2 stands for a command line that is wrong in itself, status 1 for a correct one whose
    // input file cannot be read.
    const TBadInvocation cases[] = {
        {{}, 2, "usage: tavik-mesh"},
        {{"frob"}, 2, "unknown command \"frob\""},
        {{"import", model}, 2, "usage: tavik-mesh"},
        {{"import", "--up-axis", "x", model, out}, 2, "--up-axis takes y or z, not 'x'"},
        {{"import", "--up-axis"}, 2, "--up-axis needs a value"},
        {{"import", "--key-interval", "0", model, out}, 2, "not '0'"},
        {{"import", "--scale", "2", model, out}, 2, "unknown option '--scale'"},
        {{"import", dir.Path("none.obj"), out}, 1, "none.obj"},
        {{"info", dir.Path("none.EMD")}, 1, "none.EMD"},
    };
    for (const TBadInvocation& c : cases) {
        // The program itself is the first argument of the run; the rows list just what follows it.
        std::vector<std::string> args{TAVIK_MESH_TOOL};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TToolRun run = RunTool(args);
        // The first row has no arguments, so taking its first and last element without this check
        // would be out of range.
        const std::string shown = c.Args.empty() ? "(none)" : c.Args[0] + " " + c.Args.back();
        EXPECT_EQ(run.Status, c.Status) << shown;
        EXPECT_NE(run.Err.find(c.Word), std::string::npos) << shown << ":\n" << run.Err;
    }
    // Checked before the successful import below, which writes this same path. None of the refused
    // calls may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(out));

    // Notes go to stderr, results to stdout; info tells the size a model node draws.
    TToolRun import = RunTool({TAVIK_MESH_TOOL, "import", "--up-axis", "z", model, out});
    ASSERT_EQ(import.Status, 0) << import.Err;
    EXPECT_NE(import.Err.find("tavik-mesh: note: texture $texture_dummy.bmp taken as box.jpg"), std::string::npos)
        << import.Err;
    EXPECT_EQ(import.Out.find("note"), std::string::npos) << import.Out;
    TToolRun info = RunTool({TAVIK_MESH_TOOL, "info", out});
    // Turned upright, the box is 1 x 3 x 1. At node size 1 the longest side becomes 1, so each
    // length is divided by 3: 0.333333 x 1 x 0.333333.
    EXPECT_NE(info.Out.find("drawn at node size 1: 0.333333 x 1 x 0.333333"), std::string::npos) << info.Out;
}

TEST(Import, UnreadableModelsAreRefused) {
    TempDir dir;
    // The extension is that of a known format and the file can be opened, so the refusal has to
    // come from its contents. The second call below covers a file that does not exist.
    const std::string junk = dir.Write("junk.obj", "this is not a model\n");
    TImportResult r;
    std::string error;
    EXPECT_FALSE(ImportModel(junk.c_str(), "Junk", TImportOptions(), r, &error));
    EXPECT_FALSE(error.empty());
    // The error text is not looked at again, because the string may still hold the message of the
    // first call.
    EXPECT_FALSE(ImportModel(dir.Path("missing.fbx").c_str(), "Junk", TImportOptions(), r, &error));
}

// The committed data files are the generators' output, byte for byte.
TEST(Generated, DataFilesMatchTheirGenerators) {
    struct Set {
        const char* folder;
        TGeneratedFiles files;
    };
    const Set sets[] = {{"Data/Editor/Meshes/", GenerateEditorMeshes()}, {"Data/Meshes/", GenerateSampleModel()}};
    for (const Set& set : sets) {
        for (const auto& [name, bytes] : set.files) {
            SCOPED_TRACE(name);
            std::vector<uint8_t> disk;
            // The source folder macro must be a string literal, since it is joined with the slash
            // while compiling. With a full path the result does not depend on the folder the tests
            // run from.
            ASSERT_TRUE(ReadFileBytes((std::string(TAVIK_SOURCE_DIR "/") + set.folder + name).c_str(), disk))
                << "run: tavik-mesh gen-editor-meshes Data/Editor/Meshes && tavik-mesh gen-sample Data/Meshes";
            EXPECT_TRUE(disk == bytes) << "regenerate the data files";
        }
    }
}

TEST(Generated, EditorMeshesAndSampleLoad) {
    for (const auto& [name, bytes] : GenerateEditorMeshes()) {
        SCOPED_TRACE(name);
        TEMDMesh mesh;
        std::string error;
        ASSERT_TRUE(ReadEMD(bytes.data(), bytes.size(), "", mesh, &error)) << error;
        EXPECT_GT(Faces(mesh), 20);
        const Vec3 size = mesh.BoxMax - mesh.BoxMin;
        // The longest side is measured, whichever axis it lies on, so flat or thin shapes pass as
        // long as they are about one unit long.
        EXPECT_GT(std::fmax(size.x, std::fmax(size.y, size.z)), 0.9f);
    }
    const TGeneratedFiles sample = GenerateSampleModel();
    TEMDMesh walker;
    // Relies on the walker's mesh being the first of the generated files; a change of order in the
    // generator has to be followed here.
    ASSERT_TRUE(ReadEMD(sample[0].second.data(), sample[0].second.size(), "", walker, nullptr));
    EXPECT_EQ(walker.BoneCount(), 11);
    EXPECT_EQ(walker.FindLocator("Hand"), 0);
    ExpectSoundWeights(walker);
}

// The sample graph over its own files: walking sends step commands, a wave the light's.
TEST(Generated, SampleGraphSendsItsCommands) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteGeneratedFiles(GenerateSampleModel(), dir.Path(), &error)) << error;
    CClipLoader loader;
    loader.FallbackFolder = dir.Path();
    TAnimGraph graph;
    ASSERT_TRUE(loader.LoadGraph(graph, "Walker.eap", (dir.Path() + "/").c_str()));
    ASSERT_EQ(graph.Clips.size(), 2u);
    std::vector<std::string> sent;
    // A command arrives as an array of texts. The first two, the addressee and the action, are
    // kept and joined by a space, while later values such as the light's power are left out of the
    // comparison.
    graph.SetSink([&](const TCommandParam* p) { sent.push_back(std::string(p[0]) + " " + p[1]); }, "command");
    graph.Time = 0;
    // 50 steps of 0.02 make 1.0 in all, taken in small pieces as frames would. The list below is
    // exact, so a longer run could add further step commands and fail.
    for (int i = 0; i < 50; ++i) graph.Update(0.02f);
    EXPECT_EQ(sent, (std::vector<std::string>{"WalkerStep appear", "WalkerStep vanish"}));
    ASSERT_TRUE(graph.Link("wave"));
    // Cleared after the link and before the next update, so the list holds just what the wave
    // sends while it plays for 80 * 0.02 = 1.6.
    sent.clear();
    for (int i = 0; i < 80; ++i) graph.Update(0.02f);
    EXPECT_EQ(sent, (std::vector<std::string>{"WalkerLight setPower", "WalkerLight setPower"}));

    // Bound to its mesh, the walk moves the feet and keeps the palette finite.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(dir.Path("Walker.EMD").c_str(), bytes));
    TEMDMesh mesh;
    ASSERT_TRUE(ReadEMD(bytes.data(), bytes.size(), "", mesh, nullptr));
    // Takes the graph from the wave back to its start, so that the pose checked below comes from
    // the walk.
    graph.Reset();
    // The mesh is handed a pointer to the graph. It is declared after the graph and so is
    // destroyed first, which keeps the pointer valid for the mesh's whole life.
    mesh.AttachAnimation(&graph);
    graph.Time = 250;
    // The palette is worked out from the graph's current time, so this has to follow the line that
    // sets it.
    mesh.UpdateSkin(nullptr);
    for (const Matrix& m : mesh.Palette)
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(m.Data()[i]));
    // _42 and _43 are the y and z shift of the matrix. A bone in its bind pose has an identity
    // palette matrix with both at 0, so a sum above 0.01 shows that bone 7 has left it.
    EXPECT_GT(std::fabs(mesh.Palette[7]._42) + std::fabs(mesh.Palette[7]._43), 0.01f);
}

}  // namespace
