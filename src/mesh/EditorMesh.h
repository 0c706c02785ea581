#pragma once
// Marker meshes of the editor ("Data/Editor/Meshes/": cameras, speakers, lamps, arrows) drawn
// at their own size through the scene's mesh manager and renderer, for node types that show an icon.
#include <cstdint>

#include "render/MathTypes.h"

class TScene;

inline constexpr const char* kEditorMeshFolder = "Data/Editor/Meshes/";

// Draws the marker `file` centred on position, turned by rotation, with the built-in stages.
// A file that failed to load once is not tried again (its warning was shown then). False when
// nothing was drawn: no services, no renderer, no such mesh.
bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position);
// The same at a uniform scale (occlusion proxies: the sun's arrow far away, a lamp's sphere).
bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position, float scale);
// The same made `height` units high (TEMDMesh::SetHeight): markers sized from their node.
bool DrawEditorMeshHigh(TScene* scene, const char* file, float height, const Matrix& rotation, const Vec3& position);
// The same in one see-through colour with its edges drawn over (CMeshRenderer::DrawTinted): a
// marker that should read as an icon rather than as an object of the scene.
bool DrawEditorMeshHighTinted(TScene* scene, const char* file, float height, const Matrix& rotation,
                              const Vec3& position, uint32_t fill, uint32_t wire);
// Places the marker as DrawEditorMeshHigh draws it, without drawing, and gives its world matrix
// and its box about the position (turned by rotation) for picking. False without the mesh.
bool PlaceEditorMesh(TScene* scene, const char* file, float height, const Matrix& rotation, const Vec3& position,
                     Matrix* world, TBox* box);
