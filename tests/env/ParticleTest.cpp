// The particle emitters headless on the recording back end: the batch loop and its limits, the
// cone, brightness over life, the slot table, activity while running, the pre-run, the spawn
// box, the technique by UseAlpha, the lent model put back, and the scene-file keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/ModelMeshes.h"
#include "model/ModelRig.h"
#include "nodes/env/TNode_ParticaleBoxEmmiter.h"
#include "nodes/env/TNode_ParticaleEmmiter.h"
#include "nodes/env/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/env/TNode_ParticaleModelEmmiter.h"
#include "platform/Random.h"
#include "platform/Text.h"

namespace {

using namespace modeltest;

// Drives the particle emitters without a window, mostly by calling Update, SpawnOne or Render
// directly and then reading the particle table or the recorded device calls. SetUp fixes the
// random seed and loads the effects before a test creates its emitters through Add. Steady takes
// the randomness out of speed, direction and life, so that a particle's age and height tell when
// it was spawned. Tests that loop over cases make a new emitter for a case or overwrite its
// settings, so results do not carry over.
class Particles : public ModelRig<CRecordingBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before the device and effects are used.
        if (HasFatalFailure()) return;
        SeedRandom(5);
        Effects.LoadAll();  // the data tree's effects, from the source folder the tests run in
        ASSERT_GE(Effects.Find("Particals").Index, 0) << "Data/Shaders/Particals.fx did not load";
    }

    // The scene owns the node, and tests that loop remove it with DeleteNode. The cast gives null
    // when the registered type is not a T.
    template <class T = TNode_ParticaleEmmiter>
    T* Add(const char* type = "ParticaleEmmiter") {
        auto* e = dynamic_cast<T*>(Scene.CreateNode(type));
        EXPECT_NE(e, nullptr) << type;
        return e;
    }
    // Straight up at one unit per second, living long: positions tell ages.
    static void Steady(TParticleEmitter& e) {
        // Equal minimum and maximum leave no random spread, and a life of 100 outlasts every step
        // used with it, so the live count equals the number spawned. The spawn interval is left to
        // the test.
        e.SpawnMinConus = e.SpawnMaxConus = 0;
        e.MinSpeed = e.MaxSpeed = 1;
        e.MinTimeLife = e.MaxTimeLife = 100;
        e.NumPerSpawn = 1;
    }
    // Gives the ages in slot order, not sorted. In a fresh table earlier batches take the lower
    // slots, so the oldest comes first.
    static std::vector<float> Ages(const TParticleEmitter& e) {
        std::vector<float> ages;
        for (const TParticle& p : e.Particles)
            if (p.Alive) ages.push_back(p.Age);
        return ages;
    }
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
};

// ---- batches -------------------------------------------------------------------------------

