/*
 * Draws a flat sea at height 0 by repeating one small grid mesh in a block of tiles that follows
 * the camera. CreateResources fills the mesh buffers and makes the render targets and, on the
 * shader path, the bump generator; LoadTextures is separate, so that property changes can reload
 * textures alone. Update renders the animated normal map, and Render then takes the shaded or the
 * fixed path. The buffer handles belong to the manager kept in ResourceSource and mean nothing to
 * another one.
 */
#include "nodes/water/TNode_FlatOcean.h"

#include <algorithm>
#include <cmath>

#include "gui/GuiManager.h"
#include "nodes/env/ColorBytes.h"
#include "nodes/water/OceanWaves.h"
#include "nodes/water/WaterReflection.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CBumpGenerator.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kTextureFolder = "Data/Textures/";
constexpr const char* kWaterFolder = "Data/Textures/Water2/";
constexpr float kFirstTile = -3584.0f;  // origins -3584, -3072, ..., 3072

}  // namespace

// Most of these values are read afresh in Update or RenderShaded, so an edit shows without further
// work. Cubemap is different: a new file name has no effect until LoadTextures runs.
void TNode_FlatOcean::DeclareProperties(TPropertyTable<TNode_FlatOcean>& t) {
    t.Texture("Cubemap", "Properties", &TNode_FlatOcean::Cubemap);
    t.Color("Water_color", "Properties", &TNode_FlatOcean::WaterColor);
    t.Bool("Transparency", "Properties", &TNode_FlatOcean::Transparency);
    t.Float("Power", "Properties", &TNode_FlatOcean::Power);
    t.Float("freshnelK", "Properties", &TNode_FlatOcean::FreshnelK);
    t.Float("bump_scale", "Properties", &TNode_FlatOcean::BumpScale);
    t.Float("bump_speed", "Properties", &TNode_FlatOcean::BumpSpeed);
    t.Float("Falloff", "Properties", &TNode_FlatOcean::Falloff);
    t.Int("Octaves", "Properties", &TNode_FlatOcean::Octaves);
}

// Writes 25 vertices in the 36-byte layout that kFormatMesh36 expects. Positions run from 0 to 512
// in steps of 128. Texture coordinates reach 20 or 110 at the far edge, whole numbers, so a
// wrapping texture meets itself at the next tile.
void TNode_FlatOcean::FillVertices(void* out, bool shaderPath) {
    auto* v = static_cast<TOceanVertex*>(out);
    const float uv = shaderPath ? 5.0f : 27.5f;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            v[i * kGrid + j] = TOceanVertex{128.0f * i, 0, 128.0f * j, 0, 1, 0,
                                            shaderPath ? 0xFFFFFFFFu : 0xFFAAAAFFu, uv * i, uv * j};
}

// Makes 4 x 4 cells of two triangles each, 96 indices in all. The first cell gives 0, 1, 6 and 0,
// 6, 5.
void TNode_FlatOcean::FillIndices(uint16_t* out) {
    for (int k = 0; k < kGrid - 1; ++k) {
        for (int m = 0; m < kGrid - 1; ++m) {
            const uint16_t f = uint16_t(kGrid * k + m);
            const uint16_t quad[6] = {f, uint16_t(f + 1), uint16_t(f + kGrid + 1), f, uint16_t(f + kGrid + 1),
                                      uint16_t(f + kGrid)};
            out = std::copy(quad, quad + 6, out);
        }
    }
}

// Rounds down for negative positions too: 700 gives 512 and -10 gives -512. A camera that is not
// finite counts as being at the origin.
float TNode_FlatOcean::TileBase(float camera) {
    if (!std::isfinite(camera)) return 0;
    return std::floor(camera / kTileSize) * kTileSize;
}

// Constructor and destructor are defined here because unique_ptr needs the complete CBumpGenerator
// to delete it, and the header only declares that class.
TNode_FlatOcean::TNode_FlatOcean() = default;
TNode_FlatOcean::~TNode_FlatOcean() = default;

// The default cube map name has to be set before LoadTextures reads it.
void TNode_FlatOcean::Init() {
    RenderOrder = 11;
    CopyText(Cubemap.File, "cubemap.dds");
    CopyText(Cubemap.Folder, kTextureFolder);
    if (Scene) Scene->RegisterRender(this, 11);
    CreateResources();
    LoadTextures();
}

void TNode_FlatOcean::Release() {
    ReleaseResources();
    if (Scene) Scene->UnregisterRender(this);
}

