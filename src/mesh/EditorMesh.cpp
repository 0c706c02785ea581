#include "mesh/EditorMesh.h"

#include <cstring>

#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "scene/TScene.h"

bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position) {
    return DrawEditorMesh(scene, file, rotation, position, 1.0f);
}

bool DrawEditorMesh(TScene* scene, const char* file, const Matrix& rotation, const Vec3& position, float scale) {
    const TSceneServices& s = ServicesOf(scene);
    if (!s.Meshes || !s.MeshRenderer || !file) return false;
    int index = -1;
    for (int i = 0; i < s.Meshes->Count(); ++i) {
        const TMeshEntry& e = s.Meshes->Entries[i];
        if (strcmp(e.FileName, file) == 0 && strcmp(e.Folder, kEditorMeshFolder) == 0) {
            if (!e.Loaded) return false;
            index = i;
            break;
        }
    }
    if (index < 0) index = s.Meshes->Load(file, kEditorMeshFolder).Index;
    TEMDMesh* mesh = s.Meshes->Get(index);
    if (!mesh) return false;
    mesh->AttachAnimation(nullptr);
    mesh->Blend = mesh->AlphaTest = false;
    mesh->SetScale(scale, scale, scale);
    mesh->SetRotation(rotation);
    mesh->SetPosition(position.x, position.y, position.z);
    mesh->UpdateWorld();
    s.MeshRenderer->DrawFixed(*mesh);
    return true;
}
