/*
 * Draws a node's boards as camera-facing quads that add their light to the frame, all from one
 * vertex buffer and one draw call. The offsets in Boards are kept in the node's own turned frame;
 * BoardWorldPosition and LocalFromWorld convert between it and the world. Render calls FitBuffer
 * so that the buffer matches the list, then has BuildVertices refill it for the current view.
 * Update moves Power towards TargetPower while the scene runs, and BoardColor multiplies it with
 * each board's own power.
 */
#include "nodes/env/TNode_BillBoards.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nodes/env/QuadTemplate.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/MoveTowards.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

// The buffer handle and its manager are not assigned; FitBuffer gives this node a buffer of its
// own, sized for the boards just copied.
TNode_BillBoards& TNode_BillBoards::operator=(const TNode_BillBoards& o) {
    if (this == &o) return *this;
    TNode::operator=(o);
    Boards = o.Boards;
    CopyText(TexName, o.TexName);
    InitPower = o.InitPower;
    Power = o.Power;
    TargetPower = o.TargetPower;
    PowerRate = o.PowerRate;
    SelectedIndex = -1;
    LoadTexture(TexName);
    FitBuffer();
    return *this;
}

void TNode_BillBoards::Init() {
    RenderOrder = 11;
    ScaleXYZ = {0, 0, 0};
    Power = TargetPower = PowerRate = InitPower = 1;
    SelectedIndex = -1;
    LoadTexture("particle.jpg");
    if (Scene) Scene->RegisterRender(this, 11);
}

// The buffer goes back to the manager that made it, which need not be the current one. Clearing
// BufferSource keeps a second call from releasing it twice.
void TNode_BillBoards::Release() {
    if (BufferSource) BufferSource->ReleaseVertexBuffer(VertexBuffer);
    BufferSource = nullptr;
    VertexBuffer = -1;
    BufferVertices = 0;
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_BillBoards::LoadTexture(const char* name) {
    char file[128];
    // Callers pass TexName itself, so the name goes through a local copy to keep source and
    // destination from overlapping.
    CopyText(file, name);
    CopyText(TexName, file);
    CTextureManager* textures = ServicesOf(Scene).Textures;
    TextureSource = textures;
    Texture = CTextureManager::LoadOrName(textures, TexName, kTextureFolder);
}

// Keeps the buffer only if the manager is the same, still knows the handle, and the vertex count
// fits exactly: 100 boards need 600 vertices. If creation fails BufferVertices stays 0, so the
// next call tries again.
void TNode_BillBoards::FitBuffer() {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    const uint32_t wanted = static_cast<uint32_t>(Boards.size() * 6);
    const bool sameSource = BufferSource == buffers && buffers && buffers->VertexBuffer(VertexBuffer);
    if (sameSource && BufferVertices == wanted) return;
    if (BufferSource) BufferSource->ReleaseVertexBuffer(VertexBuffer);
    BufferSource = buffers;
    VertexBuffer = -1;
    BufferVertices = 0;
    if (!buffers || wanted == 0) return;
    if (buffers->CreateVertexBuffer(VertexBuffer, kFormatMesh36, wanted)) BufferVertices = wanted;
}

void TNode_BillBoards::OnServicesChanged() {
    if (ServicesOf(Scene).Textures != TextureSource) LoadTexture(TexName);
    FitBuffer();
}

void TNode_BillBoards::WriteProperties(TSceneWriter& w) {
    w.Text(5, "TexName", TexName);
    w.Real(5, "init_overall_power", InitPower);
    for (const BillBoard& b : Boards) {
        w.Line(5, "<BillBoard>\n");
        w.Real(6, "x", b.x);
        w.Real(6, "y", b.y);
        w.Real(6, "z", b.z);
        w.Real(6, "size", b.size);
        w.Real(6, "power", b.power);
        w.Line(5, "</BillBoard>\n");
    }
}

void TNode_BillBoards::ReadProperties(const tinyxml2::XMLElement* e) {
    char file[128] = {};
    // The present name is the starting value, and the texture is loaded once, at the end.
    CopyText(file, TexName);
    ReadText(e, "TexName", file);
    ReadReal(e, "init_overall_power", InitPower);
    Boards.clear();
    size_t ignored = 0;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement("BillBoard"); c; c = c->NextSiblingElement("BillBoard")) {
        if (Boards.size() >= kMaxBoards) {
            ++ignored;
            continue;
        }
        BillBoard b{0, 0, 0, 0, 0};  // absent keys are 0
        ReadReal(c, "x", b.x);
        ReadReal(c, "y", b.y);
        ReadReal(c, "z", b.z);
        ReadReal(c, "size", b.size);
        ReadReal(c, "power", b.power);
        Boards.push_back(b);
    }
    if (ignored) Log().Write("BillBoards %s: %zu boards past the first %zu were left out", Name, ignored, kMaxBoards);
    SelectedIndex = -1;  // an index into the old list means nothing in the new one
    FitBuffer();
    LoadTexture(file);
}