// Decides the vertex colours and coordinates when the buffer is filled, and is asked again on
// every Render. A true result also means that Device is not null, which CreateResources relies on.
bool TNode_FlatOcean::ShaderPath() const {
    const TSceneServices& s = ServicesOf(Scene);
    return s.Device && s.Device->IsVertexShaderSupported(2, 0);
}

void TNode_FlatOcean::CreateResources() {
    const TSceneServices& s = ServicesOf(Scene);
    // Remembered so that ReleaseResources and OnServicesChanged can tell whether the handles still
    // belong to the current manager.
    ResourceSource = s.Buffers;
    // Old handles are dropped here without being released, so a caller that still owns valid
    // buffers must run ReleaseResources first.
    VertexBuffer = IndexBuffer = -1;
    DepthSurface = ReflectionTarget = TTextureHandle();
    Bump.reset();
    if (s.Buffers && s.Buffers->CreateVertexBuffer(VertexBuffer, kFormatMesh36, kVertexCount) &&
        s.Buffers->CreateIndexBuffer(IndexBuffer, kTriangleCount * 3)) {
        if (void* p = s.Buffers->LockVertexBuffer(VertexBuffer)) {
            FillVertices(p, ShaderPath());
            s.Buffers->UnlockVertexBuffer(VertexBuffer);
        }
        if (uint16_t* p = s.Buffers->LockIndexBuffer(IndexBuffer)) {
            FillIndices(p);
            s.Buffers->UnlockIndexBuffer(IndexBuffer);
        }
    }
    if (s.Textures) {
        // The depth surface has the size of the colour target because the two are used together in
        // the reflection pass.
        DepthSurface = s.Textures->Create(kReflectionSize, kReflectionSize, 5, FMT_D24S8, false);
        ReflectionTarget = s.Textures->Create(kReflectionSize, kReflectionSize, 3, FMT_A8R8G8B8);
    }
    if (ShaderPath() && s.Textures && s.Effects && s.Buffers) {
        Bump = std::make_unique<CBumpGenerator>(*s.Device, *s.Textures, *s.Effects, *s.Buffers);
        Bump->Create(kBumpSize, kBumpSize);
    }
}

void TNode_FlatOcean::ReleaseResources() {
    const TSceneServices& s = ServicesOf(Scene);
    // Indices from another manager could name someone else's buffers in this one, so they are
    // released only where they were made.
    if (s.Buffers && s.Buffers == ResourceSource) {
        if (VertexBuffer >= 0) s.Buffers->ReleaseVertexBuffer(VertexBuffer);
        if (IndexBuffer >= 0) s.Buffers->ReleaseIndexBuffer(IndexBuffer);
    }
    VertexBuffer = IndexBuffer = -1;
    if (Bump && s.Buffers == ResourceSource) Bump->Release();
    Bump.reset();
}

void TNode_FlatOcean::LoadTextures() {
    CTextureManager* textures = ServicesOf(Scene).Textures;
    WaterList = CTextureManager::LoadOrName(textures, "Water.ifl", kWaterFolder);
    // Cleared first, so that an empty file name or the fixed path does not keep the previous cube
    // map.
    CubeTexture = TTextureHandle();
    if (ShaderPath() && Cubemap.File[0]) CubeTexture = CTextureManager::LoadOrName(textures, Cubemap.File, Cubemap.Folder);
}

void TNode_FlatOcean::AfterLoad() { LoadTextures(); }

void TNode_FlatOcean::ReadProperties(const tinyxml2::XMLElement* properties) {
    // The base class reads the values first; LoadTextures then sees the new Cubemap.
    TNode::ReadProperties(properties);
    LoadTextures();
}

void TNode_FlatOcean::OnServicesChanged() {
    // With a different buffer manager the old handles are abandoned, not released, and everything
    // is built again. Textures are reloaded in either case.
    if (ServicesOf(Scene).Buffers != ResourceSource) {
        Bump.reset();
        CreateResources();
    }
    LoadTextures();
}

void TNode_FlatOcean::Update(float dt) {
    if (Dirty > 0) --Dirty;
    if (!Bump) return;
    // The settings are copied before Advance and Render, so an edit already shapes this update's
    // normal map. Octaves is clamped because the property accepts any integer: 0 becomes 1.
    Bump->Persistence = Falloff;
    Bump->FrequencyStep = BumpSpeed;
    Bump->Octaves = std::clamp(Octaves, 1, CBumpGenerator::kMaxOctaves);
    Bump->Advance(dt);
    Bump->Render();
}

