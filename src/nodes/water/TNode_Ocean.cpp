/*
 * Animates one tile of waves and draws it many times to form a sea around the camera. Update moves
 * the faded values, synthesises the waves and rewrites the vertex buffer; Render then draws that
 * buffer by the shaded or the fixed path, as ShaderPath decides. Commands only set fade targets,
 * which Update approaches while the scene runs. Buffer indices belong to the manager that issued
 * them, so ResourceSource records it and is compared before they are released or rebuilt.
 */
#include "nodes/water/TNode_Ocean.h"

#include <cmath>

#include "gui/GuiManager.h"
#include "nodes/env/CommandNumbers.h"
#include "nodes/water/WaterReflection.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CBumpGenerator.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/MoveTowards.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kTextureFolder = "Data/Textures/";
constexpr const char* kFoamFolder = "Data/Textures/Water2/";
// Seven tiles of 128 lie on the negative side, so 14 tiles span -896 to 896 relative to the
// block's corner.
constexpr float kFirstTile = -896.0f;  // origins -896, -768, ..., 768

// An empty file name means that no texture is wanted.
bool ValidTexture(const TTextureFile& f) { return f.File[0] != 0; }

}  // namespace

// Time, the drift offsets and the fades are not declared: they are running state, which
// SetDefaults resets.
void TNode_Ocean::DeclareProperties(TPropertyTable<TNode_Ocean>& t) {
    t.Texture("Cubemap", "Textures", &TNode_Ocean::Cubemap);
    t.Texture("foam", "Textures", &TNode_Ocean::Foam);
    t.Color("Water_color", "Colors", &TNode_Ocean::WaterColor);
    t.Color("Env_color", "Colors", &TNode_Ocean::EnvColor);
    t.Float("Height", "Wave properties", &TNode_Ocean::WaveHeight);
    t.Float("scale", "Wave properties", &TNode_Ocean::TileScale);
    t.Float("Chopy", "Wave properties", &TNode_Ocean::Choppy);
    t.Float("deltaX", "Wave properties", &TNode_Ocean::DriftX);
    t.Float("deltaZ", "Wave properties", &TNode_Ocean::DriftZ);
    t.Float("OffsetY", "Wave properties", &TNode_Ocean::OffsetY);
    t.Float("refPow", "Wave properties", &TNode_Ocean::RefPow);
    t.Float("penaPow", "Wave properties", &TNode_Ocean::PenaPow);
}

TNode_Ocean::TNode_Ocean() = default;
TNode_Ocean::~TNode_Ocean() = default;

void TNode_Ocean::SetDefaults() {
    CopyText(Cubemap.File, "cubemap.dds");
    CopyText(Cubemap.Folder, kTextureFolder);
    CopyText(Foam.File, "water.ifl");
    CopyText(Foam.Folder, kFoamFolder);
    WaterColor = TColor{11 / 255.0f, 26 / 255.0f, 25 / 255.0f, 1};
    EnvColor = TColor{107 / 255.0f, 134 / 255.0f, 159 / 255.0f, 1};
    WaveHeight = 0.25f;
    TileScale = 1.0f;
    Choppy = 0.4f;
    DriftX = -3.0f;
    DriftZ = 0;
    OffsetY = 0;
    RefPow = 1.0f;
    PenaPow = 0.15f;
    Time = 0;
    DriftOffsetX = DriftOffsetZ = 0;
    // Must follow the assignments above. Each target starts equal to its value, so nothing moves
    // until a command arrives; a target left at 0 would pull the value towards 0 once the scene
    // runs.
    for (int i = 0; i < FadeCount; ++i) Fades[i] = TFade{Value(Faded(i)), 1.0f, Value(Faded(i))};
}

void TNode_Ocean::Init() {
    RenderOrder = 0;
    // Comes before LoadTextures, which needs the file names set here. ReadProperties may replace
    // them later and then loads again.
    SetDefaults();
    Waves.Init();
    if (Scene) Scene->RegisterRender(this, 0);
    CreateResources();
    LoadTextures();
}

void TNode_Ocean::Release() {
    ReleaseResources();
    if (Scene) Scene->UnregisterRender(this);
}

// Returns a reference so that fades can read and write the fields by index. The default case
// serves FadeRefPow.
float& TNode_Ocean::Value(Faded which) {
    switch (which) {
    case FadeHeight: return WaveHeight;
    case FadeScale: return TileScale;
    case FadeChoppy: return Choppy;
    case FadeDriftX: return DriftX;
    case FadeDriftZ: return DriftZ;
    case FadePenaPow: return PenaPow;
    default: return RefPow;
    }
}