TEST_F(Particles, LongFrameSpreadsItsBatchesAlongTheirPaths) {
    // The first batch comes at the start of the frame and the others one interval apart, and each
    // is moved on by the time left in the frame. With interval 0.5 and a 2 second frame the
    // batches fall at 0, 0.5, 1 and 1.5, giving ages 2, 1.5, 1 and 0.5. The one due exactly at 2
    // waits for the next frame.
    struct Case {
        float Interval, Dt;
        std::vector<float> Ages;  // slot order: oldest batch first
    } cases[] = {
        {0.5f, 0.2f, {0.2f}},
        {0.5f, 2.0f, {2.0f, 1.5f, 1.0f, 0.5f}},
        {0.75f, 3.0f, {3.0f, 2.25f, 1.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dt);
        auto* e = Add();
        Steady(*e);
        e->TimeToSpawn = c.Interval;
        e->Update(c.Dt);
        const std::vector<float> ages = Ages(*e);
        ASSERT_EQ(ages.size(), c.Ages.size());
        for (size_t i = 0; i < ages.size(); ++i) {
            EXPECT_NEAR(ages[i], c.Ages[i], 1e-4f);
            // Straight up at speed 1: height is age.
            int slot = 0;
            // The counter moves only on live particles, so this finds the i-th live one, matching
            // the index used in ages.
            for (const TParticle& p : e->Particles)
                if (p.Alive && slot++ == static_cast<int>(i)) {
                    EXPECT_NEAR(p.Position.y, c.Ages[i], 1e-3f);
                }
        }
        Scene.DeleteNode(e);
    }
}

TEST_F(Particles, IntervalAndBatchSizeAreKeptWithinSoundBounds) {
    // Intervals of zero, below zero or NaN all act as 0.01 seconds, so a 0.05 second frame gives
    // batches at 0, 0.01, 0.02, 0.03 and 0.04, which makes five. A 10 second frame would give
    // about a thousand and stops at the batch limit. An oversized batch fills the table and a
    // negative one spawns nothing.
    struct Case {
        float Interval;
        int PerSpawn;
        float Dt;
        int Alive;
    } cases[] = {
        {0.0f, 1, 10.0f, TParticleEmitter::kMaxBatchesPerFrame},  // would never end unclamped
        {-1.0f, 1, 0.05f, 5},                                     // 0.01 s apart
        {NAN, 1, 0.05f, 5},
        {1.0f, 1000, 0.5f, TParticleEmitter::kCapacity},
        {1.0f, -5, 5.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Interval);
        auto* e = Add();
        Steady(*e);
        e->TimeToSpawn = c.Interval;
        e->NumPerSpawn = c.PerSpawn;
        e->Update(c.Dt);
        EXPECT_EQ(e->AliveCount(), c.Alive);
        // The timer must not be left negative or NaN, since it carries over into the next frame;
        // NaN would fail this comparison too.
        EXPECT_GE(e->SpawnTimer, 0);
        Scene.DeleteNode(e);
    }
}

TEST_F(Particles, TheFourHundredAndFirstParticleIsDropped) {
    auto* e = Add();
    Steady(*e);
    // SpawnOne is called directly, so neither the spawn timer nor the batch limit plays a part,
    // only the size of the table.
    for (int i = 0; i < TParticleEmitter::kCapacity; ++i) ASSERT_TRUE(e->SpawnOne()) << i;
    EXPECT_FALSE(e->SpawnOne());
    EXPECT_EQ(e->AliveCount(), TParticleEmitter::kCapacity);
    // A freed slot is taken again.
    e->Particles[17].Alive = false;
    // Slot 17 is the only free one, so a successful spawn must have used it.
    EXPECT_TRUE(e->SpawnOne());
    EXPECT_EQ(e->Particles[17].Age, 0);
}

// ---- direction and place -------------------------------------------------------------------

TEST_F(Particles, ConeExtremesAndTheNodesRotation) {
    // Cone angles are degrees away from the node's own +y: 0 is along it, 90 is a flat ring and
    // 180 is straight back. The node's rotation then turns the result, so 90 degrees about z takes
    // +y to -x, and 90 about x takes it to +z.
    struct Case {
        float Min, Max;
        Matrix Rotation;
        Vec3 Axis;         // where the cone's middle points
        // 0.99999 allows about a quarter of a degree, which leaves room for the small shift
        // checked at the end of this test.
        float MinAlongAxis;
    } cases[] = {
        {0, 0, Matrix(), {0, 1, 0}, 0.99999f},
        {180, 180, Matrix(), {0, -1, 0}, 0.99999f},
        {0, 0, MatrixRotationZ(DegToRad(90)), {-1, 0, 0}, 0.99999f},
        {0, 0, MatrixRotationX(DegToRad(90)), {0, 0, 1}, 0.99999f},
        {90, 90, Matrix(), {0, 1, 0}, -0.001f},  // a flat ring: nothing along the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Max);
        auto* e = Add();
        e->SpawnMinConus = c.Min;
        e->SpawnMaxConus = c.Max;
        e->Rotation = c.Rotation;
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(e->SpawnOne());
        for (const TParticle& p : e->Particles) {
            if (!p.Alive) continue;
            EXPECT_NEAR(Vec3Length(p.Direction), 1, 1e-5f);
            const float along = Vec3Dot(p.Direction, c.Axis);
            EXPECT_GE(along, c.MinAlongAxis);
            if (c.Min == 90) {
                EXPECT_LE(std::fabs(along), 0.001f);
            }
        }
        Scene.DeleteNode(e);
    }
    // Exactly 0 and 0 lies 0.01 degree past the axis, as the shifted angles give.
    auto* e = Add();
    // The sine of 90.01 degrees is about 0.99999998, too close to 1 for the height to tell the two
    // apart. The negative x is what shows that the direction has passed the axis.
    const Vec3 d = e->ConeDirection(-0.02f, 0);
    EXPECT_NEAR(d.y, std::sin(DegToRad(90.01f)), 1e-7f);
    EXPECT_LT(d.x, 0);
}

TEST_F(Particles, BoxEmittersSpawnInsideTheScaleBoxPointEmittersAtTheNode) {
    auto* box = Add<TNode_ParticaleBoxEmmiter>("ParticaleBoxEmmiter");
    auto* modelBox = Add<TNode_ParticaleModelBoxEmmiter>("ParticaleModelBoxEmmiter");
    auto* point = Add("ParticaleEmmiter");
    for (TParticleEmitter* e : std::vector<TParticleEmitter*>{box, modelBox, point}) {
        e->SetPosition(1, 2, 3);
        e->ScaleXYZ = {2, 4, 6};
        // The node is marked as changed so that Update works out its placement and box again. This
        // has to happen before SpawnOne, which uses them.
        e->Dirty = 2;
        e->Update(0);  // the placement; the batch it spawns is replaced below
        e->FreeAll();
        for (int i = 0; i < TParticleEmitter::kCapacity; ++i) e->SpawnOne();
    }
    for (TParticleEmitter* e : std::vector<TParticleEmitter*>{box, modelBox}) {
        // Starts inside out, so the first particle sets both ends. The expected range is position
        // plus and minus half the scale: x is 1 ± 1, y is 2 ± 2 and z is 3 ± 3.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const TParticle& p : e->Particles) {
            lo = Vec3Minimize(lo, p.Position);
            hi = Vec3Maximize(hi, p.Position);
        }
        EXPECT_GE(lo.x, 0);
        EXPECT_LE(hi.x, 2);
        EXPECT_GE(lo.y, 0);
        EXPECT_LE(hi.y, 4);
        EXPECT_GE(lo.z, 0);
        EXPECT_LE(hi.z, 6);
        EXPECT_LT(lo.x, 0.1f);  // and it is filled, not a point
        EXPECT_GT(hi.z, 5.9f);
        // Box is relative to the node, so it holds half the scale without the position: 4 / 2
        // above and -6 / 2 in front.
        EXPECT_FLOAT_EQ(e->Box.maxY, 2);
        EXPECT_FLOAT_EQ(e->Box.minZ, -3);
    }
    // The point emitter has the same ScaleXYZ as the others, but its particles must ignore it and
    // start exactly at the node.
    for (const TParticle& p : point->Particles) {
        EXPECT_FLOAT_EQ(p.Position.x, 1);
        EXPECT_FLOAT_EQ(p.Position.z, 3);
    }
}