// The block moves in whole tiles, so the texture pattern stays fixed in the world while the camera
// moves. For camera X = 700 the base is 512: tile 0 starts at -3072, tile 7 at 512 under the
// camera, and the block ends at 4096.
Matrix TNode_FlatOcean::TileMatrix(int tx, int tz) const {
    const TSceneCamera cam = Scene ? Scene->SceneCamera : TSceneCamera();
    return MatrixTranslation(kFirstTile + tx * kTileSize + TileBase(cam.X), 0,
                             kFirstTile + tz * kTileSize + TileBase(cam.Z));
}

void TNode_FlatOcean::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    // Both paths use these services and buffers without testing them again.
    if (!s.Device || !s.Transforms || !s.Buffers || VertexBuffer < 0 || IndexBuffer < 0) return;
    if (ShaderPath()) RenderShaded();
    else RenderFixed();
}

void TNode_FlatOcean::RenderShaded() {
    const TSceneServices& s = ServicesOf(Scene);
    TReflectionSetup reflection;
    reflection.Target = ReflectionTarget.Index;
    reflection.Depth = DepthSurface.Index;
    reflection.MirrorY = 0;
    reflection.ClipY = -kClipBelow;
    reflection.ClearColor = PackArgb(WaterColor.a, WaterColor.r, WaterColor.g, WaterColor.b);
    reflection.CullClockwise = true;
    // Runs before the water's own textures and buffers are set, since it draws the scene into
    // ReflectionTarget. Where nothing is reflected, the target keeps the water colour it was
    // cleared to.
    RenderWaterReflection(*Scene, reflection);
    if (!s.Effects) return;
    const TEffectHandle effect = s.Effects->Find("FlatOcean");
    // Without the effect no water is drawn; there is no fallback to the fixed path.
    if (effect.Index < 0) return;

    const TSceneCamera& cam = Scene->SceneCamera;
    const float viewPosition[4] = {cam.X, cam.Y, cam.Z, 1};
    // The shader takes r, g, b, a, while PackArgb above takes alpha first.
    const float water[4] = {WaterColor.r, WaterColor.g, WaterColor.b, WaterColor.a};
    s.Effects->SetFloatArray(effect, "view_position", viewPosition, 4);
    s.Effects->SetFloatArray(effect, "waterColor", water, 4);
    s.Effects->SetFloat(effect, "power", Power);
    s.Effects->SetFloat(effect, "freshnelK", FreshnelK);
    s.Effects->SetFloat(effect, "bump_scale", BumpScale);
    s.Effects->Begin(effect, Technique());
    s.Buffers->SetStream(0, VertexBuffer);
    s.Buffers->SetIndices(IndexBuffer);
    if (s.Textures) {
        s.Textures->Bind(0, Bump ? Bump->GetNormalMap().Index : -1);
        s.Textures->Bind(1, CubeTexture.Index);
        s.Textures->Bind(2, ReflectionTarget.Index);
    }
    const Matrix viewProj = s.Transforms->GetView() * s.Transforms->GetProjection();
    while (s.Effects->NextPass(effect)) {
        for (int tx = 0; tx < kTilesPerSide; ++tx) {
            for (int tz = 0; tz < kTilesPerSide; ++tz) {
                const Matrix tile = TileMatrix(tx, tz);
                // Despite its name, view_proj_matrix receives tile * view * projection; loc_matrix
                // receives the tile's translation alone.
                const Matrix wvp = tile * viewProj;
                s.Effects->SetMatrix(effect, "loc_matrix", tile.Data());
                s.Effects->SetMatrix(effect, "view_proj_matrix", wvp.Data());
                // The matrices change inside an open pass, so they must be committed before each
                // of the 196 draws.
                s.Effects->Commit(effect);
                s.Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, kVertexCount, 0, kTriangleCount);
            }
        }
        s.Effects->EndPass(effect);
    }
    s.Effects->End(effect);
    // Unbinds the reflection texture above all: next frame it is a render target again, and
    // Direct3D does not allow a texture to be both at once.
    if (s.Textures)
        for (uint32_t stage = 0; stage < 3; ++stage) s.Textures->Bind(stage, -1);
}

void TNode_FlatOcean::RenderFixed() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Textures) s.Textures->Bind(0, WaterList.Index);
    s.Buffers->SetStream(0, VertexBuffer);
    s.Buffers->SetIndices(IndexBuffer);
    for (int tx = 0; tx < kTilesPerSide; ++tx) {
        for (int tz = 0; tz < kTilesPerSide; ++tz) {
            s.Transforms->SetWorld(TileMatrix(tx, tz));
            s.Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, kVertexCount, 0, kTriangleCount);
        }
    }
    // Keeps the last tile's translation from moving whatever is drawn next.
    s.Transforms->SetWorld(Matrix());
    if (s.Textures) s.Textures->Bind(0, -1);
}

void TNode_FlatOcean::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show("IDD_FlatOcean", show);
}