bool TNode_Ocean::ShaderPath() const {
    const TSceneServices& s = ServicesOf(Scene);
    return s.Device && s.Device->IsVertexShaderSupported(2, 0);
}

void TNode_Ocean::CreateResources() {
    const TSceneServices& s = ServicesOf(Scene);
    ResourceSource = s.Buffers;
    // Old indices are forgotten here, not released, so the caller must have released them or know
    // that their manager was replaced.
    VertexBuffer = IndexBuffer = -1;
    DepthSurface = ReflectionTarget = TTextureHandle();
    Bump.reset();
    if (s.Buffers && s.Buffers->CreateVertexBuffer(VertexBuffer, kFormatMesh36, TOceanWaves::kVertexCount) &&
        s.Buffers->CreateIndexBuffer(IndexBuffer, TOceanWaves::kIndexCount)) {
        // The indices are written once, while the vertices are refilled on each Update. A failed
        // lock skips the fill.
        if (uint16_t* p = s.Buffers->LockIndexBuffer(IndexBuffer)) {
            TOceanWaves::FillIndices(p);
            s.Buffers->UnlockIndexBuffer(IndexBuffer);
        }
    }
    if (s.Textures) {
        DepthSurface = s.Textures->Create(kReflectionSize, kReflectionSize, 5, FMT_D24S8, true);
        // The format carries alpha because the water tells reflected geometry from empty
        // background by it. The size equals that of the depth surface, as the two are set together
        // for the reflection pass.
        ReflectionTarget = s.Textures->Create(kReflectionSize, kReflectionSize, 3, FMT_A8R8G8B8);
    }
    // The generator is given references to these services, so it is made only when all of them
    // exist; ShaderPath already implies the device.
    if (ShaderPath() && s.Textures && s.Effects && s.Buffers) {
        Bump = std::make_unique<CBumpGenerator>(*s.Device, *s.Textures, *s.Effects, *s.Buffers);
        Bump->Create(kBumpSize, kBumpSize);
    }
}

void TNode_Ocean::ReleaseResources() {
    const TSceneServices& s = ServicesOf(Scene);
    // An index means something only to the manager that issued it. If another manager is in place
    // now, the numbers are just dropped, since releasing them there could free someone else's
    // buffers.
    if (s.Buffers && s.Buffers == ResourceSource) {
        if (VertexBuffer >= 0) s.Buffers->ReleaseVertexBuffer(VertexBuffer);
        if (IndexBuffer >= 0) s.Buffers->ReleaseIndexBuffer(IndexBuffer);
    }
    VertexBuffer = IndexBuffer = -1;
    if (Bump && s.Buffers == ResourceSource) Bump->Release();
    Bump.reset();
}

void TNode_Ocean::LoadTextures() {
    CTextureManager* textures = ServicesOf(Scene).Textures;
    FoamTexture = ValidTexture(Foam) ? CTextureManager::LoadOrName(textures, Foam.File, Foam.Folder) : TTextureHandle();
    CubeTexture = TTextureHandle();
    // The cube map is used by the shaded path alone, so the fixed path keeps an empty handle.
    if (ShaderPath() && ValidTexture(Cubemap)) CubeTexture = CTextureManager::LoadOrName(textures, Cubemap.File, Cubemap.Folder);
}

void TNode_Ocean::AfterLoad() { LoadTextures(); }

void TNode_Ocean::ReadProperties(const tinyxml2::XMLElement* properties) {
    TNode::ReadProperties(properties);
    // Runs after the base class has read the properties, as these may name other files.
    LoadTextures();
}

void TNode_Ocean::OnServicesChanged() {
    if (ServicesOf(Scene).Buffers != ResourceSource) {
        Bump.reset();  // made on the old managers, which may be gone
        CreateResources();
    }
    // Done even when the buffer manager is unchanged, because other services may have been
    // replaced.
    LoadTextures();
}