// ---- brightness ----------------------------------------------------------------------------

TEST_F(Particles, BrightnessOverLifeByWhenBlend) {
    // The peak is 153, which is 0.6 of the AlphaMax of 255. WhenBlend is the share of each half of
    // life spent fading, so with a life of 2 and WhenBlend 0.5 the fade lasts 0.5 seconds. At age
    // 0.25 it is half done: 76.5, cut to 76. At age 1.75 the same fade runs backwards. WhenBlend 0
    // means no fade at all, even at birth and at the end.
    struct Case {
        float WhenBlend, Age;
        uint32_t Alpha;
    } cases[] = {
        {1, 0.0f, 0},   {1, 0.5f, 76},  {1, 1.0f, 153}, {1, 1.5f, 76}, {1, 2.0f, 0},
        {0, 0.0f, 153}, {0, 1.0f, 153}, {0, 2.0f, 153},
        {0.5f, 0.25f, 76}, {0.5f, 1.0f, 153}, {0.5f, 1.75f, 76},
    };
    auto* e = Add();
    TParticle p;
    p.Alive = true;
    p.Lifetime = 2;
    p.AlphaMax = 255;
    for (const Case& c : cases) {
        e->WhenBlend = c.WhenBlend;
        p.Age = c.Age;
        for (bool alpha : {false, true}) {
            e->UseAlpha = alpha;
            const uint32_t a = c.Alpha;
            // With alpha the brightness sits in the top byte over white, so 76 becomes 0x4CFFFFFF.
            // Without it all four bytes carry the brightness, 0x4C4C4C4C, because additive
            // blending dims by colour.
            const uint32_t want = alpha ? (a << 24) | 0xFFFFFF : a * 0x01010101u;
            EXPECT_EQ(e->ParticleColor(p), want) << "WhenBlend " << c.WhenBlend << " age " << c.Age << " alpha " << alpha;
        }
    }
}

