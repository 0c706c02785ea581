#pragma once
// Decals on a terrain ("Decals", a modifier of "Terrain" nodes, render layer 11): textured
// rectangles, each re-meshed from the terrain cells it covers so it lies on the ground, placed,
// turned and sized in the terrain's own units. Outside its rectangle the texture is sampled as
// the (transparent) border, so only the rectangle shows.
#include <vector>

#include "render/CTextureManager.h"
#include "scene/TNode.h"

class TNode_Terra;

class TNode_GFX_TerraDecal : public TNode_GFX {
public:
    static constexpr const char* kTextureFolder = "Data/Textures/Decals/";
    static constexpr const char* kNotLoaded = "Not_Loaded";

    struct TerraDecal {
        float x = 0, z = 0, y = 0;
        float dx = 1, dz = 1;
        float angle = 0;  // degrees
        float alpha = 1;
        char TexName[128] = "Not_Loaded";
        TTextureHandle Texture;
        int Buffer = -1;
        uint32_t Capacity = 0;
        int Triangles = 0;
        TBox Box;
        // Covered cells, first corners, inclusive; Col0 > Col1 when the decal misses the grid.
        int Col0 = 0, Row0 = 0, Col1 = -1, Row1 = -1;
    };

    ~TNode_GFX_TerraDecal() override;
    void AttachTo(TNode* owner) override;
    void Detach() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;
    void CopyFieldsFrom(const TNode_GFX_TerraDecal& other);

    // ---- editor panel "IDD_TerraDecals", picking and the manipulator (TNode_GFX_TerraDecalPanel.cpp) ----
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void RefreshPanel() override;
    void OnViewportClick(int x, int y) override;
    // The manipulator on the selected decal: at its centre 0.5 above the ground, turned by its
    // angle, scaled by dx; off when no decal is selected.
    void PushToManipulator() override;
    // What the manipulator moved, turned or scaled goes to the selected decal; nothing when it
    // still holds what was pushed.
    void PullFromManipulator() override;
    // While editing: a held button over the view (no handle dragged) selects the decal under
    // the pointer, or none.
    void PickAt(const struct TTerraPointer& pointer);
    void SetEditing(bool on);
    void Select(int index);
    void FillPanel();

    // ---- editing ----
    // A decal at the origin, 1 x 1, angle 0, alpha 1; selected. Returns its index.
    int AddDecal();
    void DeleteDecal(int index);
    int CopyDecal(int index);
    void SetTexture(int index, const char* texName);
    void SetAlpha(int index, float alpha);
    // Where the manipulator put the decal: a world position, its rotated x axis (world) and its
    // x scale. The centre is kept on the terrain; the decal is rebuilt.
    void PlaceDecal(int index, const Vec3& worldPosition, const Vec3& worldAxisX, float scale);
    // Selects the last decal whose screen square contains the point (0..1, y down); -1 if none.
    int PickDecal(float px, float py, const Matrix& view, const Matrix& projection);

    // The cells of the decal's rotated rectangle, clamped to the grid.
    static void CoveredCells(const TNode_Terra& terrain, const TerraDecal& d, int& col0, int& row0, int& col1,
                             int& row1);
    // Texture coordinates of terrain-local point (vx, vz) on the decal.
    static void DecalUV(const TerraDecal& d, float vx, float vz, float& u, float& v);
    void RebuildDecal(int index);
    void RebuildAll();

    TNode_Terra* Terrain() const;

    std::vector<TerraDecal> Decals;
    int SelectedDecal = -1;
    int RebuildCounter = 0;
    bool Editing = false;

private:
    void FreeBuffer(TerraDecal& d);
    int SeenVersion = -1;
    const void* BufferSource = nullptr;
    // What the manipulator held after the last push or pull.
    Vec3 PushedPosition{0, 0, 0}, PushedAxis{1, 0, 0};
    float PushedScale = 1;
};
