// tavik-fuzz-seeds: writes the seed files of the fuzz targets whose formats have writers of our
// own (archives, payload trailers, pictures, sounds, the saver's settings files, video.ini,
// clips, terrain scenes, brush tables, skins, export settings), each a few hundred bytes, so the
// fuzzers start from well-formed input and stay fast.
// scripts/make-fuzz-corpus.sh runs it and adds small files of the data tree.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TypeTable.h"
#include "image/Dds.h"
#include "image/ImageFile.h"
#include "mesh/TEFAAnimClip.h"
#include "mesh/TESAAnimClip.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraBrushes.h"
#include "gui/GUI_Skin.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Paths.h"
#include "render/CVideoModes.h"
#include "saver/SaverSettings.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// Builds small, mostly well-formed inputs in memory and writes them under one folder per fuzz
// target. Most seed functions hand their bytes to Put, which turns target and name into a path
// below Root; the sounds and the video settings are saved by path through their own writers, so
// those functions make their folder first. The seed functions share just Root and Failed and can
// run in any order, but main has to set Root before the first of them.
std::string Root;
// Set on a failure and not cleared again: the remaining seeds are still written, and main turns it
// into exit status 1.
bool Failed = false;

// The folder is made on demand, and one that exists already is no error. The error code keeps
// create_directories from throwing; its value is not looked at, because a missing folder shows up
// as a failed write just below.
void Put(const std::string& target, const std::string& name, const void* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(Root + "/" + target, ec);
    std::string path = Root + "/" + target + "/" + name;
    if (!WriteFileAtomic(path.c_str(), data, size)) {
        fprintf(stderr, "tavik-fuzz-seeds: cannot write %s\n", path.c_str());
        Failed = true;
    }
}

void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    Put(target, name, bytes.data(), bytes.size());
}

// Writes text.size() bytes, so no terminating zero ends up in the file.
void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, text.data(), text.size());
}

// The result is used twice by Packed: as an archive of its own and as the payload behind a
// program.
std::vector<uint8_t> Archive() {
    TRarWriter w;
    const char settings[] = "[settings]\r\nShowFPS=true\r\n";
    const char frames[] = "a.jpg 0.5\r\nb.jpg 0.25\r\n";
    w.AddDirectory("Data");
    // sizeof counts the terminating zero of the literal, hence the - 1: the settings text is 26
    // characters in an array of 27. This name uses backslashes and the next one forward slashes,
    // so one archive holds both kinds of separator.
    w.AddFile("Data\\cfg\\settings.txt", settings, sizeof settings - 1);
    w.AddFile("Data/Textures/anim.ifl", frames, sizeof frames - 1);
    return w.Finish();
}

void Packed() {
    std::vector<uint8_t> a = Archive();
    Put("fuzz_packed", "stored.rar", a);
    TRarWriter empty;
    Put("fuzz_packed", "empty.rar", empty.Finish());

    // A program with the archive appended, and one carrying a second payload behind it.
    std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    // The layout is program, archive, trailer, in this order. The trailer describes what lies
    // before it, so its numbers must follow any change of the parts.
    std::vector<uint8_t> one = program;
    one.insert(one.end(), a.begin(), a.end());
    // The archive starts where the program ends, at byte 8, and runs for a.size() bytes.
    std::vector<uint8_t> t = MakePayloadTrailer(program.size(), static_cast<uint32_t>(a.size()), kPackedDataId);
    one.insert(one.end(), t.begin(), t.end());
    Put("fuzz_payload", "program.bin", one);
    std::vector<uint8_t> two = one;
    const uint8_t extra[] = {1, 2, 3, 4};
    two.insert(two.end(), extra, extra + sizeof extra);
    // The second payload starts behind the whole first file, trailer included, so its offset is
    // one.size() and not the length of the program. Its trailer is now the last thing in the file,
    // and the archive's trailer lies in the middle.
    t = MakePayloadTrailer(one.size(), sizeof extra, 471);
    two.insert(two.end(), t.begin(), t.end());
    Put("fuzz_payload", "two-payloads.bin", two);
    Put("fuzz_payload", "plain.rar", a);
}

