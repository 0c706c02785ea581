#pragma once
// The families of generated assets. Each family writes its files below the data folder it is
// given, from its own fixed seed, so a family's output does not depend on which others run.
#include <string>

struct TAssetFamily {
    const char* Name;
    const char* Description;
    // Writes the family's files below dataRoot (the "Data" folder); false when one failed.
    bool (*Generate)(const std::string& dataRoot);
};

// Sounds: Data/Sound/Bell.wav (a short effect), Data/Sound/Intro.ogg and Data/Sound/Loop.ogg
// (music: an intro played once, then a seamless loop).
bool GenerateSounds(const std::string& dataRoot);
// Saver: the clock's glyphs Data/Digits/digit_*.JPG, the loading picture Data/Notification/
// Loader.jpg with its corner pieces loader_{lu,ld,ru,rd}.tga, the preview Data/Bitmap/Preview.bmp,
// the configuration dialog's Data/Bitmap/screen_settings.bmp and the About dialog's Logo.bmp,
// and the packed settings and dialog texts Data/cfg/settings.txt and Data/cfg/text.txt.
bool GenerateSaver(const std::string& dataRoot);
// Textures: the cube map Data/Textures/cubemap.dds (64 x 64 faces, DXT1 with mips) and the same
// sky as the six sides of a sky box, Data/Textures/SkyBox/sky_{front,back,right,left,up,down}.jpg
// (128 x 128; each texel shows the sky in the direction of the point of the flat sky box it is
// drawn on, so the sides meet without seams), the particle Data/Textures/particle.jpg,
// the test pattern Data/Textures/testpattern.png and the sun's corona and flare sprites
// Data/Textures/Sun/corona.tga, coronacircle.tga and coronaringa.tga.
bool GenerateTextures(const std::string& dataRoot);
// Particles: the emitters' sprites Data/Textures/smoke.png (a grey puff shaped by its alpha, for
// alpha-blended emitters) and Data/Textures/spark.png (a hot star on black, for additive ones),
// 64 x 64.
bool GenerateParticles(const std::string& dataRoot);
// GUI: the skin texture Data/GUI/gui_skin.tga (512 x 512) with its elements Data/GUI/Skin.txt,
// and the colour picker's Data/GUI/Pallete.jpg, Pointer.tga and ColorArrow.tga.
bool GenerateGui(const std::string& dataRoot);
// Font: Data/GUI/Font.tga (512 x 256, 32 x 32 cells) and Data/GUI/FontWidth.ini from DejaVu Sans.
bool GenerateGuiFont(const std::string& dataRoot);
// Terrain: the ground materials Data/Textures/Terra/{grass,rock,sand}.jpg (128 x 128, seamless)
// and the black base Black.bmp, the grass blades Data/Textures/Grass/blades.png and the decal
// Data/Textures/Decals/scorch.png (64 x 64, shaped by alpha).
bool GenerateTerrain(const std::string& dataRoot);
// Water: the foam list Data/Textures/Water2/water.ifl with its eight 64 x 64 frames foam_*.png
// (tiling, looping, the foam in alpha) and the projected decal Data/Textures/Decals/
// cannon_plat.tga (128 x 128, transparent around a round platform).
bool GenerateWater(const std::string& dataRoot);