TEST_F(Particles, VerticesCarryCornersCentreSizeAndSpin) {
    auto* e = Add();
    e->InitSize = 1;
    e->FinalSize = 3;
    // The particle sits in slot 3 but its vertices are expected from out[0], so live particles are
    // packed together and the return value counts particles, not vertices.
    TParticle& p = e->Particles[3];
    p.Alive = true;
    p.Position = {1, 2, 3};
    p.Lifetime = 2;
    p.Age = 1;
    p.AlphaMax = 255;
    p.InitSize = 1;
    p.FinalSize = 3;
    p.RotSpeed = 0.5f;
    std::vector<TParticleVertex> out(TNode_ParticaleEmmiter::kVertexCount);
    ASSERT_EQ(e->BuildVertices(out.data(), Device.Transforms().GetView()), 1);
    // Halfway from 1 to 3 is 2, and the vertex carries half of that.
    EXPECT_FLOAT_EQ(out[0].HalfSize, 1.0f);  // size 2 halfway through
    EXPECT_FLOAT_EQ(out[0].RotSpeed, 0.5f);
    EXPECT_FLOAT_EQ(out[5].Centre[2], 3);
    EXPECT_FLOAT_EQ(out[3].Corner[0], 1);
    EXPECT_FLOAT_EQ(out[3].V, 0);
    // At view depth exactly 0 (the camera's plane) it is left out.
    p.Position = {4, 4, -5};
    EXPECT_EQ(e->BuildVertices(out.data(), Device.Transforms().GetView()), 0);
}

// ---- running -------------------------------------------------------------------------------

TEST_F(Particles, InactiveEmitterWhileRunningSpawnsNothingAndLetsTheLivingFinish) {
    // Starting the scene runs the pre-run, which supplies the living particles. After Deactivate a
    // full second passes, time for ten batches at this interval, and the count must stay the same.
    // The timer stays at 0, so no backlog builds up while the emitter is off.
    auto* e = Add();
    Steady(*e);
    e->TimeToSpawn = 0.1f;
    Scene.StartRunning();
    const int before = e->AliveCount();
    ASSERT_GT(before, 0);
    e->Command("Deactivate", 0, nullptr);
    e->Update(1.0f);
    EXPECT_EQ(e->AliveCount(), before);
    EXPECT_EQ(e->SpawnTimer, 0);
    // Still spawning while the scene is not running (the editor shows it).
    Scene.StopRunning();
    // Stopping the scene emptied the table, so any live particle is newly spawned. The step is
    // shorter than the interval, but the first batch comes at once because the timer is at 0.
    e->Update(0.05f);
    EXPECT_GT(e->AliveCount(), 0);
}