void TNode_Ocean::Update(float dt) {
    if (Dirty > 0) --Dirty;
    if (Bump) {
        Bump->Advance(dt);
        Bump->Render();
    }
    // Fades advance only in a running scene, whereas the drift and the waves below also move while
    // it is stopped.
    if (Scene && Scene->IsSceneRunning())
        for (int i = 0; i < FadeCount; ++i) Value(Faded(i)) = MoveTowards(Value(Faded(i)), Fades[i].Target, Fades[i].Rate, dt);
    DriftOffsetX = WrapDrift(DriftOffsetX, DriftX, dt);
    DriftOffsetZ = WrapDrift(DriftOffsetZ, DriftZ, dt);
    // Time is a running sum, so a single NaN or infinite step would spoil it for good; such a step
    // is left out.
    if (std::isfinite(dt)) Time += dt;
    Waves.Synthesize(Time, Choppy, WaveHeight);
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Buffers && VertexBuffer >= 0) {
        // If the lock fails, the buffer is not refilled in this step.
        if (void* p = s.Buffers->LockVertexBuffer(VertexBuffer)) {
            Waves.FillVertices(static_cast<TOceanVertex*>(p), WaveHeight, ShaderPath());
            s.Buffers->UnlockVertexBuffer(VertexBuffer);
        }
    }
}

Matrix TNode_Ocean::TileMatrixAt(float ox, float oz, float baseX, float baseZ) const {
    Matrix m = MatrixScaling(TileScale, TileScale, TileScale);
    // The offset is scaled together with the mesh, so neighbouring tiles still meet: at scale 2 a
    // tile is 256 wide, and origins -896 and -768 land at -1792 and -1536. OffsetY is not scaled
    // and remains the water level in world units.
    m._41 = (ox + DriftOffsetX + baseX) * TileScale;
    m._42 = OffsetY;
    m._43 = (oz + DriftOffsetZ + baseZ) * TileScale;
    return m;
}

Matrix TNode_Ocean::TileMatrix(int tx, int tz) const {
    const TSceneCamera cam = Scene ? Scene->SceneCamera : TSceneCamera();
    const float tile = TOceanWaves::kTileSize;
    // Index 0 gives origin -896 and index 13 gives 768. The base derived from the camera makes the
    // block follow it; without a scene a default camera stands in.
    return TileMatrixAt(kFirstTile + tx * tile, kFirstTile + tz * tile, OceanTileBase(cam.X, TileScale),
                        OceanTileBase(cam.Z, TileScale));
}

void TNode_Ocean::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    // Both paths rely on this check and use the device, transforms and buffers untested. Effects
    // and textures may be absent and are tested where they are used.
    if (!s.Device || !s.Transforms || !s.Buffers || VertexBuffer < 0 || IndexBuffer < 0) return;
    if (ShaderPath()) RenderShaded();
    else RenderFixed();
}

void TNode_Ocean::RenderShaded() {
    const TSceneServices& s = ServicesOf(Scene);
    CRenderDevice& device = *s.Device;
    TReflectionSetup reflection;
    reflection.Target = ReflectionTarget.Index;
    reflection.Depth = DepthSurface.Index;
    // Mirroring and clipping share the water level, so only geometry above the water is reflected.
    // At level 2, a point at height 5 is mirrored to -1.
    reflection.MirrorY = reflection.ClipY = OffsetY;
    reflection.ClearColor = 0;  // alpha 0: no reflected geometry here
    // Has to finish before the ocean's effect begins and its buffers and textures are bound,
    // because the reflected nodes draw with state of their own and the pass switches target and
    // view.
    RenderWaterReflection(*Scene, reflection);
    if (!s.Effects) return;
    const TEffectHandle effect = s.Effects->Find("Ocean");
    // Without the effect the ocean is not drawn at all; there is no fall back to the fixed path.
    if (effect.Index < 0) return;

    const TSceneCamera& cam = Scene->SceneCamera;
    const float viewPosition[4] = {cam.X, cam.Y, cam.Z, 1};
    const float water[3] = {WaterColor.r, WaterColor.g, WaterColor.b};
    const float env[3] = {EnvColor.r, EnvColor.g, EnvColor.b};
    s.Effects->SetFloatArray(effect, "view_position", viewPosition, 4);
    s.Effects->SetFloatArray(effect, "waterColor", water, 3);
    s.Effects->SetFloatArray(effect, "waterColor2", env, 3);
    s.Effects->SetFloat(effect, "refPow", RefPow);
    s.Effects->SetFloat(effect, "penaPow", PenaPow);
    s.Effects->Begin(effect, "Ocean");
    s.Buffers->SetStream(0, VertexBuffer);
    s.Buffers->SetIndices(IndexBuffer);
    if (s.Textures) {
        // An index of -1 leaves the stage empty when there is no bump generator.
        s.Textures->Bind(0, Bump ? Bump->GetNormalMap().Index : -1);
        s.Textures->Bind(1, CubeTexture.Index);
        s.Textures->Bind(2, ReflectionTarget.Index);
        s.Textures->Bind(3, FoamTexture.Index);
    }
    const Matrix viewProj = s.Transforms->GetView() * s.Transforms->GetProjection();
    while (s.Effects->NextPass(effect)) {
        for (int tx = 0; tx < kTilesPerSide; ++tx) {
            for (int tz = 0; tz < kTilesPerSide; ++tz) {
                const Matrix tile = TileMatrix(tx, tz);
                const Matrix wvp = tile * viewProj;
                s.Effects->SetMatrix(effect, "loc_matrix", tile.Data());
                s.Effects->SetMatrix(effect, "view_proj_matrix", wvp.Data());
                // The matrices change inside an open pass, so they are committed before each of
                // the 196 tile draws.
                s.Effects->Commit(effect);
                device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, TOceanWaves::kVertexCount, 0, TOceanWaves::kTriangleCount);
            }
        }
        s.Effects->EndPass(effect);
    }
    s.Effects->End(effect);
    // Stage 2 holds the reflection target, which the next reflection pass renders into; it must
    // not still be bound as a texture then.
    if (s.Textures)
        for (uint32_t stage = 0; stage < 4; ++stage) s.Textures->Bind(stage, -1);
}