void Pictures() {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 8, 8, 1, 1);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // Four bytes a pixel and eight pixels a row, without padding: x = 3, y = 2 is pixel 19
            // and starts at byte 76.
            uint8_t* p = &image.Data[(y * 8 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 32);
            p[1] = static_cast<uint8_t>(y * 32);
            // The exclusive or of two numbers from 0 to 7 stays within 0 to 7, so this channel,
            // like the two before it, ends at 7 * 32 = 224 and does not wrap. Alpha falls from 255
            // to 255 - 7 * 16 = 143, so no pixel is fully transparent.
            p[2] = static_cast<uint8_t>((x ^ y) * 32);
            p[3] = static_cast<uint8_t>(255 - x * 16);
        }
    const struct {
        ImageFileType Type;
        const char* Name;
    } kinds[] = {{ImageFileType::Png, "gradient.png"}, {ImageFileType::Jpg, "gradient.jpg"},
                 {ImageFileType::Bmp, "gradient.bmp"}, {ImageFileType::Tga, "gradient.tga"},
                 {ImageFileType::Dds, "gradient.dds"}};
    for (const auto& k : kinds) {
        std::vector<uint8_t> bytes;
        // A format that cannot be encoded is reported and skipped; the others are still written.
        if (!EncodeImage(image, k.Type, bytes)) {
            fprintf(stderr, "tavik-fuzz-seeds: cannot encode %s\n", k.Name);
            Failed = true;
            continue;
        }
        Put("fuzz_image", k.Name, bytes);
    }
    std::vector<uint8_t> dds;
    // Compression works on a copy, because the uncompressed pixels are needed again for the plain
    // DDS seed further down.
    TImage dxt = image;
    if (CompressImage(dxt, PixelFormat::DXT5) && WriteDds(dxt, dds)) {
        Put("fuzz_dds", "gradient-dxt5.dds", dds);
        Put("fuzz_image", "gradient-dxt5.dds", dds);
    }
    if (WriteDds(image, dds)) Put("fuzz_dds", "gradient.dds", dds);
    // The cube and the volume are written just as Allocate leaves them, with no pixel set here;
    // they differ from the gradient in kind and layout.
    TImage cube;
    if (cube.Allocate(ImageKind::Cube, PixelFormat::DXT1, 4, 4, 1, 3) && WriteDds(cube, dds))
        Put("fuzz_dds", "cube-dxt1.dds", dds);
    TImage volume;
    if (volume.Allocate(ImageKind::Volume, PixelFormat::RGBA8, 2, 2, 2, 2) && WriteDds(volume, dds))
        Put("fuzz_dds", "volume.dds", dds);
}

// Writes 64 frames of a sine tone through libsndfile, which opens the file by path itself; this is
// why the folder is made here and Put is not used.
void Sound(const char* name, int format, int channels, int rate) {
    std::string folder = Root + "/fuzz_sound";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + "/" + name;
    // For writing, libsndfile takes rate, channels and format from this struct, so they must be
    // set before sf_open; the other fields start at zero.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // No handle exists after a failed open, and sf_strerror with a null handle gives the error
        // of that open.
        fprintf(stderr, "tavik-fuzz-seeds: %s: %s\n", name, sf_strerror(nullptr));
        Failed = true;
        return;
    }
    // Samples are interleaved, one per channel in each frame: 64 floats for mono, 128 for stereo.
    std::vector<float> pcm(64 * channels);
    // The integer division gives the frame number, so all channels of a frame get the same value:
    // in stereo, samples 6 and 7 are both frame 3, 0.5 * sin(0.9) = 0.39. The phase moves 0.3 a
    // frame whatever the rate, so the pitch follows the rate: about 382 Hz at 8000 and 1053 Hz at
    // 22050. Half amplitude keeps the tone well inside the -1 to 1 range of float samples.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.5f * std::sin(0.3f * static_cast<float>(i / channels));
    // The count is in frames, not samples; passing pcm.size() would read past the end of a stereo
    // buffer.
    sf_writef_float(f, pcm.data(), 64);
    // Closing also completes the file, so a seed is not whole before this call.
    sf_close(f);
}

