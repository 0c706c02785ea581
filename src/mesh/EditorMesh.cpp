/*
 * Draws or places marker meshes that are shared through the scene's mesh manager. Each call
 * fetches the mesh, sets its size, then its rotation and position, and only then draws it or reads
 * its world matrix. The placement lives in the shared mesh itself, so it holds only until the next
 * call for the same file.
 */
#include "mesh/EditorMesh.h"

#include <cstring>

#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "render/Math.h"
#include "scene/TScene.h"

bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position) {
    return DrawEditorMesh(scene, file, rotation, position, 1.0f);
}

namespace {

// The marker mesh of the editor folder, loaded on first use; null when it failed (once).
TEMDMesh* EditorMeshOf(const TSceneServices& s, const char* file) {
    if (!s.Meshes || !file) return nullptr;
    int index = -1;
    for (int i = 0; i < s.Meshes->Count(); ++i) {
        const TMeshEntry& e = s.Meshes->Entries[i];
        if (strcmp(e.FileName, file) == 0 && strcmp(e.Folder, kEditorMeshFolder) == 0) {
            // An entry that is present but not loaded marks an earlier failure; returning here
            // keeps Load from being called again on every draw.
            if (!e.Loaded) return nullptr;
            index = i;
            break;
        }
    }
    if (index < 0) index = s.Meshes->Load(file, kEditorMeshFolder).Index;
    TEMDMesh* mesh = s.Meshes->Get(index);
    if (!mesh) return nullptr;
    // Other users of the mesh may have left an animation or blending flags on it, so these are
    // cleared before each use.
    mesh->AttachAnimation(nullptr);
    mesh->Blend = mesh->AlphaTest = false;
    return mesh;
}

// The size must be set before this call, because UpdateWorld comes last and nothing refreshes the
// world matrix afterwards.
void Place(TEMDMesh& mesh, const Matrix& rotation, const Vec3& position) {
    mesh.SetRotation(rotation);
    mesh.SetPosition(position.x, position.y, position.z);
    mesh.UpdateWorld();
}

// The editor mesh of file made height tall and placed; null without a renderer or the mesh.
TEMDMesh* PlacedHigh(const TSceneServices& s, const char* file, float height, const Matrix& rotation,
                     const Vec3& position) {
    if (!s.MeshRenderer) return nullptr;
    TEMDMesh* mesh = EditorMeshOf(s, file);
    if (!mesh) return nullptr;
    mesh->SetHeight(height);
    Place(*mesh, rotation, position);
    return mesh;
}

}  // namespace

bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position, float scale) {
    const TSceneServices& s = ServicesOf(scene);
    // Tested before the mesh is fetched, so that nothing is loaded when it could not be drawn.
    if (!s.MeshRenderer) return false;
    TEMDMesh* mesh = EditorMeshOf(s, file);
    if (!mesh) return false;
    mesh->SetScale(scale, scale, scale);
    Place(*mesh, rotation, position);
    s.MeshRenderer->DrawFixed(*mesh);
    return true;
}

bool DrawEditorMeshHigh(TScene* scene, const char* file, float height, const Matrix& rotation, const Vec3& position) {
    const TSceneServices& s = ServicesOf(scene);
    TEMDMesh* mesh = PlacedHigh(s, file, height, rotation, position);
    if (!mesh) return false;
    // MeshRenderer needs no test here, since PlacedHigh gives null without one.
    s.MeshRenderer->DrawFixed(*mesh);
    return true;
}

bool DrawEditorMeshHighTinted(TScene* scene, const char* file, float height, const Matrix& rotation,
                              const Vec3& position, uint32_t fill, uint32_t wire) {
    const TSceneServices& s = ServicesOf(scene);
    TEMDMesh* mesh = PlacedHigh(s, file, height, rotation, position);
    if (!mesh) return false;
    s.MeshRenderer->DrawTinted(*mesh, fill, wire);
    return true;
}

bool PlaceEditorMesh(TScene* scene, const char* file, float height, const Matrix& rotation, const Vec3& position,
                     Matrix* world, TBox* box) {
    // Goes to EditorMeshOf directly instead of PlacedHigh, so placing works without a renderer.
    TEMDMesh* mesh = EditorMeshOf(ServicesOf(scene), file);
    if (!mesh) return false;
    mesh->SetHeight(height);
    Place(*mesh, rotation, position);
    if (world) *world = mesh->World;
    // Only the rotation is applied, so the box stays relative to position and the caller has to
    // add it. Either output may be null.
    if (box) *box = TransformBox(mesh->HalfBox, rotation);
    return true;
}
