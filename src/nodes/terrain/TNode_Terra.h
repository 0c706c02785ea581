#pragma once
// The terrain ("Terrain"): a height field with a material per vertex, drawn unlit as textured
// triangles whose materials blend across cell borders (render layer 0). Its geometry lives in
// patches of at most kPatchCells x kPatchCells cells, so an edit rebuilds only the patches it
// touches. The grass, decal and shadow modifiers read its grid.
#include <vector>

#include "nodes/terrain/TTerraGrid.h"
#include "nodes/terrain/TerraBrushes.h"
#include "render/CTextureManager.h"
#include "scene/TNode.h"

class TNode_Terra : public TNode {
public:
    static constexpr int kMaxMaterials = 35;  // slot 0 is the base
    static constexpr int kPatchCells = 64;
    static constexpr const char* kMaterialFolder = "Data/Textures/Terra/";
    static constexpr const char* kBaseMaterial = "Black.bmp";
    static constexpr const char* kMarkerMesh = "Sphere.EMD";
    static constexpr float kRaiseRate = 1.25f;  // height units per second at weight 1

    enum EditMode { EditNone = -1, EditRaise = 0, EditLower = 1, EditPaint = 2 };

    struct TerraMaterial {
        char FileName[128] = {};
        TTextureHandle Texture;
    };
    struct TerraSlot {
        int FullCount = 0, BlendCount = 0;  // triangles
        int Buffer = -1;
        uint32_t Capacity = 0;  // vertices the buffer holds
    };
    struct TerraPatch {
        int Col = 0, Row = 0, Width = 0, Height = 0;
        TBox Box;
        bool Dirty = true;
        TerraSlot Slots[kMaxMaterials];
    };
    struct TerraBrushCell {
        int Col, Row, Flag;
        float Weight;
    };

    TNode_Terra();
    ~TNode_Terra() override;
    TNode_Terra& operator=(const TNode_Terra& other);

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;

    // ---- editor panel "IDD_Terra" and brush strokes (TNode_TerraPanel.cpp) ----
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;
    void OnViewportClick(int x, int y) override;
    void PushToManipulator() override;
    void OnStart() override;
    // One call of the pointer while a brush mode is on: the brush follows the pointer, a press
    // over the view starts a stroke, a release ends it; paint re-picks at every call of a
    // stroke, raise and lower keep the cells of its first pick.
    void EditAt(const struct TTerraPointer& pointer);
    // Raise, lower or paint; choosing the mode that is on turns brushing off.
    void ToggleEditMode(int mode);
    void FillPanel();

    // ---- editing (the editor's panel and pointer call these) ----
    // Appends a user material and makes it current; false (logged) when all slots are taken.
    bool AddMaterial(const char* fileName);
    void ReplaceMaterial(int index, const char* fileName);
    // Removes user material index; later ones move down and the vertices follow them.
    void DeleteMaterial(int index);
    int MaterialCount() const { return int(Materials.size()); }
    // Resizes the grid keeping the overlapping cells; false (logged) for counts outside
    // 2..TTerraGrid::kMaxCount or sizes not above 0.
    bool ResizeGrid(float sizeX, float sizeZ, int numX, int numZ);
    // Picks at a screen point (0..1, y down) seen through view and projection and fills
    // BrushCells from the current brush; false when nothing was hit.
    bool Pick(float px, float py, const Matrix& view, const Matrix& projection);
    // One step of a held stroke: raise, lower or paint the brush cells.
    void StrokeStep(float dt);
    void SetBrush(int index);

    // Local height on the drawn surface; x and z in the terrain's own units.
    float HeightAt(float x, float z) const { return Grid.Height(x, z); }
    // The world matrix the terrain draws with.
    Matrix WorldMatrix() const;

    // Marks the patches whose triangles use vertices in [j0, j1] x [i0, i1] (and their
    // neighbours, whose normals change) and rebuilds them.
    void RebuildVertices(int j0, int i0, int j1, int i1);
    void RebuildAll();

    TTerraGrid Grid;
    std::vector<TerraMaterial> Materials;  // [0] is the base
    int CurrentMaterial = -1;
    float Tile = 0.5f;
    int Mode = EditNone;
    std::vector<TTerraBrush> Brushes;
    int CurrentBrush = 0;
    std::vector<TerraBrushCell> BrushCells;
    bool MouseHeld = false;
    float FogR = 0.5f, FogG = 0.5f, FogB = 0.5f;
    float FogDistance = 300.0f;
    bool IsFogged = true;
    std::vector<TerraPatch> Patches;
    // Bumped by every geometry change: the modifiers rebuild what they laid on the ground.
    int GeometryVersion = 0;
    // Patches rebuilt since start (for tests and the benchmark).
    int PatchRebuilds = 0;

private:
    void LoadBrushes();
    void LoadMaterialTexture(TerraMaterial& m);
    void MakePatches();
    void BuildPatch(TerraPatch& patch);
    void FreeBuffers();
    void UpdateBounds();

    std::vector<Vec3> NormalCache;
    const void* BufferSource = nullptr;
};