// Each format joins a container with a sample encoding. The list varies both, together with
// channel count and rate, so the decoder meets plain, float and compressed data.
void Sounds() {
    Sound("tone-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000);
    Sound("tone-stereo-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 11025);
    Sound("tone-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050);
    Sound("tone-adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000);
    Sound("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000);
    Sound("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000);
    Sound("tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 8000);
}

void Settings() {
    TSaverSettings s;
    // The first file holds the settings as a new TSaverSettings has them; the second is the same
    // object with four fields changed.
    Put("fuzz_ini", "user-settings.ini", UserSettingsText(s));
    s.ShowFPS = true;
    s.FSAA = 4;
    s.Gamma = 150;
    s.MaxFPS = 0;
    Put("fuzz_ini", "user-settings-changed.ini", UserSettingsText(s));

    CVideoModes modes;
    modes.Settings.Width = 1024;
    modes.Settings.Height = 768;
    modes.Settings.BitCount = 32;
    modes.Settings.DepthFormat = FMT_D16;
    modes.Settings.MultiSampleType = 4;
    modes.Settings.Brightness = 120;
    std::error_code ec;
    // SaveVideoSettings gets a finished path, so the folder has to exist before it is called.
    std::filesystem::create_directories(Root + "/fuzz_video_ini", ec);
    modes.SaveVideoSettings((Root + "/fuzz_video_ini/video.ini").c_str());
    // The same object is saved again, so depth format, multisample type and brightness carry over
    // from the first file; window mode, size and bit count change.
    modes.Settings.Windowed = 1;
    modes.Settings.Width = 640;
    modes.Settings.Height = 480;
    modes.Settings.BitCount = 16;
    modes.SaveVideoSettings((Root + "/fuzz_video_ini/video-windowed.ini").c_str());
}

void Lists() {
    // The two lists differ in their form: CR LF ends and single spaces here; LF ends, a tab, a run
    // of spaces and an empty line in the next.
    Put("fuzz_ifl", "frames.ifl", std::string("CAUST00.jpg 0.05\r\nCAUST01.jpg 0.05\r\nCAUST02.jpg 0.1\r\n"));
    Put("fuzz_ifl", "blanks.ifl", std::string("a.png\t0.5\n\nb.png   1.0\n"));
}

// A frame clip of one part with two vertices over three keys, the second with a normal a key.
void FrameClip() {
    TEFAAnimClip clip;
    // Keys 100 apart over a length of 200 fall at 0, 100 and 200, which is why the loop below
    // makes three.
    clip.Length = 200;
    clip.KeyInterval = 100;
    TEFAPart part;
    strcpy(part.Name, "Body");
    for (int v = 0; v < 2; ++v) {
        TEFAVertexTrack track;
        // Must agree with the normals pushed below: vertex 0 claims none and gets none, vertex 1
        // claims one a key and gets three.
        track.NormalCount = v;
        for (int k = 0; k < 3; ++k) {
            // The position tells vertex and key apart: the last key of the second vertex is (1, 2,
            // 0.5) at time 200, the clip's length.
            track.Keys.push_back({Vec3{float(v), float(k), 0.5f}, k * 100});
            if (v) track.Normals.push_back(Vec3{0, 1, 0});
        }
        part.Vertices.push_back(track);
    }
    clip.Parts.push_back(part);
    Put("fuzz_efa", "two-vertices.efa", clip.Write());
}


// Skeletal clips small enough to mutate quickly, each reaching a different part of the reader
// and the sampler: no tracks, a bone without keys, a single key, several keys with a parent
// chain, a parent out of range, keys whose times do not rise, a name longer than the field.
void SkeletalClips() {
    // Makes a position and a rotation key for the same time. The quaternion is not scaled to unit
    // length: x = 2 gives one of length sqrt(5), about 2.24.
    const auto key = [](int time, float x) {
        return std::pair<TESAPositionKey, TESARotationKey>{{time, Vec3{x, 2 * x, -x}}, {time, Quat{0, x, 0, 1}}};
    };
    // Adds one position and one rotation key per time, so both lists have the same length, and an
    // empty list of times gives a track without keys. The time also sets the pose: 300 gives x =
    // 3.
    const auto track = [&](const char* name, int parent, std::initializer_list<int> times) {
        TESATrack t;
        // A longer name is cut to sizeof t.Name - 1 characters and a terminating zero, so the long
        // name fills the field without running over it.
        snprintf(t.Name, sizeof t.Name, "%s", name);
        t.Parent = parent;
        for (int time : times) {
            auto [p, r] = key(time, float(time) / 100.0f);
            t.PositionKeys.push_back(p);
            t.RotationKeys.push_back(r);
        }
        return t;
    };
    struct Clip {
        const char* File;
        int Length, Interval;
        std::vector<TESATrack> Tracks;
    };
    const std::string longName(150, 'B');
    // A parent is the index of a track in the same clip, or -1 for none: in the chain, Spine names
    // 0 (Root) and Head names 1 (Spine). Arm names 7 in a clip of two tracks. The still times put
    // three keys at 0, so neighbouring keys have no time between them.
    const Clip clips[] = {
        {"empty.esa", 100, 50, {}},
        {"no-keys.esa", 100, 50, {track("Root", -1, {})}},
        {"one-key.esa", 100, 100, {track("Root", -1, {0})}},
        {"chain.esa", 300, 100, {track("Root", -1, {0, 100, 200, 300}), track("Spine", 0, {0, 100, 200, 300}),
                                 track("Head", 1, {0, 100, 200, 300})}},
        {"loose-parent.esa", 200, 100, {track("Root", -1, {0, 100, 200}), track("Arm", 7, {0, 100, 200})}},
        {"still-times.esa", 200, 100, {track("Root", -1, {0, 0, 0})}},
        {"long-name.esa", 100, 100, {track(longName.c_str(), -1, {0, 100})}},
    };
    for (const Clip& c : clips) {
        TESAAnimClip clip;
        clip.Length = c.Length;
        clip.KeyInterval = c.Interval;
        clip.Tracks = c.Tracks;
        Put("fuzz_esa", c.File, clip.Write());
    }
}

// Terrain scenes written by the scene saver: a small grid of three materials with grass and
// decals, and a bare grid of the smallest size.
void TerrainScenes() {
    // The registry is filled before anything is created by type name, and it serves both scenes
    // and the modifiers.
    TTypeRegistry types;
    RegisterAllTypes(types);
    // Gives the new modifier its scene and owner, then hands it to the owner. The returned pointer
    // is for setting fields and must not be deleted; it is null for a type the registry cannot
    // create.
    const auto attach = [&](TScene& scene, TNode* owner, const char* type) -> TNode_GFX* {
        TNode_GFX* gfx = types.CreateModifier(type);
        if (!gfx) return nullptr;
        gfx->SetScene(&scene);
        gfx->AttachTo(owner);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return gfx;
    };
    {
        TScene scene(types);
        // A cast of null gives null, so one test covers both a missing type and a node of another
        // class.
        auto* t = dynamic_cast<TNode_Terra*>(scene.CreateNode("Terrain"));
        if (!t) {
            fprintf(stderr, "tavik-fuzz-seeds: no terrain type\n");
            Failed = true;
            return;
        }
        t->SetName("Ground");
        t->AddMaterial("grass.png");
        t->AddMaterial("rock.png");
        t->AddMaterial("sand.png");
        t->ResizeGrid(50, 40, 4, 3);
        for (size_t k = 0; k < t->Grid.Vertices.size(); ++k) {
            // Heights rise by 0.5 a vertex from -1, so the grid has points below, at and above
            // zero. Materials go 1, 2, 3 and round again; the terrain fuzz target rejects an index
            // below 1.
            t->Grid.Vertices[k].y = float(k) * 0.5f - 1;
            t->Grid.Vertices[k].MaterialIndex = 1 + int(k % 3);
        }
        t->IsFogged = false;
        // If the modifier is missing or of another class, this block is skipped and the scene is
        // still saved without it.
        if (auto* grass = dynamic_cast<TNode_GFX_TerraGrass*>(attach(scene, t, "Grass"))) {
            grass->AddType("blades.png");
            // AddType has just made entry 0, but how many cells it has is not fixed here, so the
            // size is checked before the third is written.
            if (grass->Types[0].Intensity.size() > 2) grass->Types[0].Intensity[2] = 3;
        }
        if (auto* decals = dynamic_cast<TNode_GFX_TerraDecal*>(attach(scene, t, "Decals"))) {
            // Entry 0 must exist before its fields and its texture are set.
            decals->AddDecal();
            decals->Decals[0].x = 4;
            decals->Decals[0].angle = 30;
            decals->SetTexture(0, "scorch.png");
        }
        attach(scene, t, "GlobalShadow");
        Put("fuzz_terrain", "materials.xml", scene.SaveSceneText());
    }
    {
        // A fresh scene, so no materials or modifiers of the first one reach this file.
        TScene scene(types);
        if (auto* t = dynamic_cast<TNode_Terra*>(scene.CreateNode("Terrain"))) {
            t->SetName("Ground");
            t->ResizeGrid(10, 10, 2, 2);
            Put("fuzz_terrain", "smallest.xml", scene.SaveSceneText());
        }
    }
}

// Brush tables in the file's layout: the four built-in brushes, and one brush of the largest side.
void BrushTables() {
    // Writes the number of brushes, then for each brush its side and its cells as pairs of weight
    // and flag. Weights and Flags run in parallel, one entry a cell.
    const auto table = [](const std::vector<TTerraBrush>& brushes) {
        std::string text = std::to_string(brushes.size()) + "\n";
        for (const TTerraBrush& b : brushes) {
            text += std::to_string(b.Size) + "\n";
            for (size_t k = 0; k < b.Weights.size(); ++k) {
                char cell[48];
                // A row ends after each b.Size cells: with a side of 3 the line breaks follow
                // cells 2, 5 and 8. %g keeps six significant digits, and a weight, a flag and the
                // separators fit in the 48 characters with room to spare.
                snprintf(cell, sizeof cell, "%g %d%s", b.Weights[k], b.Flags[k],
                         (k + 1) % size_t(b.Size) == 0 ? "\n" : " ");
                text += cell;
            }
        }
        return text;
    };
    std::vector<TTerraBrush> builtIn;
    for (int k = 0; k < kTerraBuiltInBrushes; ++k) builtIn.push_back(BuiltInTerraBrush(k));
    Put("fuzz_brushes", "built-in.txt", table(builtIn));
    // The index undoes a side of 2k + 1: a largest side of 9, for example, would come from index
    // 4.
    Put("fuzz_brushes", "largest.txt", table({BuiltInTerraBrush((kTerraBrushMaxSize - 1) / 2)}));
}

// A skin of one element of each layout kind (1 to 5 and a single piece).
void Skins() {
    // The first line is the number of elements and has to match the list of kinds in the loop.
    std::string text = "6\n";
    for (int kind : {0, 1, 2, 3, 4, 5}) {
        text += std::to_string(kind) + "  1 2  3 4\n";
        // The piece lines have no count of their own in the text, so their number must be what
        // PieceCount gives for the kind. Piece 2 is written as "16 0 22 6": pieces start 8 apart
        // and are 6 long, so they do not touch.
        for (int p = 0; p < GUI_Skin::PieceCount(kind); ++p)
            text += "    " + std::to_string(p * 8) + " 0 " + std::to_string(p * 8 + 6) + " 6\n";
    }
    Put("fuzz_skin", "every-kind.txt", text);
}

// Export settings naming every key, and one that only moves the output.
void ExportSettings() {
    // The values also vary in form: both kinds of slash, a quoted name, a comment line between
    // sections and a path that goes up through "..".
    Put("fuzz_export_ini", "all-keys.ini",
        std::string("[EXPORT]\r\nOutDirectory=OUT\\Demo\r\nSaverFileName=\"Demo.scr\"\r\nSettings=cfg/settings.txt\r\n"
                    "Icon=Bitmap\\icon.ico\r\n; the dialog\r\n[DIALOG]\r\nDialog_text=cfg/Text.txt\r\n"
                    "screen_settings=Data/Bitmap/screen_settings.bmp\r\nLogo=Bitmap\\Logo.bmp\r\n"
                    "Preview=Data\\Bitmap\\..\\Bitmap\\Preview.bmp\r\nSkin=Data/GUI/Skin.txt\r\nFont_widths=GUI/FontWidth.ini\r\n"
                    "[DIGITS]\r\ndigit_0=Digits/digit_0.jpg\r\ndigit_ddot=Digits/digit_ddot.jpg\r\n"
                    "[LOADER]\r\nLoader=Notification/Loader.jpg\r\nCorner_ru=Notification/4loader_ru.tga\r\n"));
    // Lower-case names, blanks around the equals sign and plain LF ends, unlike the file above.
    Put("fuzz_export_ini", "out-only.ini", std::string("[export]\noutdirectory = Build/Savers\n"));
}

}  // namespace

// Exit status is 0 for help or a clean run, 1 when a seed set Failed and 2 for a wrong command
// line.
int main(int argc, char** argv) {
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        printf("usage: tavik-fuzz-seeds FOLDER\nWrites the generated seeds of the fuzz targets into FOLDER/<target>/.\n");
        return 0;
    }
    // The count is tested first, so argv[1] is not read when it is missing. A folder whose name
    // starts with a dash has to be given as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "tavik-fuzz-seeds: %s\nusage: tavik-fuzz-seeds FOLDER\n",
                argc != 2 ? "name one output folder" : "unknown option");
        return 2;
    }
    Root = argv[1];
    Packed();
    Pictures();
    Sounds();
    Settings();
    Lists();
    FrameClip();
    SkeletalClips();
    TerrainScenes();
    BrushTables();
    Skins();
    ExportSettings();
    return Failed ? 1 : 0;
}
