#pragma once
// What the four particle emitters share: the spawn parameters, a fixed table of 400 particle
// slots simulated on the CPU, the spawn batches of each frame and the start-up pre-run. The
// quad emitters (TNode_ParticaleEmmiter) draw the slots as camera-facing sprites, the model
// emitters (TNode_ParticaleModelEmmiter) as copies of a model node.
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

struct TParticle {
    Vec3 Position;      // world
    float Speed = 0;    // units per second
    Vec3 Direction;     // unit at birth; gravity bends its y
    bool Alive = false;
    float Age = 0;
    float Lifetime = 0;
    float AlphaMax = 0;
    float Size = 0;     // set when the vertices are built
    float InitSize = 0, FinalSize = 0;
    float RotSpeed = 0;
};

class TParticleEmitter : public TNode {
public:
    static constexpr int kCapacity = 400;
    // A spawn interval of 0 or less would never let the batch loop end, and a long frame with a
    // tiny interval would spend it spawning: the interval is at least this, and one frame runs at
    // most kMaxBatchesPerFrame batches (more could not stay alive in the slots anyway).
    static constexpr float kMinTimeToSpawn = 0.01f;
    static constexpr int kMaxBatchesPerFrame = kCapacity;
    // An emitter that starts running active first simulates this long, so it starts established.
    static constexpr float kPreRunSeconds = 3.0f;

    // The table entries of the quad emitters, in their file order.
    template <class T>
    static void DeclareEmitterProperties(TPropertyTable<T>& t) {
        t.Float("Gravity", "Gravity", &T::Gravity);
        t.Float("TimeToSpawn", "Spawn properties", &T::TimeToSpawn);
        t.Int("NumPerSpawn", "Spawn properties", &T::NumPerSpawn);
        t.Float("SpawnMinConus", "Spawn properties", &T::SpawnMinConus);
        t.Float("SpawnMaxConus", "Spawn properties", &T::SpawnMaxConus);
        t.Float("WhenBlend", "Spawn properties", &T::WhenBlend);
        t.Float("InitSize", "Spawn properties", &T::InitSize);
        t.Float("FinalSize", "Spawn properties", &T::FinalSize);
        t.Float("MinSpeed", "Spawn properties", &T::MinSpeed);
        t.Float("MaxSpeed", "Spawn properties", &T::MaxSpeed);
        t.Float("MinTimeLife", "Spawn properties", &T::MinTimeLife);
        t.Float("MaxTimeLife", "Spawn properties", &T::MaxTimeLife);
        t.Float("MinRotSpeed", "Rotation", &T::MinRotSpeed);
        t.Float("MaxRotSpeed", "Rotation", &T::MaxRotSpeed);
    }

    // Default parameters, render layer 12, the type index entry "ParticaleEmmiter".
    void Init() override;
    void Release() override;
    // effectTime, the placement while Dirty, then the spawn batches and the step.
    void Update(float dt) override;
    // Frees every slot; an active emitter then runs the pre-run.
    void OnStart() override;
    void OnStop() override;

    // Spawns the batches that fall due within dt and advances the particles by dt.
    void Simulate(float dt);
    // One particle from the node; false when nothing was spawned (inactive while running, or
    // every slot taken).
    bool SpawnOne();
    // Moves every live particle by a step of h seconds and frees those past their lifetime.
    void Advance(float h);
    void FreeAll();
    int AliveCount() const;

    // The unit direction for cone angle theta (degrees from the node's +Y) and azimuth phi
    // (degrees), turned by the node's rotation.
    Vec3 ConeDirection(float theta, float phi) const;
    // The interval and batch size actually used: the parameters kept within their sound range.
    float SpawnInterval() const;
    int BatchSize() const;

    // Where a new particle starts: the node's position, or a point of the box of its scale.
    virtual Vec3 SpawnPoint() const;
    // Whether the node's scale is the spawn box (box variants).
    virtual bool UsesScaleBox() const { return false; }
    // The manipulator carries position and rotation, and for box emitters the box size on three
    // independent axes.
    void PushToManipulator() override;
    void PullFromManipulator() override;

    // Brightness 0..255 of a particle now: rising over the first whenBlend / 2 of its life,
    // falling over the last whenBlend / 2, full between.
    static float Brightness(const TParticle& p, float whenBlend);

    float Gravity = 0;
    float TimeToSpawn = 0.75f;
    int NumPerSpawn = 5;
    float SpawnMinConus = 0;
    float SpawnMaxConus = 180;
    float WhenBlend = 1.0f;
    float InitSize = 0.55f;
    float FinalSize = 0.75f;
    float MinSpeed = 2.0f, MaxSpeed = 3.0f;
    float MinTimeLife = 0.75f, MaxTimeLife = 1.25f;
    float MinRotSpeed = 0, MaxRotSpeed = 0;

    float SpawnTimer = 0;
    float EffectTime = 0;
    TParticle Particles[kCapacity];

protected:
    // World and bounds from position, rotation and (box variants) scale.
    void RebuildPlacement();
    // In the editor: the arrow marker when icons are shown or the node is selected, and the
    // spawn cone when it is selected.
    void DrawEditorDisplay();
};
