/*
 * Turns live particles into textured quads and draws them in one batch. Each frame Render locks
 * the node's vertex buffer, BuildVertices fills it from the particle slots, and the effect draws
 * what was written. Texture and buffer come from the scene's services, and the node remembers
 * which managers supplied them, so OnServicesChanged can renew them when the services are
 * replaced.
 */
#include "nodes/env/TNode_ParticaleEmmiter.h"

#include <algorithm>

#include "nodes/env/QuadTemplate.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

const char* const kRotationKeys[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

}  // namespace

// With a shared buffer index both nodes would write into one buffer and release it twice, so the
// own index and its manager are held across the copy. The texture is loaded anew through this
// node's own scene, which may have other services than the source's.
TNode_ParticaleEmmiter& TNode_ParticaleEmmiter::operator=(const TNode_ParticaleEmmiter& o) {
    if (this == &o) return *this;
    const int ownBuffer = VertexBuffer;
    CBufferManager* ownSource = BufferSource;
    TParticleEmitter::operator=(o);
    VertexBuffer = ownBuffer;
    BufferSource = ownSource;
    CopyText(TexName, o.TexName);
    UseAlpha = o.UseAlpha;
    LoadTexture(TexName);
    return *this;
}

void TNode_ParticaleEmmiter::Init() {
    TParticleEmitter::Init();
    CopyText(TexName, "particle.jpg");
    UseAlpha = false;
    LoadTexture(TexName);
    MakeBuffer();
}

void TNode_ParticaleEmmiter::Release() {
    // The buffer goes back to the manager that made it, which need not be the one the scene offers
    // now.
    if (BufferSource) BufferSource->ReleaseVertexBuffer(VertexBuffer);
    BufferSource = nullptr;
    VertexBuffer = -1;
    TParticleEmitter::Release();
}

// Can be called repeatedly: a buffer that still exists in the current manager is kept. An index
// means something only to the manager that issued it, so on a change of manager the old buffer is
// released there and the index reset before a new one is made.
void TNode_ParticaleEmmiter::MakeBuffer() {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (BufferSource && BufferSource != buffers) {
        BufferSource->ReleaseVertexBuffer(VertexBuffer);
        VertexBuffer = -1;
    }
    BufferSource = buffers;
    if (buffers && !buffers->VertexBuffer(VertexBuffer)) {
        VertexBuffer = -1;
        buffers->CreateVertexBuffer(VertexBuffer, kFormatMesh44, kVertexCount);
    }
}

void TNode_ParticaleEmmiter::LoadTexture(const char* name) {
    char file[128];
    // Callers pass TexName itself as the name, so it goes through a local copy rather than being
    // copied onto itself.
    CopyText(file, name);
    CopyText(TexName, file);
    CTextureManager* textures = ServicesOf(Scene).Textures;
    TextureSource = textures;
    Texture = CTextureManager::LoadOrName(textures, TexName, kTextureFolder);
}

void TNode_ParticaleEmmiter::OnServicesChanged() {
    // Reloads the texture when the manager differs; MakeBuffer makes the same check for the
    // buffer.
    if (ServicesOf(Scene).Textures != TextureSource) LoadTexture(TexName);
    MakeBuffer();
}

void TNode_ParticaleEmmiter::WriteProperties(TSceneWriter& w) {
    TNode::WriteProperties(w);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.Real(5, kRotationKeys[r][c], Rotation.m[r][c]);
    w.Text(5, "TexName", TexName);
    w.Bool(5, "UseAlpha", UseAlpha);
}

void TNode_ParticaleEmmiter::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadReal(e, kRotationKeys[r][c], Rotation.m[r][c]);
    char file[128] = {};
    if (ReadText(e, "TexName", file)) LoadTexture(file);
    ReadBool(e, "UseAlpha", UseAlpha);
    Dirty = 2;
}

