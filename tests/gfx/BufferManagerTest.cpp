// Buffers by id, shared vertex formats, screen quads and quad batches over the recording device.
#include <gtest/gtest.h>

#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/RenderDevice.h"

namespace {

// Checks the buffer manager by what it makes the device do: the tests run it over a recording
// backend and look at the calls, sizes and vertex bytes that come out. The fixture creates a 400 x
// 300 off-screen device, and the manager hands out ids through an int reference that later calls
// take. Single buffers are filled between lock and unlock, while quad batches are collected
// between BeginQuads and EndQuads, which issues the draw. Backend, Device and Buffers stay
// declared in that order because each later one is built on the one before.
class BufferManagerTest : public ::testing::Test {
protected:
    // The display source goes in before InitD3D, and window mode and off-screen size are set
    // before CreateDevice, which gets no window here.
    void SetUp() override {
        Previous = SetDisplaySource([] { return VirtualDisplays(); });
        ASSERT_EQ(Device.InitD3D(), 0u);
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = 400;
        Device.OffscreenHeight = 300;
        ASSERT_EQ(Device.CreateDevice(nullptr), 0);
        Rec = Backend.LastDevice;
        // Drops what device creation recorded, so counts in a test start from zero.
        Rec->ClearRecords();
    }
    void TearDown() override { SetDisplaySource(Previous); }

    DisplaySource Previous;
    CRecordingBackend Backend;
    CRenderDevice Device{Backend};
    CBufferManager Buffers{Device};
    CRecordingDevice* Rec = nullptr;
};

TEST_F(BufferManagerTest, IdsFormatsAndReplacement) {
    int a = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(a, kFormatMesh36, 10));
    EXPECT_EQ(a, 0);
    int b = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(b, kFormatMesh36, 20));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Buffers.FormatCount(), 1);  // the same descriptor shares one format
    int c = 99;                           // out of range: a new id
    ASSERT_TRUE(Buffers.CreateVertexBuffer(c, kFormatSkinned64, 3));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(Buffers.FormatCount(), 2);
    EXPECT_EQ(Rec->BufferSize(Buffers.VertexBuffer(c)->Buffer), 3u * 64u);

    // The same id again replaces the buffer in its slot.
    GfxId old = Buffers.VertexBuffer(a)->Buffer;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(a, kFormatMesh44, 5));
    EXPECT_EQ(a, 0);
    // Replacing reuses the slot: the count stays at 3 and the ids b and c keep their buffers.
    EXPECT_EQ(Buffers.VertexBufferCount(), 3);
    EXPECT_NE(Buffers.VertexBuffer(a)->Buffer, old);
    EXPECT_EQ(Rec->LockBuffer(old), nullptr);  // released
    EXPECT_EQ(Buffers.Format(Buffers.VertexBuffer(a)->Format)->Stride, 44u);

    // A format whose elements or code do not fit its stride is refused.
    TVertexFormatDesc broken = kFormatMesh36;
    broken.Stride = 30;
    int d = -1;
    EXPECT_FALSE(Buffers.CreateVertexBuffer(d, broken, 4));
    // A refused creation leaves the caller's id untouched.
    EXPECT_EQ(d, -1);

    int i = -1;
    ASSERT_TRUE(Buffers.CreateIndexBuffer(i, 6));
    ASSERT_NE(Buffers.LockIndexBuffer(i), nullptr);
    Buffers.UnlockIndexBuffer(i);
    Buffers.SetIndices(i);
    EXPECT_EQ(Buffers.CurrentIndexBuffer(), i);
    // Unknown ids do nothing.
    EXPECT_EQ(Buffers.LockVertexBuffer(-1), nullptr);
    EXPECT_EQ(Buffers.LockVertexBuffer(50), nullptr);
    Buffers.UnlockVertexBuffer(50);
    Buffers.SetStream(0, 50);
    EXPECT_EQ(Rec->Count(GfxCall::SetStream), 0u);
}

TEST_F(BufferManagerTest, SetStreamSetsDeclarationThenCodeThenSource) {
    int a = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(a, kFormatSkinned64, 4));
    // Creating the buffer may record calls too; clearing makes Records[0] the first call of
    // SetStream.
    Rec->ClearRecords();
    Buffers.SetStream(0, a);
    ASSERT_EQ(Rec->Records.size(), 3u);
    EXPECT_EQ(Rec->Records[0].Call, GfxCall::SetDeclaration);
    EXPECT_EQ(Rec->Records[1].Call, GfxCall::SetFVF);
    EXPECT_EQ(Rec->Records[1].A, 0x125Eu);
    EXPECT_EQ(Rec->Records[2].Call, GfxCall::SetStream);
    EXPECT_EQ(Rec->Records[2].D, 64u);
}

// With a vertex count the unlock becomes a discarding one that reports just the filled bytes: 6
// vertices of 44 bytes give 264, and 1000 are cut to the 60 that fit, 2640 bytes.
TEST_F(BufferManagerTest, RefillHandsOverOnlyTheVerticesWritten) {
    int a = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(a, kFormatMesh44, 60));
    struct Case {
        uint32_t Vertices, Bytes;
    } cases[] = {{6, 6 * 44}, {0, 0}, {60, 60 * 44}, {1000, 60 * 44}};  // never past the buffer
    for (const Case& c : cases) {
        Rec->ClearRecords();
        ASSERT_NE(Buffers.LockVertexBuffer(a), nullptr);
        Buffers.UnlockVertexBuffer(a, c.Vertices);
        ASSERT_EQ(Rec->Count(GfxCall::UnlockDiscard), 1u) << c.Vertices;
        EXPECT_EQ(Rec->Last(GfxCall::UnlockDiscard)->B, c.Bytes);
        EXPECT_EQ(Rec->Count(GfxCall::UnlockBuffer), 0u);
    }
    Rec->ClearRecords();
    Buffers.UnlockVertexBuffer(-1, 6);
    // One buffer exists, so a + 1 is the first id not handed out.
    Buffers.UnlockVertexBuffer(a + 1, 6);
    EXPECT_TRUE(Rec->Records.empty());
}

