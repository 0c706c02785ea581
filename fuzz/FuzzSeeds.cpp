// tavik-fuzz-seeds: writes the seed files of the fuzz targets whose formats have writers of our
// own (archives, payload trailers, pictures, sounds, the saver's settings files, video.ini),
// each a few hundred bytes, so the fuzzers start from well-formed input and stay fast.
// scripts/make-fuzz-corpus.sh runs it and adds small files of the data tree.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/Dds.h"
#include "image/ImageFile.h"
#include "mesh/TEFAAnimClip.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Paths.h"
#include "render/CVideoModes.h"
#include "saver/SaverSettings.h"

namespace {

std::string Root;
bool Failed = false;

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

void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, text.data(), text.size());
}

std::vector<uint8_t> Archive() {
    TRarWriter w;
    const char settings[] = "[settings]\r\nShowFPS=true\r\n";
    const char frames[] = "a.jpg 0.5\r\nb.jpg 0.25\r\n";
    w.AddDirectory("Data");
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
    std::vector<uint8_t> one = program;
    one.insert(one.end(), a.begin(), a.end());
    std::vector<uint8_t> t = MakePayloadTrailer(program.size(), static_cast<uint32_t>(a.size()), kPackedDataId);
    one.insert(one.end(), t.begin(), t.end());
    Put("fuzz_payload", "program.bin", one);
    std::vector<uint8_t> two = one;
    const uint8_t extra[] = {1, 2, 3, 4};
    two.insert(two.end(), extra, extra + sizeof extra);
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
            uint8_t* p = &image.Data[(y * 8 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 32);
            p[1] = static_cast<uint8_t>(y * 32);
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
        if (!EncodeImage(image, k.Type, bytes)) {
            fprintf(stderr, "tavik-fuzz-seeds: cannot encode %s\n", k.Name);
            Failed = true;
            continue;
        }
        Put("fuzz_image", k.Name, bytes);
    }
    std::vector<uint8_t> dds;
    TImage dxt = image;
    if (CompressImage(dxt, PixelFormat::DXT5) && WriteDds(dxt, dds)) {
        Put("fuzz_dds", "gradient-dxt5.dds", dds);
        Put("fuzz_image", "gradient-dxt5.dds", dds);
    }
    if (WriteDds(image, dds)) Put("fuzz_dds", "gradient.dds", dds);
    TImage cube;
    if (cube.Allocate(ImageKind::Cube, PixelFormat::DXT1, 4, 4, 1, 3) && WriteDds(cube, dds))
        Put("fuzz_dds", "cube-dxt1.dds", dds);
    TImage volume;
    if (volume.Allocate(ImageKind::Volume, PixelFormat::RGBA8, 2, 2, 2, 2) && WriteDds(volume, dds))
        Put("fuzz_dds", "volume.dds", dds);
}

void Sound(const char* name, int format, int channels, int rate) {
    std::string folder = Root + "/fuzz_sound";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + "/" + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        fprintf(stderr, "tavik-fuzz-seeds: %s: %s\n", name, sf_strerror(nullptr));
        Failed = true;
        return;
    }
    std::vector<float> pcm(64 * channels);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.5f * std::sin(0.3f * static_cast<float>(i / channels));
    sf_writef_float(f, pcm.data(), 64);
    sf_close(f);
}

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
    std::filesystem::create_directories(Root + "/fuzz_video_ini", ec);
    modes.SaveVideoSettings((Root + "/fuzz_video_ini/video.ini").c_str());
    modes.Settings.Windowed = 1;
    modes.Settings.Width = 640;
    modes.Settings.Height = 480;
    modes.Settings.BitCount = 16;
    modes.SaveVideoSettings((Root + "/fuzz_video_ini/video-windowed.ini").c_str());
}

void Lists() {
    Put("fuzz_ifl", "frames.ifl", std::string("CAUST00.jpg 0.05\r\nCAUST01.jpg 0.05\r\nCAUST02.jpg 0.1\r\n"));
    Put("fuzz_ifl", "blanks.ifl", std::string("a.png\t0.5\n\nb.png   1.0\n"));
}

// A frame clip of one part with two vertices over three keys, the second with a normal a key.
void FrameClip() {
    TEFAAnimClip clip;
    clip.Length = 200;
    clip.KeyInterval = 100;
    TEFAPart part;
    strcpy(part.Name, "Body");
    for (int v = 0; v < 2; ++v) {
        TEFAVertexTrack track;
        track.NormalCount = v;
        for (int k = 0; k < 3; ++k) {
            track.Keys.push_back({Vec3{float(v), float(k), 0.5f}, k * 100});
            if (v) track.Normals.push_back(Vec3{0, 1, 0});
        }
        part.Vertices.push_back(track);
    }
    clip.Parts.push_back(part);
    Put("fuzz_efa", "two-vertices.efa", clip.Write());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        printf("usage: tavik-fuzz-seeds FOLDER\nWrites the generated seeds of the fuzz targets into FOLDER/<target>/.\n");
        return 0;
    }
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
    return Failed ? 1 : 0;
}