uint32_t TNode_ParticaleEmmiter::ParticleColor(const TParticle& p) const {
    // Clamped before the cast, because converting a negative float to unsigned is undefined.
    // Brightness 200 gives 120 (0x78): 0x78FFFFFF with UseAlpha, 0x78787878 without. Full
    // brightness gives 153.
    const float b = std::clamp(Brightness(p, WhenBlend), 0.0f, 255.0f);
    const uint32_t a = static_cast<uint32_t>(b * 0.6f) & 0xFF;
    return UseAlpha ? (a << 24) | 0xFFFFFF : (a << 24) | (a << 16) | (a << 8) | a;
}

int TNode_ParticaleEmmiter::BuildVertices(TParticleVertex* out, const Matrix& view) {
    int quads = 0;
    for (TParticle& p : Particles) {
        if (!p.Alive) continue;
        const Vec3& c = p.Position;
        // The particle's depth in view space, from the third column because vectors multiply from
        // the left. Particles on either side of the camera plane pass; those exactly on it are
        // left out.
        if (c.x * view._13 + c.y * view._23 + c.z * view._33 + view._43 == 0) continue;
        // Linear in age: from size 1 to 3, at age 1 of 4, the size is 1.5. A lifetime of 0 stays
        // at InitSize instead of dividing by zero. The result is stored in the particle, so
        // building vertices changes it.
        p.Size = p.InitSize + (p.FinalSize - p.InitSize) * (p.Lifetime > 0 ? p.Age / p.Lifetime : 0);
        const uint32_t color = ParticleColor(p);
        for (const TQuadCorner& q : kQuadTemplate) {
            // The output pointer moves on for drawn particles alone, so skipped slots leave no
            // gaps and one draw call from vertex 0 covers them all.
            TParticleVertex& v = *out++;
            v.Corner[0] = q.x;
            v.Corner[1] = q.y;
            v.Corner[2] = 0;
            v.Centre[0] = c.x;
            v.Centre[1] = c.y;
            v.Centre[2] = c.z;
            v.Color = color;
            v.U = q.u;
            v.V = q.v;
            v.RotSpeed = p.RotSpeed;
            v.HalfSize = p.Size / 2;
        }
        ++quads;
    }
    return quads;
}

void TNode_ParticaleEmmiter::Render() {
    DrawEditorDisplay();
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Transforms || !s.Device || !s.Buffers || !s.Effects) return;
    void* locked = s.Buffers->LockVertexBuffer(VertexBuffer);
    if (!locked) return;
    const int quads = BuildVertices(static_cast<TParticleVertex*>(locked), s.Transforms->GetView());
    // Unlocks before the empty check, so that a frame without particles does not leave the buffer
    // locked.
    s.Buffers->UnlockVertexBuffer(VertexBuffer, static_cast<uint32_t>(quads) * 6);
    if (quads == 0) return;

    s.Buffers->SetStream(0, VertexBuffer);
    if (s.Textures) s.Textures->Bind(0, Texture.Index);
    CEffectManager& effects = *s.Effects;
    const TEffectHandle effect = effects.Find("Particals");
    // The centres are world positions, whatever world transform an earlier draw left behind.
    const Matrix viewProj = s.Transforms->GetView() * s.Transforms->GetProjection();
    Matrix cameraTurn = s.Transforms->GetInvView();
    // Clearing the translation row leaves the camera's rotation, which turns the corners to face
    // it without shifting them.
    cameraTurn._41 = cameraTurn._42 = cameraTurn._43 = 0;
    effects.SetMatrix(effect, "matWorldViewProj", viewProj.Data());
    effects.SetMatrix(effect, "mRot", cameraTurn.Data());
    effects.SetFloat(effect, "fTime", EffectTime);
    effects.Begin(effect, Technique());
    while (effects.NextPass(effect)) {
        // Six vertices make two triangles per quad: 10 quads are 60 vertices and 20 triangles.
        s.Device->DrawPrimitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(quads) * 2);
        effects.EndPass(effect);
    }
    effects.End(effect);
    if (s.Textures) s.Textures->Bind(0, -1);
}