TEST_F(BufferManagerTest, ScreenQuadCornersAreViewportFractions) {
    int q = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(q, kFormatScreen28, 4));
    GfxViewport vp;
    vp.X = 100;
    vp.Y = 50;
    vp.Width = 200;
    vp.Height = 100;
    Device.SetViewport(vp);
    // A corner is the viewport origin plus fraction times size: x = 100 + 0.25 * 200 = 150 and y =
    // 50 + 0.5 * 100 = 100; the opposite one lies at 150 + 100 = 250 and 100 + 25 = 125.
    ASSERT_TRUE(Buffers.ScreenQuad(q, 0.25f, 0.5f, 0.5f, 0.25f, 0xFF112233, 0.1f, 0.2f, 0.9f, 0.8f, 0.3f));
    auto* v = static_cast<ScreenQuadVertex*>(Buffers.LockVertexBuffer(q));
    // (x, y+h), (x, y), (x+w, y+h), (x+w, y)
    EXPECT_EQ(v[0].x, 150.0f);
    EXPECT_EQ(v[0].y, 125.0f);
    EXPECT_EQ(v[0].u, 0.1f);
    EXPECT_EQ(v[0].v, 0.8f);
    EXPECT_EQ(v[1].y, 100.0f);
    EXPECT_EQ(v[1].v, 0.2f);
    EXPECT_EQ(v[2].x, 250.0f);
    EXPECT_EQ(v[3].u, 0.9f);
    EXPECT_EQ(v[3].z, 0.3f);
    EXPECT_EQ(v[3].rhw, 1.0f);
    EXPECT_EQ(v[3].color, 0xFF112233u);
    Buffers.UnlockVertexBuffer(q);

    // Rotated by 90 degrees on a 4:3 screen a square stays a square.
    Device.SetViewport(GfxViewport{0, 0, 400, 300, 0, 1});
    // The quad measures 0.15 * 400 = 60 by 0.2 * 300 = 60 pixels. The turn has to work in pixels:
    // turning the fractions would give 80 by 45.
    ASSERT_TRUE(Buffers.ScreenQuadRotated(q, 0.4f, 0.4f, 0.15f, 0.2f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f, 90.0f));
    v = static_cast<ScreenQuadVertex*>(Buffers.LockVertexBuffer(q));
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int k = 0; k < 4; k++) {
        minX = std::min(minX, v[k].x);
        maxX = std::max(maxX, v[k].x);
        minY = std::min(minY, v[k].y);
        maxY = std::max(maxY, v[k].y);
    }
    Buffers.UnlockVertexBuffer(q);
    EXPECT_NEAR(maxX - minX, 60.0f, 0.01f);
    EXPECT_NEAR(maxY - minY, 60.0f, 0.01f);
    // Too small a buffer, or another format: refused.
    int small = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(small, kFormatMesh36, 4));
    // Four vertices are enough for a quad, so the format alone causes this refusal.
    EXPECT_FALSE(Buffers.ScreenQuad(small, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0));
}

TEST_F(BufferManagerTest, QuadBatchesStopAtTheirCapacity) {
    int q = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(q, kFormatScreen28, 12));  // room for two quads
    ASSERT_TRUE(Buffers.BeginQuads(q));
    EXPECT_TRUE(Buffers.AddQuad(0, 0, 0.1f, 0.1f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f));
    EXPECT_TRUE(Buffers.AddQuad(0.5f, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f));
    // A quad takes six vertices, so twelve are used up. The refused one must not disturb the
    // batch: EndQuads still reports two.
    EXPECT_FALSE(Buffers.AddQuad(0.2f, 0.2f, 0.1f, 0.1f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f));
    Rec->ClearRecords();
    EXPECT_EQ(Buffers.EndQuads(), 2u);
    // A holds the primitive type, B the primitive count (2 quads * 2 triangles) and Vertices the
    // raw bytes drawn.
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->A, uint32_t(PT_TRIANGLELIST));
    EXPECT_EQ(draw->B, 4u);
    const auto* v = reinterpret_cast<const ScreenQuadVertex*>(draw->Vertices.data());
    EXPECT_EQ(v[6].x, 200.0f);  // second quad at half the 400-pixel viewport
    // Both triangles of a quad are clockwise on screen (y down).
    for (int t = 0; t < 4; t++) {
        const ScreenQuadVertex& a = v[t * 3];
        const ScreenQuadVertex& b = v[t * 3 + 1];
        const ScreenQuadVertex& c = v[t * 3 + 2];
        // Cross product of two edges: with y down, the clockwise (0,0), (1,0), (0,1) gives 1 * 1 -
        // 0 * 0 = 1, above zero.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << t;
    }
    // No batch open: nothing is added; a batch needs the screen format.
    EXPECT_FALSE(Buffers.AddQuad(0, 0, 1, 1, 0u, 0, 0, 1, 1, 0));
    EXPECT_EQ(Buffers.EndQuads(), 0u);
    int mesh = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(mesh, kFormatMesh36, 60));
    EXPECT_FALSE(Buffers.BeginQuads(mesh));
}

}  // namespace