void TNode_Ocean::RenderFixed() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Textures) s.Textures->Bind(0, FoamTexture.Index);
    s.Buffers->SetStream(0, VertexBuffer);
    s.Buffers->SetIndices(IndexBuffer);
    for (int tx = 0; tx < kTilesPerSide; ++tx) {
        for (int tz = 0; tz < kTilesPerSide; ++tz) {
            s.Transforms->SetWorld(TileMatrix(tx, tz));
            s.Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, TOceanWaves::kVertexCount, 0, TOceanWaves::kTriangleCount);
        }
    }
    // Puts the identity back, or later fixed-function draws would inherit the last tile's scale
    // and offset.
    s.Transforms->SetWorld(Matrix());
    if (s.Textures) s.Textures->Bind(0, -1);
}

void TNode_Ocean::OnStart() {
    // Remembers the values for OnStop and cancels any fade set while the scene was stopped.
    for (int i = 0; i < FadeCount; ++i) Fades[i] = TFade{Value(Faded(i)), 1.0f, Value(Faded(i))};
}

void TNode_Ocean::OnStop() {
    // Assigns from right to left: the saved value goes into the target and then into the field, so
    // no fade is left pending.
    for (int i = 0; i < FadeCount; ++i) Value(Faded(i)) = Fades[i].Target = Fades[i].Saved;
}

// Finds the name in a table of fades, ignoring case. A known command with bad parameters ends here
// without reaching the base node; an unknown name is passed on.
void TNode_Ocean::Command(const char* name, int count, const TCommandParam* params) {
    static const struct {
        const char* Name;
        int Values;  // how many targets before the time
        Faded Targets[3];
    } kCommands[] = {
        {"setWave", 3, {FadeHeight, FadeScale, FadeChoppy}},
        {"setDir", 2, {FadeDriftX, FadeDriftZ, FadeCount}},
        {"setRefl", 2, {FadePenaPow, FadeRefPow, FadeCount}},
    };
    for (const auto& c : kCommands) {
        if (!EqualNoCase(name, c.Name)) continue;
        if (!HasParams(name, count, c.Values + 1)) return;
        // Room for the longest command, three targets and the time. For setDir with 5, 0, 2 the
        // targets are v[0] and v[1], and the time is v[2].
        float v[4];
        // All numbers are parsed before any fade is touched, so one bad parameter leaves every
        // fade as it was.
        for (int i = 0; i <= c.Values; ++i)
            if (!CommandNumber(name, params, i, v[i])) return;
        const float time = v[c.Values];
        for (int i = 0; i < c.Values; ++i) {
            TFade& f = Fades[c.Targets[i]];
            f.Target = v[i];
            // The rate is worked out from the value as it stands now, so a new command can take
            // over in the middle of a fade.
            f.Rate = FadeRate(Value(c.Targets[i]), f.Target, time);
        }
        return;
    }
    TNode::Command(name, count, params);
}

void TNode_Ocean::ShowPanel(bool show) {
    if (GuiManager* gui = ServicesOf(Scene).Gui) gui->Show("IDD_Ocean", show);
}
