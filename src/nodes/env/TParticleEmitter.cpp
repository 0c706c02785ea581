/*
 * Simulates particles in a fixed table of slots that spawning, movement and drawing share. Update
 * refreshes the placement while Dirty is set, then hands the frame time to Simulate, which counts
 * SpawnTimer down, fills free slots through SpawnOne and moves live ones with Advance. A slot
 * belongs to a particle while its Alive flag is set: SpawnOne sets it, Advance clears it after the
 * lifetime and FreeAll clears them all.
 */
#include "nodes/env/TParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "mesh/EditorMesh.h"
#include "platform/Random.h"
#include "render/Math.h"
#include "render/CMarkerShapes.h"
#include "render/RenderDevice.h"
#include "scene/OwnRotationPull.h"
#include "scene/TScene.h"

namespace {

float Lerp(float a, float b, float r) { return a + r * (b - a); }

}  // namespace

void TParticleEmitter::Init() {
    RenderOrder = 12;
    Dirty = 2;
    FreeAll();
    if (!Scene) return;
    Scene->RegisterRender(this, 12);
    Scene->AddToTypeIndex(this, "ParticaleEmmiter");
}

void TParticleEmitter::Release() {
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "ParticaleEmmiter");
}

float TParticleEmitter::SpawnInterval() const {
    return TimeToSpawn >= kMinTimeToSpawn ? TimeToSpawn : kMinTimeToSpawn;  // NaN too
}

int TParticleEmitter::BatchSize() const { return std::clamp(NumPerSpawn, 0, kCapacity); }