TEST_F(Particles, PreRunAtStartOnlyForActiveEmitters) {
    // The interval is left at the emitter's default. The expected ages are those of a 3 second
    // step with batches 0.75 apart, as in the third case of the long-frame test.
    struct Case {
        bool Active;
        std::vector<float> Ages;
    } cases[] = {{true, {3.0f, 2.25f, 1.5f, 0.75f}}, {false, {}}};
    for (const Case& c : cases) {
        auto* e = Add();
        Steady(*e);
        e->Update(0.01f);  // particles from the editor are cleared at start
        // Must be set before StartRunning, which is when the emitter decides whether to pre-run.
        e->ActiveOnStartUp = c.Active;
        Scene.StartRunning();
        EXPECT_EQ(Ages(*e).size(), c.Ages.size()) << c.Active;
        // The size check above does not stop the test, so the loop ends at the shorter list to
        // stay within both.
        for (size_t i = 0; i < std::min(Ages(*e).size(), c.Ages.size()); ++i) EXPECT_NEAR(Ages(*e)[i], c.Ages[i], 1e-4f);
        Scene.StopRunning();
        EXPECT_EQ(e->AliveCount(), 0);
        Scene.DeleteNode(e);
    }
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(Particles, TechniqueByUseAlphaDrawsEveryLiveParticle) {
    // Both techniques blend and leave depth writing off; only the destination factor differs.
    // Additive light keeps the whole background, while UseAlpha covers it by the particle's alpha.
    struct Case {
        bool UseAlpha;
        uint32_t DestBlend;
    } cases[] = {{false, BLEND_ONE}, {true, BLEND_INVSRCALPHA}};
    auto* e = Add();
    for (int i = 0; i < 7; ++i) e->SpawnOne();
    for (const Case& c : cases) {
        e->UseAlpha = c.UseAlpha;
        Rec().ClearRecords();
        Scene.Render();
        const auto draws = Rec().Find(GfxCall::Draw);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->B, 14u);  // two triangles per particle
        EXPECT_EQ(draws[0]->D, 44u);
        // Only the written vertices go to the device, in fresh storage.
        ASSERT_NE(Rec().Last(GfxCall::UnlockDiscard), nullptr);
        // Seven particles with six vertices of 44 bytes each make 1848 bytes, far less than the
        // full table would take.
        EXPECT_EQ(Rec().Last(GfxCall::UnlockDiscard)->B, 7u * 6 * 44);
        // This is the state recorded with the draw. The device's current state cannot be used for
        // these checks, since the effect has already restored it by now.
        const GfxDrawState& s = *draws[0]->State;
        EXPECT_EQ(s.RenderStates[RS_DESTBLEND], c.DestBlend);
        EXPECT_EQ(s.RenderStates[RS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(s.RenderStates[RS_ZWRITEENABLE], 0u);
        EXPECT_EQ(s.RenderStates[RS_CULLMODE], uint32_t(CULL_NONE));
        // The effect puts the frame's states back.
        EXPECT_EQ(Device.GetRenderState(RS_ZWRITEENABLE), 1u);
    }
    // An empty emitter must skip the draw call altogether and not issue one with zero triangles.
    e->FreeAll();
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_EQ(Rec().Count(GfxCall::Draw), 0u);
}

TEST_F(Particles, ModelEmitterLendsTheModelAndPutsItBack) {
    TNode_Model* model = AddModel("Rock", WriteMesh("square.EMD", SquareMesh()), "square.EMD");
    ASSERT_NE(model, nullptr);
    model->SetPosition(5, 0, 0);
    model->Color[3] = 0.8f;
    model->Update(0);
    auto* e = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter");
    CopyText(e->ModelName, "ROCK");  // names in any letter case
    for (int i = 0; i < 3; ++i) e->SpawnOne();
    // Half of life is the peak for any WhenBlend from 0 to 1.
    for (TParticle& p : e->Particles) p.Age = p.Alive ? p.Lifetime / 2 : 0;  // full brightness

    Rec().ClearRecords();
    // The emitter is rendered by itself, because Scene.Render would add the model's own draw to
    // the three expected.
    e->Render();
    const auto draws = Rec().Find(GfxCall::DrawIndexed);
    ASSERT_EQ(draws.size(), 3u);
    // World[12] is the x translation. The emitter stands at the origin, so 0 shows that the
    // particle's place replaced the model's own x of 5.
    for (const GfxRecord* d : draws) EXPECT_FLOAT_EQ(d->State->World[12], 0);  // at the particle, not at x 5
    EXPECT_FLOAT_EQ(model->Position.x, 5);
    EXPECT_FLOAT_EQ(model->World._41, 5);  // its bounds and picking see it back home
    EXPECT_FLOAT_EQ(model->Color[3], 0.8f);

    // An unknown name draws a marker box per particle.
    CopyText(e->ModelName, "NoSuchModel");
    Rec().ClearRecords();
    e->Render();
    EXPECT_EQ(Rec().Count(GfxCall::DrawIndexed), 0u);
    EXPECT_EQ(Rec().Count(GfxCall::Draw), 3u);
}

// ---- scene file ----------------------------------------------------------------------------

TEST_F(Particles, KeysSurviveASaveAndLoad) {
    // The values are chosen by the test, so a key that is lost or mixed up with another on the way
    // shows up as a mismatch. The two emitters cover both ways of saving: by property table and by
    // keys written one at a time.
    auto* q = Add<TNode_ParticaleBoxEmmiter>("ParticaleBoxEmmiter");
    q->SetName("Q");
    q->Gravity = 1.5f;
    q->TimeToSpawn = 0.25f;
    q->NumPerSpawn = 12;
    q->SpawnMaxConus = 30;
    q->WhenBlend = 0.4f;
    q->MaxRotSpeed = 2;
    q->UseAlpha = true;
    q->LoadTexture("testpattern.png");
    q->Rotation = MatrixRotationZ(0.5f);
    q->ScaleXYZ = {2, 3, 4};
    auto* m = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter");
    m->SetName("M");
    m->NumPerSpawn = 9;
    m->Gravity = -2;
    m->MaxTimeLife = 4;
    m->Rotation = MatrixRotationX(0.25f);
    CopyText(m->ModelName, "Rock");

    const std::string text = Scene.SaveSceneText();
    TScene other(Types);
    // Both scenes share the same services, so the reloaded texture name must lead to the same
    // texture index as in the first scene.
    other.SetServices(Services);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    auto* q2 = dynamic_cast<TNode_ParticaleBoxEmmiter*>(other.FindNode("Q"));
    auto* m2 = dynamic_cast<TNode_ParticaleModelEmmiter*>(other.FindNode("M"));
    ASSERT_TRUE(q2 && m2);
    EXPECT_FLOAT_EQ(q2->Gravity, 1.5f);
    EXPECT_FLOAT_EQ(q2->TimeToSpawn, 0.25f);
    EXPECT_EQ(q2->NumPerSpawn, 12);
    EXPECT_FLOAT_EQ(q2->SpawnMaxConus, 30);
    EXPECT_FLOAT_EQ(q2->WhenBlend, 0.4f);
    EXPECT_FLOAT_EQ(q2->MaxRotSpeed, 2);
    EXPECT_TRUE(q2->UseAlpha);
    EXPECT_STREQ(q2->TexName, "testpattern.png");
    EXPECT_EQ(q2->Texture.Index, q->Texture.Index);
    EXPECT_NEAR(q2->Rotation._12, q->Rotation._12, 1e-6f);
    EXPECT_FLOAT_EQ(q2->ScaleXYZ.z, 4);
    EXPECT_EQ(m2->NumPerSpawn, 9);
    EXPECT_FLOAT_EQ(m2->Gravity, -2);
    EXPECT_FLOAT_EQ(m2->MaxTimeLife, 4);
    // A turn about x leaves _12 at 0, so _23, the sine of the angle, is compared instead: about
    // 0.247 for 0.25 radians.
    EXPECT_NEAR(m2->Rotation._23, m->Rotation._23, 1e-6f);
    EXPECT_STREQ(m2->ModelName, "Rock");
    // The model emitters have no table: every parameter is a key of their own.
    EXPECT_EQ(Types.FindNodeType("ParticaleModelEmmiter")->GetPropertyTable(), nullptr);
    EXPECT_NE(text.find("<ModelName val=\"Rock\">"), std::string::npos);
    // The second scene is emptied while its services are still set, and only then loses them,
    // before it goes out of scope.
    other.Clear();
    other.SetServices({});
}

}  // namespace
