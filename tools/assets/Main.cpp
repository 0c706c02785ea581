// tavik-gen-assets: writes the binary assets of the data tree from fixed seeds, so anyone can
// rebuild them and get the same files.
#include <cstdio>
#include <cstring>
#include <string>

#include "AssetFamilies.h"

namespace {

// Rows run and are listed in this order, and main sizes its selection flags from the table, so a
// new family needs just a row here. Name is compared exactly with the command-line argument;
// Description is text for Usage.
const TAssetFamily kFamilies[] = {
    {"sounds", "Data/Sound: Bell.wav, Intro.ogg, Loop.ogg", GenerateSounds},
    {"saver", "Data/Digits, Data/Notification, Data/Bitmap, Data/cfg", GenerateSaver},
    {"textures", "Data/Textures: cubemap.dds, SkyBox/sky_*.jpg, particle.jpg, testpattern.png, Sun/corona*.tga", GenerateTextures},
    {"particles", "Data/Textures: smoke.png, spark.png", GenerateParticles},
    {"gui", "Data/GUI: gui_skin.tga, Skin.txt, Pallete.jpg, Pointer.tga, ColorArrow.tga, Cur.BMP, Cur_alpha.BMP", GenerateGui},
    {"font", "Data/GUI: Font.tga, FontWidth.ini (from DejaVu Sans)", GenerateGuiFont},
    {"terrain", "Data/Textures: Terra/*, Grass/blades.png, Decals/scorch.png", GenerateTerrain},
    {"water", "Data/Textures: Water2/water.ifl with foam_*.png, Decals/cannon_plat.tga", GenerateWater},
};

void Usage(FILE* out) {
    fprintf(out,
            "usage: tavik-gen-assets [--data FOLDER] [all | FAMILY...]\n"
            "Writes the generated assets below FOLDER (default: Data). With --data and no FAMILY, or\n"
            "with \"all\", every family; with no argument at all this text, and nothing is written.\n"
            "Families:\n");
    for (const TAssetFamily& f : kFamilies) fprintf(out, "  %-8s %s\n", f.Name, f.Description);
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = "Data";
    bool chosen[sizeof kFamilies / sizeof kFamilies[0]] = {};
    bool any = false;
    // Checked before the loop because a command line without choices would otherwise reach the
    // generators with any still false and write every family into Data.
    if (argc < 2) {
        fprintf(stderr, "tavik-gen-assets: say what to write (a family, \"all\", or --data FOLDER)\n");
        Usage(stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            Usage(stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--data")) {
            if (i + 1 >= argc) {
                fprintf(stderr, "tavik-gen-assets: --data needs a folder\n");
                Usage(stderr);
                return 2;
            }
            // The increment steps over the value, so the folder name is not read as a family on
            // the next turn.
            root = argv[++i];
            continue;
        }
        // Sets no flag: any still being false after the loop is what selects every family.
        if (!strcmp(argv[i], "all")) continue;
        bool known = false;
        // One match sets three flags: this row is wanted, the argument is known, and the run is
        // limited to chosen rows. Naming a family twice changes nothing.
        for (size_t f = 0; f < sizeof kFamilies / sizeof kFamilies[0]; ++f)
            if (!strcmp(argv[i], kFamilies[f].Name)) chosen[f] = known = any = true;
        if (!known) {
            fprintf(stderr, "tavik-gen-assets: unknown family or option: %s\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    int failed = 0;
    for (size_t f = 0; f < sizeof kFamilies / sizeof kFamilies[0]; ++f) {
        if (any && !chosen[f]) continue;
        // A failed family is counted and the rest still run, so one run reports each family that
        // fails.
        if (kFamilies[f].Generate(root)) {
            printf("tavik-gen-assets: %s: done\n", kFamilies[f].Name);
        } else {
            fprintf(stderr, "tavik-gen-assets: %s: failed\n", kFamilies[f].Name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
