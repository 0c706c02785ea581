#pragma once
// Grass on a terrain ("Grass", a modifier of "Terrain" nodes, render layer 11): per grass type a
// texture, blade sizes and a clump count for every terrain vertex. The clumps are two crossed,
// alpha-tested quads standing on the drawn surface; they sway in the vertex shader.
#include <cstdint>
#include <vector>

#include "render/CTextureManager.h"
#include "scene/TNode.h"

class TNode_Terra;

class TNode_GFX_TerraGrass : public TNode_GFX {
public:
    static constexpr const char* kTextureFolder = "Data/Textures/Grass/";
    static constexpr const char* kMarkerMesh = "Sphere.EMD";
    // Clumps one vertex may carry, and clumps one type may hold in all: a file's intensity is
    // clamped to the first, the clumps past the second are not placed.
    static constexpr int kMaxIntensity = 256;
    static constexpr int64_t kMaxClumps = int64_t(1) << 18;

    struct GrassType {
        char TexName[128] = {};
        TTextureHandle Texture;
        float MinHgt = 1.5f, MaxHgt = 1.5f, MinWd = 1.0f, MaxWd = 1.0f;
        std::vector<int> Intensity;  // per terrain vertex, row-major
        int Buffer = -1;
        uint32_t Capacity = 0;  // vertices
        int Triangles = 0;
    };

    ~TNode_GFX_TerraGrass() override;
    void AttachTo(TNode* owner) override;
    void Detach() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;
    void CopyFieldsFrom(const TNode_GFX_TerraGrass& other);

    // ---- editor panel and painting (TNode_GFX_TerraGrassPanel.cpp) ----
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void RefreshPanel() override;
    void OnViewportClick(int x, int y) override;
    // While editing: the vertex under the pointer is picked (and marked); a press over the view
    // sets its clump count of the current type to the brush value.
    void PaintAt(const struct TTerraPointer& pointer);
    void SetEditing(bool on);
    void FillPanel();

    // ---- editing ----
    // Appends a type with the texture and makes it current.
    int AddType(const char* texName);
    void DeleteType(int index);
    void SetTexture(int index, const char* texName);
    // Sets the sizes of a type and rebuilds it.
    void SetSizes(int index, float minHgt, float maxHgt, float minWd, float maxWd);
    // Picks the terrain vertex under a screen point (0..1, y down): the nearest hit cell's first
    // corner, up to 5000 units away. False when nothing is hit.
    bool PickVertex(float px, float py, const Matrix& view, const Matrix& projection);
    // Sets the picked vertex's clump count of the current type to the brush value and rebuilds.
    void PaintPicked();
    // Clumps the type asks for: the clamped counts summed in 64 bits (its buffer holds at most
    // kMaxClumps of them).
    static int64_t ClumpTotal(const GrassType& type);
    void RebuildType(int index);

    TNode_Terra* Terrain() const;

    std::vector<GrassType> Types;
    int CurrentType = -1;
    int BrushValue = 5;
    int PickedCol = -1, PickedRow = -1;
    float Time = 0;
    bool Editing = false;

private:
    // Follows the terrain: a resize remaps the intensity arrays, any change re-seats the clumps.
    void SyncWithTerrain();
    void FreeBuffer(GrassType& type);

    int GridX = 0, GridZ = 0;  // the grid the intensity arrays are laid out for
    int SeenVersion = -1;
    const void* BufferSource = nullptr;
};