void TNode_BillBoards::Update(float dt) {
    TNode::Update(dt);
    if (Scene && Scene->IsSceneRunning()) Power = MoveTowards(Power, TargetPower, PowerRate, dt);
}

// Setting the target as well ends any fade left from an earlier run.
void TNode_BillBoards::OnStart() { Power = TargetPower = InitPower; }

void TNode_BillBoards::OnStop() {
    // TargetPower may keep its old value here, because Update ignores it until the scene runs and
    // OnStart resets it.
    Power = InitPower;
    SetShow(true);
}

void TNode_BillBoards::Command(const char* name, int count, const TCommandParam* params) {
    if (EqualNoCase(name, "appear") || EqualNoCase(name, "vanish")) {
        if (count < 1) return;
        TargetPower = EqualNoCase(name, "appear") ? 1.0f : 0.0f;
        // With a time of 4 the rate is 0.25 a second, so "appear" from power 0.5 is done after 2
        // seconds. A time of zero or less gives a rate of 1.
        const float time = ParamReal(params[0]);
        // A full sweep takes the given time, wherever the power stands.
        PowerRate = time > 0 ? 1 / time : 1.0f;
    } else if (EqualNoCase(name, "setPower")) {
        if (count < 2) return;
        TargetPower = ParamReal(params[0]);
        // Here, unlike "appear", the rate depends on where Power stands now.
        PowerRate = FadeRate(Power, TargetPower, ParamReal(params[1]));
    } else {
        TNode::Command(name, count, params);
    }
}

uint32_t TNode_BillBoards::BoardColor(const BillBoard& board) const {
    // Powers above 1 (or below 0) from data or commands would wrap the byte.
    const float level = board.power * Power;
    // The finite test comes first because clamp lets NaN through and converting that to an integer
    // is undefined. Board power 2 at Power 0.25 gives 0.5, byte 127, and the multiplication
    // repeats it in all four channels: 0x7F7F7F7F.
    const uint32_t c = std::isfinite(level) ? static_cast<uint32_t>(std::clamp(level, 0.0f, 1.0f) * 255) : 0;
    return c * 0x01010101u;
}

// Turns the offset, then moves it; the node's scale plays no part.
Vec3 TNode_BillBoards::BoardWorldPosition(const BillBoard& b) const {
    return Vec3TransformNormal({b.x, b.y, b.z}, Rotation) + Position;
}

// Undoes BoardWorldPosition in reverse order, so the position comes off before the turn. Change
// the two together, or edited boards will jump.
Vec3 TNode_BillBoards::LocalFromWorld(const Vec3& world) const {
    Matrix inverse;
    if (!MatrixInverse(inverse, Rotation)) inverse = Matrix();
    return Vec3TransformNormal(world - Position, inverse);
}

// Needs room at out for six vertices per board. Skipped boards leave no gap, and the result counts
// boards written, not vertices.
int TNode_BillBoards::BuildVertices(TBoardVertex* out, const Matrix& view) const {
    Matrix turn = view;
    // Without its translation the view is a pure turn, and its inverse carries the quad's flat
    // corners from camera space into the world.
    turn._41 = turn._42 = turn._43 = 0;
    Matrix camera;
    if (!MatrixInverse(camera, turn)) camera = Matrix();
    const Vec3 normal = Vec3TransformNormal({0, 0, 1}, camera);
    int written = 0;
    for (const BillBoard& b : Boards) {
        const Vec3 p = BoardWorldPosition(b);
        // This sum is the centre's depth in view space; at exactly 0 it lies in the camera's
        // plane, where a perspective divide has no result.
        if (p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43 == 0) continue;
        const uint32_t color = BoardColor(b);
        // Template corners run from -1 to 1, so size 3 puts them at 1.5 either side of the centre.
        const float half = b.size / 2;
        for (const TQuadCorner& q : kQuadTemplate) {
            const Vec3 corner = Vec3TransformNormal({q.x * half, q.y * half, 0}, camera) + p;
            TBoardVertex& v = *out++;
            v.Position[0] = corner.x;
            v.Position[1] = corner.y;
            v.Position[2] = corner.z;
            v.Normal[0] = normal.x;
            v.Normal[1] = normal.y;
            v.Normal[2] = normal.z;
            v.Color = color;
            v.U = q.u;
            v.V = q.v;
        }
        ++written;
    }
    return written;
}

