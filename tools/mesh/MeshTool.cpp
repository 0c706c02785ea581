// tavik-mesh: shows what EMD meshes, ESA and EFA clips and EAP graphs hold, imports models of
// other formats into them, and writes the meshes this project generates.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MeshGenerators.h"
#include "MeshImport.h"
#include "mesh/CClipLoader.h"
#include "mesh/EMDFile.h"
#include "mesh/TAnimGraph.h"
#include "mesh/TEFAAnimClip.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Paths.h"

namespace {

// One row of the command table. main compares name with argv[1] and hands run the arguments after
// it; what run returns becomes the exit code: 0 for success, 1 when the work failed, 2 when the
// command line was wrong.
struct TCommand {
    const char* name;
    // Printed straight after "tavik-mesh ", so the text starts with the command's own name.
    const char* usage;
    // Shown only by "COMMAND --help". main adds the closing newline, so the text ends without one.
    const char* help;
    int (*run)(const std::vector<std::string>& args);
};

// Declared ahead because kCommands takes their addresses, while their definitions further down
// call Usage, which itself walks kCommands.
int Info(const std::vector<std::string>& args);
int Import(const std::vector<std::string>& args);
int GenEditor(const std::vector<std::string>& args);
int GenSample(const std::vector<std::string>& args);

// A new command needs a row here and nothing in main. The order of the rows is the order in which
// Usage lists them.
const TCommand kCommands[] = {
    {"info", "info FILE...",
     "Shows what a file holds, told by its first bytes: an EMD mesh (version, materials with\n"
     "their textures, bones, locators, parts with vertices, faces and corners, bounds), an ESA\n"
     "or EFA clip (length, key interval, tracks or parts), or an EAP graph (start node, nodes\n"
     "with their links and events, clips with their lengths; clips are looked for under the\n"
     "working directory, then beside the graph). Exits with 1 when a file does not load.",
     Info},
    {"import", "import [--key-interval MS] [--clip-folder FOLDER] [--up-axis y|z] MODEL OUT.EMD",
     "Converts MODEL (glTF, OBJ, FBX, Collada, DirectX and the other formats assimp reads) into\n"
     "OUT.EMD with its materials, skeleton, skin weights (at most four per vertex, summing to 1)\n"
     "and locators (named empty nodes), and beside it one OUT_<animation>.ESA per animation\n"
     "(keys every MS milliseconds, 40 by default), an OUT.eap graph that plays them (every\n"
     "clip reaches the others by \"Link\" with its node name) and the textures it found.\n"
     "FOLDER is the clips' folder as the graph stores it, \"\\Data\\Meshes\\\" by default.\n"
     "--up-axis z turns a model made with z up so it stands (y is the engine's up); without it\n"
     "the axis the format declares is followed. A texture the model names by a placeholder or\n"
     "by another machine's path is taken from an image of that name, or of the model's name,\n"
     "beside the model. Notes on what was changed or left out go to standard error.\n"
     "A model node draws the mesh centred on its box and scaled so the box is as tall as the\n"
     "node's size; \"tavik-mesh info OUT.EMD\" prints the box and the size drawn.\n"
     "A model needing more than 55 skinning bones is refused.",
     Import},
    {"gen-editor-meshes", "gen-editor-meshes OUTDIR",
     "Writes the editor's marker meshes Sphere.EMD, camera.EMD, speaker.EMD, arrow.EMD,\n"
     "fonar.EMD and Lamp.EMD into OUTDIR (Data/Editor/Meshes in the tree).",
     GenEditor},
    {"gen-sample", "gen-sample OUTDIR",
     "Writes the sample figure Walker.EMD with its clips Walker_Walk.ESA and Walker_Wave.ESA and\n"
     "its graph Walker.eap into OUTDIR (Data/Meshes in the tree). Its events send \"appear\" and\n"
     "\"vanish\" to the node WalkerStep and \"setPower\" to WalkerLight.",
     GenSample},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong, so that a mistake does not mix usage text into piped output.
void Usage(FILE* out) {
    fprintf(out, "usage: tavik-mesh COMMAND ARGS...\n\n");
    for (const TCommand& c : kCommands) fprintf(out, "  tavik-mesh %s\n", c.usage);
    fprintf(out, "\n  tavik-mesh COMMAND --help   tells more about a command\n");
}

void PrintMesh(const TEMDMesh& m) {
    printf("EMD version 0x%X\n", m.Version);
    printf("materials %d\n", m.MaterialCount());
    for (int i = 0; i < m.MaterialCount(); ++i) {
        const TEMDMaterial& mat = m.Materials[i];
        // The wrap flags are told apart only as set or not: a clear flag prints as "mirror",
        // separately for U and V.
        printf("  %d: wrap %s/%s, textures %d", i, mat.WrapU ? "wrap" : "mirror", mat.WrapV ? "wrap" : "mirror",
               mat.TextureCount);
        // Only the first TextureCount slots are printed; the line is finished by the newline after
        // the loop.
        for (int s = 0; s < mat.TextureCount; ++s) printf(" \"%s\"", mat.Slots[s].File);
        printf("\n");
    }
    printf("bones %d\n", m.BoneCount());
    for (int i = 0; i < m.BoneCount(); ++i) {
        const TEMDBone& b = m.Bones[i];
        // _41, _42 and _43 are the translation row of the matrix, so this shows where the bone
        // sits and leaves its rotation out.
        printf("  %d: \"%s\" parent %d at (%g, %g, %g)\n", i, b.Name, b.Parent, b.Bind._41, b.Bind._42, b.Bind._43);
    }
    printf("locators %d\n", m.LocatorCount());
    for (const TEMDLocator& l : m.Locators)
        printf("  \"%s\" bone %d at (%g, %g, %g)\n", l.Name, l.Bone, l.Local._41, l.Local._42, l.Local._43);
    printf("parts %zu\n", m.Parts.size());
    for (const TEMDPart& p : m.Parts) {
        int faces = 0;
        // A part keeps its faces split into groups, so its face count is the sum over them.
        for (const TEMDFaceGroup& g : p.Groups) faces += g.FaceCount();
        printf("  \"%s\": vertices %zu, groups %zu, faces %d, corners %d%s\n", p.Name, p.Vertices.size(), p.Groups.size(),
               faces, p.CornerCount, p.NeedsWideIndices() ? " (32-bit indices)" : "");
    }
    printf("box (%g, %g, %g) .. (%g, %g, %g)\n", m.BoxMin.x, m.BoxMin.y, m.BoxMin.z, m.BoxMax.x, m.BoxMax.y, m.BoxMax.z);
    // A model node centres the mesh on its box and scales it evenly so the box is as tall as
    // the node's size (its x scale); a flat box is scaled by a fiftieth of that size.
    TEMDMesh drawn;
    // A scratch mesh that holds nothing but the box: SetHeight changes the mesh it is called on,
    // and m is const. The box has to be copied before the call, since the drawn size is worked out
    // from it.
    drawn.BoxMin = m.BoxMin;
    drawn.BoxMax = m.BoxMax;
    drawn.SetHeight(1);
    // HalfBox holds half extents, hence the doubling. By the rule above, a box of 4 x 2 x 1 at
    // node size 1 is scaled by 0.5 and drawn as 2 x 1 x 0.5.
    printf("drawn at node size 1: %g x %g x %g (centred on the box, scaled by %g)\n",
           static_cast<double>(drawn.HalfBox.maxX * 2), static_cast<double>(drawn.HalfBox.maxY * 2),
           static_cast<double>(drawn.HalfBox.maxZ * 2), static_cast<double>(drawn.Scale.y));
}

void PrintESA(const TESAAnimClip& c) {
    printf("ESA length %d ms, key interval %d ms, tracks %zu\n", c.Length, c.KeyInterval, c.Tracks.size());
    for (size_t i = 0; i < c.Tracks.size(); ++i) {
        // The key count shown for a track is that of its position keys; other keys are not counted
        // here.
        const TESATrack& t = c.Tracks[i];
        printf("  %zu: \"%s\" parent %d, keys %zu\n", i, t.Name, t.Parent, t.PositionKeys.size());
    }
}

void PrintEFA(const TEFAAnimClip& c) {
    printf("EFA length %d ms, key interval %d ms, parts %zu\n", c.Length, c.KeyInterval, c.Parts.size());
    for (const TEFAPart& p : c.Parts) {
        // Keys are stored per vertex, so the first vertex stands for the whole part. A part
        // without vertices has none to ask and shows 0.
        const size_t keys = p.Vertices.empty() ? 0 : p.Vertices[0].Keys.size();
        printf("  \"%s\": vertices %zu, keys %zu\n", p.Name, p.Vertices.size(), keys);
    }
}

// Loads the graph together with its clips and prints both. On failure it writes the reason to
// stderr itself and returns false, so the caller must not report it again.
bool PrintGraph(const std::string& path, const std::vector<uint8_t>& bytes) {
    CClipLoader loader;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, which is replaced by the current folder:
    // "Walker.eap" gives ".", "Data/Meshes/Walker.eap" gives "Data/Meshes". It must be set before
    // LoadText, which is handed the loader.
    loader.FallbackFolder = (folder.empty() ? std::filesystem::path(".") : folder).string();
    TAnimGraph graph;
    std::string error;
    if (!graph.LoadText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), loader, &error)) {
        fprintf(stderr, "tavik-mesh: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // StartNode may be null, in which case the name is printed as an empty string.
    printf("EAP start node \"%s\", nodes %zu, clips %zu, bones %d\n", graph.StartNode ? graph.StartNode->Name : "",
           graph.Nodes.size(), graph.Clips.size(), graph.BoneCount());
    for (const TAnimGraphNode& n : graph.Nodes) {
        printf("  \"%s\"%s%s clip %d, default link %d\n", n.Name, n.LogicNode ? " logic" : "", n.Looped ? " looped" : " once",
               n.AnimSequence, n.DefLink);
        // The random choice is mentioned only for logic nodes; on other nodes the flag is passed
        // over in silence.
        if (n.LogicNode && n.RNDLinkMove) printf("    picks a link at random\n");
        for (const TAnimGraphLink& l : n.Links)
            printf("    link \"%s\" -> \"%s\" blend %.3f s\n", l.Command, l.Target, static_cast<double>(l.BlendTime));
        for (const TAnimGraphEvent& e : n.Events)
            printf("    event at %.3f s: %s \"%s\" \"%s\" \"%s\" \"%s\"\n", static_cast<double>(e.Time), e.Command, e.P[0],
                   e.P[1], e.P[2], e.P[3]);
    }
    for (size_t i = 0; i < graph.Clips.size(); ++i) {
        const TAnimClip& c = *graph.Clips[i];
        // A clip that is not loaded is still listed, without a length, and does not by itself make
        // the function return false, so the exit code stays unaffected.
        if (c.IsLoaded())
            printf("  clip %zu: %s%s, length %d ms\n", i, c.Folder, c.FileName, c.GetLength());
        else
            printf("  clip %zu: %s%s, not loaded\n", i, c.Folder, c.FileName);
    }
    return true;
}

// Handles each file by itself: a failure sets the status to 1 and the loop goes on, so one bad
// file does not hide the others. The result is 0 only when all of them were shown.
int Info(const std::vector<std::string>& args) {
    if (args.empty()) {
        Usage(stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& path : args) {
        std::vector<uint8_t> bytes;
        // The kind of file is not known until its bytes are read, so the one size limit applies to
        // clips and graphs too.
        if (!ReadFileBytes(path.c_str(), bytes, kMaxEMDFileBytes)) {
            fprintf(stderr, "tavik-mesh: %s: cannot be read: %s\n", path.c_str(),
                    FileExists(path.c_str()) ? "not a file, unreadable or too large" : "no such file");
            status = 1;
            continue;
        }
        if (args.size() > 1) printf("%s:\n", path.c_str());
        std::string error;
        const char* head = reinterpret_cast<const char*>(bytes.data());
        // The binary formats are recognised by three letters followed by a zero byte. The size
        // test comes first, so that neither bytes[3] nor the memcmp calls below read past the end
        // of a short file.
        const bool binary = bytes.size() >= 4 && bytes[3] == 0;
        if (binary && memcmp(head, "emd", 3) == 0) {
            TEMDMesh mesh;
            if (ReadEMD(bytes.data(), bytes.size(), "", mesh, &error)) {
                PrintMesh(mesh);
                // Success skips the shared error message below the chain; a failed parse falls
                // through to it with error filled in.
                continue;
            }
        } else if (binary && memcmp(head, "esa", 3) == 0) {
            TESAAnimClip clip;
            if (clip.Parse(bytes.data(), bytes.size(), &error)) {
                PrintESA(clip);
                continue;
            }
        } else if (binary && memcmp(head, "efa", 3) == 0) {
            TEFAAnimClip clip;
            if (clip.Parse(bytes.data(), bytes.size(), &error)) {
                PrintEFA(clip);
                continue;
            }
        } else {
            // Whatever has no binary signature is tried as graph text. PrintGraph has already told
            // the reason on failure, and the local error is not filled on this path, so the shared
            // message is skipped.
            if (PrintGraph(path, bytes)) continue;
            status = 1;
            continue;
        }
        fprintf(stderr, "tavik-mesh: %s: %s\n", path.c_str(), error.c_str());
        status = 1;
    }
    return status;
}

// Options and file names may come in any order; the first file name is the model, the second the
// EMD to write. Nothing is read or written until the whole command line has been accepted.
int Import(const std::vector<std::string>& args) {
    TImportOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--key-interval" || a == "--clip-folder" || a == "--up-axis") {
            if (i + 1 >= args.size()) {
                fprintf(stderr, "tavik-mesh: %s needs a value\n", a.c_str());
                Usage(stderr);
                return 2;
            }
            // Advancing i consumes the value, so the loop does not take it for a file name
            // afterwards. It is taken even when it starts with a dash.
            const std::string& v = args[++i];
            if (a == "--key-interval") {
                // atoi gives 0 for text that does not start with a number, so "abc" is refused by
                // the same test as "0" and "-5".
                options.KeyInterval = atoi(v.c_str());
                if (options.KeyInterval <= 0) {
                    fprintf(stderr, "tavik-mesh: the key interval must be a positive number of milliseconds, not '%s'\n",
                            v.c_str());
                    return 2;
                }
            } else if (a == "--up-axis") {
                if (v != "y" && v != "z") {
                    fprintf(stderr, "tavik-mesh: --up-axis takes y or z, not '%s'\n", v.c_str());
                    return 2;
                }
                // The value is known to be exactly "y" or "z" here, so its first character is all
                // of it. Without the option UpAxis keeps its default of 0.
                options.UpAxis = v[0];
            } else {
                options.ClipFolder = v;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here: the length test above lets it through as a file name.
            fprintf(stderr, "tavik-mesh: unknown option '%s'\n", a.c_str());
            Usage(stderr);
            return 2;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        Usage(stderr);
        return 2;
    }
    // The output's name without folder and extension names the files beside it: "out/Walker.EMD"
    // gives "Walker", and so a graph called "Walker.eap".
    const std::string base = std::filesystem::path(files[1]).stem().string();
    TImportResult result;
    std::string error;
    // The || keeps the order: WriteImport runs only after ImportModel has succeeded, so a model
    // that cannot be converted writes nothing. Both put their reason into the same string.
    if (!ImportModel(files[0].c_str(), base.c_str(), options, result, &error) ||
        !WriteImport(result, files[1].c_str(), &error)) {
        fprintf(stderr, "tavik-mesh: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    int faces = 0, corners = 0;
    for (const TEMDPart& p : result.Mesh.Parts) {
        corners += p.CornerCount;
        for (const TEMDFaceGroup& g : p.Groups) faces += g.FaceCount();
    }
    printf("%s: parts %zu, corners %d, faces %d, materials %d, bones %d, locators %d\n", files[1].c_str(),
           result.Mesh.Parts.size(), corners, faces, result.Mesh.MaterialCount(), result.Mesh.BoneCount(),
           result.Mesh.LocatorCount());
    // The first track stands for all bones in the key count. A clip without tracks shows 0,
    // written as size_t to match %zu.
    for (const TImportedClip& c : result.Clips)
        printf("clip %s: %d ms, %zu keys per bone\n", c.FileName.c_str(), c.Clip.Length,
               c.Clip.Tracks.empty() ? size_t(0) : c.Clip.Tracks[0].PositionKeys.size());
    if (result.HasGraph) printf("graph %s: %zu nodes\n", result.GraphFileName.c_str(), result.Graph.Nodes.size());
    for (const auto& t : result.Textures) printf("texture %s\n", t.first.c_str());
    // Notes go to stderr, apart from the summary on stdout, and leave the exit code at 0.
    for (const std::string& note : result.Notes) fprintf(stderr, "tavik-mesh: note: %s\n", note.c_str());
    return 0;
}

// The shared body of both generator commands. The file set is built by the caller as an argument,
// so it already exists when the argument count is checked. Exactly one argument is accepted, the
// output folder.
int Generate(const std::vector<std::string>& args, const TGeneratedFiles& files) {
    if (args.size() != 1) {
        Usage(stderr);
        return 2;
    }
    std::string error;
    if (!WriteGeneratedFiles(files, args[0], &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Reached only after WriteGeneratedFiles has reported success; each entry is a file name with
    // its contents.
    for (const auto& f : files) printf("%s/%s (%zu bytes)\n", args[0].c_str(), f.first.c_str(), f.second.size());
    return 0;
}

int GenEditor(const std::vector<std::string>& args) { return Generate(args, GenerateEditorMeshes()); }
int GenSample(const std::vector<std::string>& args) { return Generate(args, GenerateSampleModel()); }

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is not looked at when no command was given. That case
    // counts as misuse, with stderr and exit code 2, while asking for help gives stdout and 0.
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help")) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const TCommand& c : kCommands) {
        if (strcmp(argv[1], c.name) != 0) continue;
        // argc is at least 2 here, so the range is valid; it is empty when the command stands
        // alone, and each command checks for that itself.
        std::vector<std::string> args(argv + 2, argv + argc);
        for (const std::string& a : args) {
            // Help is looked for in all arguments before the command runs, so "import a.obj b.EMD
            // --help" prints the help and converts nothing.
            if (a == "--help" || a == "-h") {
                printf("usage: tavik-mesh %s\n\n%s\n", c.usage, c.help);
                return 0;
            }
        }
        return c.run(args);
    }
    // Reached only when no row matched; strcmp compares exactly, so "Info" is not "info".
    fprintf(stderr, "tavik-mesh: unknown command \"%s\"\n\n", argv[1]);
    Usage(stderr);
    return 2;
}
