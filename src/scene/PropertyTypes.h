#pragma once
// Value types that node properties are made of, shared by the property tables, the scene file
// and the editor's panels.

// A colour as the engine keeps it: floats 0..1.
struct TColor {
    float r = 1, g = 1, b = 1, a = 1;
};

// A texture chosen in the editor: the bare file name and the folder it lives in, kept apart.
struct TTextureFile {
    char File[256] = {};
    char Folder[256] = {};
};

// One text parameter of a node command; numbers travel as decimal text.
using TCommandParam = char[32];
