#pragma once
// The flat ocean ("FlatOcean"): a bump-mapped plane at height 0, drawn as 14 x 14 tiles of
// 512 units around the camera (render layer 11), with the same planar reflection and cube map as
// the wave ocean but no wave synthesis. Without vertex shader 2.0 it draws the "Water.ifl" list.
#include <memory>

#include "render/CTextureManager.h"
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class CBumpGenerator;

class TNode_FlatOcean : public TNode {
public:
    static constexpr int kTilesPerSide = 14;
    static constexpr float kTileSize = 512.0f;
    static constexpr int kGrid = 5;  // vertices per side
    static constexpr int kVertexCount = kGrid * kGrid;
    static constexpr int kTriangleCount = 32;
    static constexpr int kReflectionSize = 512;
    static constexpr int kBumpSize = 64;
    // Geometry this far below the surface still shows in the reflection, so the shore meets it.
    static constexpr float kClipBelow = 0.1f;

    static void DeclareProperties(TPropertyTable<TNode_FlatOcean>& t);
    // The 25 vertices (36-byte mesh vertices) and 96 indices of one tile.
    static void FillVertices(void* out, bool shaderPath);
    static void FillIndices(uint16_t* out);
    // The corner of the tile block around a camera coordinate: the 512-unit tile holding it.
    static float TileBase(float camera);

    TNode_FlatOcean();
    ~TNode_FlatOcean() override;
    TNode_FlatOcean& operator=(const TNode_FlatOcean&) = delete;

    void Init() override;
    void Release() override;
    void AfterLoad() override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void OnServicesChanged() override;
    void Update(float dt) override;
    void Render() override;
    // Shows or hides "IDD_FlatOcean"; its values are edited in the property rollouts.
    void ShowPanel(bool show) override;

    bool ShaderPath() const;
    // Tile (tx, tz), each 0..13, around the scene camera.
    Matrix TileMatrix(int tx, int tz) const;
    const char* Technique() const { return Transparency ? "FlatOceanBlend" : "FlatOcean"; }

    TTextureFile Cubemap;
    TColor WaterColor{0.07f, 0.57f, 0.86f, 1};
    bool Transparency = false;
    float Power = 1.0f;
    float FreshnelK = 1.0f;
    float BumpScale = 1.0f;
    float BumpSpeed = 1.27f;
    float Falloff = 0.607f;
    int Octaves = 8;

    int VertexBuffer = -1;
    int IndexBuffer = -1;
    TTextureHandle DepthSurface, ReflectionTarget, WaterList, CubeTexture;
    std::unique_ptr<CBumpGenerator> Bump;

private:
    void CreateResources();
    void ReleaseResources();
    void LoadTextures();
    void RenderShaded();
    void RenderFixed();
    const void* ResourceSource = nullptr;
};
