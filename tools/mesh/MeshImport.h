#pragma once
// Brings a model from another format (glTF, OBJ, FBX, Collada, DirectX and whatever else
// assimp reads) into the engine: one EMD with materials, skeleton, skin weights and locators,
// one ESA per animation, and an EAP graph that plays them.
//
// Coordinates come out left-handed, y up, with Direct3D texture coordinates and clockwise front
// faces. Vertices are stored in model space; each bone's bind frame is its model-space frame at
// bind time and each clip key its model-space frame at that time, without scale (a scale that
// stays the same through the animation cancels out; one that changes is lost). Meshes that no
// bone deforms are bound whole to their own node, so a model with a skeleton moves together.
#include <string>
#include <utility>
#include <vector>

#include "mesh/TAnimGraphFile.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TESAAnimClip.h"

struct TImportOptions {
    int KeyInterval = 40;                    // ms between clip keys
    std::string ClipFolder = "\\Data\\Meshes\\";  // the clips' folder as the graph stores it
    // The model's up axis: 'y' or 'z', or 0 to take what the format declares (y when it says
    // nothing). A z-up model is turned so its up becomes the engine's y.
    char UpAxis = 0;
};

struct TImportedClip {
    std::string FileName;  // "<base>_<animation>.ESA"
    TESAAnimClip Clip;
};

struct TImportResult {
    TEMDMesh Mesh;
    std::vector<TImportedClip> Clips;
    bool HasGraph = false;
    std::string GraphFileName;  // "<base>.eap"
    TAnimGraphFile Graph;
    // Texture files to put beside the EMD: (name there, bytes).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Textures;
    // What the import changed or left out, one line each.
    std::vector<std::string> Notes;
    int SourceVertices = 0;
    int SourceFaces = 0;
};

// Reads the model and converts it; base names the outputs. False with the reason when the model
// cannot be read or cannot be drawn by the engine (more than 55 skinning bones).
bool ImportModel(const char* path, const char* base, const TImportOptions& options, TImportResult& result,
                 std::string* error);

// Writes the EMD to emdPath and the clips, graph and textures beside it.
bool WriteImport(const TImportResult& result, const char* emdPath, std::string* error);