void TNode_BillBoards::Render() {
    if (Boards.empty()) return;
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Transforms || !s.Device || !s.Buffers) return;
    // Must come before the lock, since BuildVertices writes as many boards as the list holds and
    // does not check the buffer's size.
    FitBuffer();
    void* locked = s.Buffers->LockVertexBuffer(VertexBuffer);
    if (!locked) return;
    const int written = BuildVertices(static_cast<TBoardVertex*>(locked), s.Transforms->GetView());
    // Unlocking precedes the empty check, so the early return never leaves the buffer locked.
    s.Buffers->UnlockVertexBuffer(VertexBuffer, static_cast<uint32_t>(written) * 6);
    if (written == 0) return;

    CRenderDevice& d = *s.Device;
    const Matrix savedWorld = s.Transforms->GetWorld();
    const uint32_t savedZWrite = d.GetRenderState(RS_ZWRITEENABLE);
    const uint32_t savedSrc = d.GetRenderState(RS_SRCBLEND);
    const uint32_t savedDest = d.GetRenderState(RS_DESTBLEND);
    s.Transforms->SetWorld(Matrix::Identity());  // the corners are world positions
    s.Buffers->SetStream(0, VertexBuffer);
    // With depth writes off, overlapping boards add up instead of cutting each other out.
    d.SetRenderState(RS_ZWRITEENABLE, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    // The standing additive factors, set here rather than trusted: an earlier draw of the frame
    // may have changed them and not put them back.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    if (s.Textures) s.Textures->Bind(0, Texture.Index);
    d.DrawPrimitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(written) * 2);
    if (s.Textures) s.Textures->Bind(0, -1);
    d.SetRenderState(RS_SRCBLEND, savedSrc);
    d.SetRenderState(RS_DESTBLEND, savedDest);
    d.SetRenderState(RS_ZWRITEENABLE, savedZWrite);
    // Blending is switched off, not restored, so a later draw that needs it has to enable it.
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    s.Transforms->SetWorld(savedWorld);
}

// ---- editing ---------------------------------------------------------------------------------

BillBoard* TNode_BillBoards::SelectedBoard() {
    // The pointer leads into Boards and dies when the vector grows or shrinks.
    if (SelectedIndex < 0 || SelectedIndex >= static_cast<int>(Boards.size())) return nullptr;
    return &Boards[static_cast<size_t>(SelectedIndex)];
}

int TNode_BillBoards::AddInFront(const TSceneCamera& camera) {
    const Vec3 point = SceneCameraDirection(camera) * kAddDistance + Vec3{camera.X, camera.Y, camera.Z};
    const Vec3 local = LocalFromWorld(point);
    Boards.push_back({local.x, local.y, local.z, 1.0f, 1.0f});
    SelectedIndex = static_cast<int>(Boards.size()) - 1;
    FitBuffer();
    return SelectedIndex;
}

bool TNode_BillBoards::DeleteSelected() {
    if (!SelectedBoard()) return false;
    Boards.erase(Boards.begin() + SelectedIndex);
    // Erasing shifts the later boards down, so the old index would name a different one.
    SelectedIndex = -1;
    FitBuffer();
    return true;
}

int TNode_BillBoards::SelectPrevious() {
    const int n = static_cast<int>(Boards.size());
    if (n == 0) return SelectedIndex = -1;
    // Adding n keeps the remainder from going negative: of 5 boards, 0 steps to 4. With no valid
    // selection it starts at the last board.
    SelectedIndex = SelectedBoard() ? (SelectedIndex + n - 1) % n : n - 1;
    return SelectedIndex;
}

int TNode_BillBoards::SelectNext() {
    const int n = static_cast<int>(Boards.size());
    if (n == 0) return SelectedIndex = -1;
    // Wraps from the last board to the first, which is also the start when nothing is selected.
    SelectedIndex = SelectedBoard() ? (SelectedIndex + 1) % n : 0;
    return SelectedIndex;
}

bool TNode_BillBoards::ApplySelectedToAll() {
    const BillBoard* from = SelectedBoard();
    if (!from) return false;
    const float size = from->size, power = from->power;
    for (BillBoard& b : Boards) {
        b.size = size;
        b.power = power;
    }
    return true;
}

bool TNode_BillBoards::MoveSelectedTo(const Vec3& world) {
    BillBoard* b = SelectedBoard();
    if (!b) return false;
    // Converted through the inverse turn, so the board lands on the given world point however the
    // node is rotated.
    const Vec3 local = LocalFromWorld(world);
    b->x = local.x;
    b->y = local.y;
    b->z = local.z;
    return true;
}

// Swings the boards about the node's position by the change between the two turns, leaving
// Rotation alone. When from equals to, the offsets come out as they were; when from has no
// inverse, nothing moves.
void TNode_BillBoards::TurnBoards(const Matrix& from, const Matrix& to) {
    Matrix back;
    if (!MatrixInverse(back, from)) return;
    // Local offset -> world offset (the node's turn), undo the old turn, give the new one,
    // then back into the node's frame.
    const Matrix swing = Rotation * back * to;
    for (BillBoard& b : Boards) {
        // Position is added only because LocalFromWorld takes it off again.
        const Vec3 local = LocalFromWorld(Vec3TransformNormal({b.x, b.y, b.z}, swing) + Position);
        b.x = local.x;
        b.y = local.y;
        b.z = local.z;
    }
}
