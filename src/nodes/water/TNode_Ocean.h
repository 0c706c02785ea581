#pragma once
// The wave ocean ("Ocean"): one FFT-synthesised wave tile redrawn 14 x 14 times around the
// camera (render layer 0), shaded with an animated bump map, a cube map, the planar reflection of
// the scene's reflected geometry and a foam list. Commands fade the wave, drift and reflection
// values. Without vertex shader 2.0 a fixed path draws the tiles with the foam list only.
#include <memory>

#include "nodes/water/OceanWaves.h"
#include "render/CTextureManager.h"
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class CBumpGenerator;

class TNode_Ocean : public TNode {
public:
    static constexpr int kTilesPerSide = 14;
    static constexpr int kReflectionSize = 512;
    static constexpr int kBumpSize = 64;
    // The command-driven values, in the order of Fades.
    enum Faded { FadeHeight, FadeScale, FadeChoppy, FadeDriftX, FadeDriftZ, FadePenaPow, FadeRefPow, FadeCount };
    struct TFade {
        float Target = 0, Rate = 1, Saved = 0;
    };

    static void DeclareProperties(TPropertyTable<TNode_Ocean>& t);

    TNode_Ocean();
    ~TNode_Ocean() override;
    // The node holds device resources of its own: copies are not made.
    TNode_Ocean& operator=(const TNode_Ocean&) = delete;

    void Init() override;
    void Release() override;
    void AfterLoad() override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void OnServicesChanged() override;
    void Update(float dt) override;
    void Render() override;
    // Shows or hides "IDD_Ocean"; its values are edited in the property rollouts.
    void ShowPanel(bool show) override;
    void OnStart() override;
    void OnStop() override;
    // "setWave", "setDir", "setRefl"; the rest go to the base node.
    void Command(const char* name, int count, const TCommandParam* params) override;

    float& Value(Faded which);
    // Whether the shaded path runs (a device with vertex shader 2.0).
    bool ShaderPath() const;
    // Tile (tx, tz), each 0..13, of the block around the scene camera.
    Matrix TileMatrix(int tx, int tz) const;
    // The same tile matrix for a tile origin ox, oz (multiples of 128) and a block corner.
    Matrix TileMatrixAt(float ox, float oz, float baseX, float baseZ) const;

    TTextureFile Cubemap;
    TTextureFile Foam;
    TColor WaterColor{11 / 255.0f, 26 / 255.0f, 25 / 255.0f, 1};
    TColor EnvColor{107 / 255.0f, 134 / 255.0f, 159 / 255.0f, 1};
    float WaveHeight = 0.25f;
    float TileScale = 1.0f;
    float Choppy = 0.4f;
    float DriftX = -3.0f;
    float DriftZ = 0;
    float OffsetY = 0;
    float RefPow = 1.0f;
    float PenaPow = 0.15f;

    double Time = 0;
    float DriftOffsetX = 0, DriftOffsetZ = 0;
    TFade Fades[FadeCount];
    TOceanWaves Waves;

    int VertexBuffer = -1;
    int IndexBuffer = -1;
    TTextureHandle DepthSurface, ReflectionTarget, FoamTexture, CubeTexture;
    std::unique_ptr<CBumpGenerator> Bump;

private:
    void CreateResources();
    void ReleaseResources();
    void LoadTextures();
    void SetDefaults();
    void RenderShaded();
    void RenderFixed();
    const void* ResourceSource = nullptr;  // the buffer manager the buffers belong to
};