Vec3 TParticleEmitter::ConeDirection(float theta, float phi) const {
    // Theta is turned into an elevation above the local horizontal: 0 gives 89.99 degrees, almost
    // straight along +Y, and 90 gives -0.01, almost level.
    const float e = DegToRad(89.99f - theta);
    const float a = DegToRad(phi);
    const Vec3 local{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    return Vec3TransformNormal(local, Rotation);
}

Vec3 TParticleEmitter::SpawnPoint() const {
    if (!UsesScaleBox()) return Position;
    const Vec3& s = ScaleXYZ;
    // Subtracting half the size centres the box on the node: with a size of 4, a draw of 0.25
    // gives an offset of -1.
    const float x = RandomUnit() * s.x - s.x / 2;
    const float y = RandomUnit() * s.y - s.y / 2;
    const float z = RandomUnit() * s.z - s.z / 2;
    return Position + Vec3{x, y, z};
}

bool TParticleEmitter::SpawnOne() {
    const float speed = Lerp(MinSpeed, MaxSpeed, RandomUnit());
    const float lifetime = Lerp(MinTimeLife, MaxTimeLife, RandomUnit());
    const float phi = RandomUnit() * 360.0f;
    const float a = SpawnMinConus - 0.02f;
    const float theta = Lerp(a, SpawnMaxConus - 0.02f, RandomUnit());
    const Vec3 direction = ConeDirection(theta, phi);
    // Outside a running scene an inactive emitter still spawns. The zeroed timer ends the batch
    // loop in Simulate, and makes a batch due on the first frame after the emitter is switched on.
    if (!Active && Scene && Scene->IsSceneRunning()) {
        SpawnTimer = 0;
        return false;
    }
    for (TParticle& p : Particles) {
        if (p.Alive) continue;
        p.Position = SpawnPoint();
        p.Direction = direction;
        p.Speed = speed;
        p.InitSize = InitSize;
        p.FinalSize = FinalSize;
        p.Lifetime = lifetime;
        p.Age = 0;
        p.AlphaMax = 255;
        p.RotSpeed = Lerp(MinRotSpeed, MaxRotSpeed, RandomUnit());
        p.Alive = true;
        return true;
    }
    return false;
}

void TParticleEmitter::Advance(float h) {
    for (TParticle& p : Particles) {
        if (!p.Alive) continue;
        // Gravity bends the direction before the move, and the move is scaled by Speed, so faster
        // particles also fall faster. With Gravity 1, Speed 2 and h 0.5, a level direction gets y
        // = -0.5 and the particle drops 0.5.
        p.Direction.y -= h * Gravity;
        p.Position += p.Direction * (h * p.Speed);
        p.Age += h;
        if (p.Age > p.Lifetime) p.Alive = false;
    }
}

void TParticleEmitter::Simulate(float dt) {
    const float interval = SpawnInterval();
    const int perBatch = BatchSize();
    SpawnTimer -= dt;
    // With an interval of 0.75, a timer at 0 and dt = 2, the timer goes from -2 through -1.25 and
    // -0.5 to 0.25. That makes three batches, aged 2, 1.25 and 0.5 at the end of the frame.
    for (int batch = 1; SpawnTimer < 0; ++batch) {
        if (batch > kMaxBatchesPerFrame) {
            // The backlog beyond the cap is dropped, not carried into the next frames.
            SpawnTimer = 0;
            break;
        }
        SpawnTimer += interval;
        // Each batch of a long frame is one interval older than the next, so the batches spread
        // out along their paths instead of leaving in one clump. The older ones move on before
        // the next batch is born, so the newest is only as old as the rest of the frame.
        if (batch >= 2) {
            Advance(interval);
            dt -= interval;
        }
        for (int i = 0; i < perBatch; ++i) SpawnOne();
    }
    // Rounding can leave the rest slightly below zero; the clamp keeps particles from moving
    // backwards.
    Advance(std::max(dt, 0.0f));
}

void TParticleEmitter::RebuildPlacement() {
    World = Rotation;
    World._41 = Position.x;
    World._42 = Position.y;
    World._43 = Position.z;
    if (UsesScaleBox()) {
        const Vec3 h = ScaleXYZ * 0.5f;
        Box = TBox{h.x, -h.x, h.y, -h.y, h.z, -h.z};
    } else {
        Box = TBox{0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f};
    }
}

void TParticleEmitter::Update(float dt) {
    EffectTime += dt;
    // World and Box wait for Dirty, while spawning reads Position and Rotation directly.
    while (Dirty > 0) {
        --Dirty;
        RebuildPlacement();
    }
    Simulate(dt);
}

void TParticleEmitter::FreeAll() {
    for (TParticle& p : Particles) p.Alive = false;
}

int TParticleEmitter::AliveCount() const {
    int n = 0;
    for (const TParticle& p : Particles) n += p.Alive;
    return n;
}

void TParticleEmitter::OnStart() {
    // Particles from before the start must go first, or they would mix with the pre-run.
    // SpawnTimer is kept.
    FreeAll();
    if (Active) Update(kPreRunSeconds);
}

void TParticleEmitter::OnStop() { FreeAll(); }

float TParticleEmitter::Brightness(const TParticle& p, float whenBlend) {
    // With a lifetime of 2 and whenBlend 0.5, m is 0.5: age 0.25 gives half of AlphaMax, and the
    // fall begins at 1.5. With whenBlend 0 a live particle takes neither branch, so nothing is
    // divided by zero.
    const float m = p.Lifetime * whenBlend * 0.5f;
    if (p.Age < m) return p.Age * p.AlphaMax / m;
    if (p.Age > p.Lifetime * (1 - whenBlend * 0.5f)) return p.AlphaMax * (p.Lifetime - p.Age) / m;
    return 255;
}

void TParticleEmitter::DrawEditorDisplay() {
    if (!Scene || Scene->IsSceneRunning() || !(Scene->AreEditorIconsShown() || Selected)) return;
    DrawEditorMesh(Scene, "arrow.EMD", Rotation, Position);
    CRenderDevice* device = ServicesOf(Scene).Device;
    if (!Selected || !device) return;
    Matrix frame = Rotation;
    frame._41 = Position.x;
    frame._42 = Position.y;
    frame._43 = Position.z;
    device->Markers().DrawCone(frame, 2.0f, 180 - SpawnMaxConus, 180 - SpawnMinConus, 0x5500FFFF);
}

void TParticleEmitter::PushToManipulator() {
    TNode::PushToManipulator();
    if (Scene && UsesScaleBox()) Scene->Manipulator.ScaleAxes = 2;
}

void TParticleEmitter::PullFromManipulator() { PullWithOwnRotation(*this); }
