// The texture manager on the recording back end: sharing by name and folder, failures that leave
// the rest alone, the archive, animated lists and their clock, created targets and depth surfaces,
// the target stack and binding.
#include <gtest/gtest.h>

#include <string>

#include "RenderFixture.h"
#include "TestFiles.h"
#include "image/ImageFile.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "sound/LogCapture.h"

namespace {

using namespace fxtest;

// Encodes a picture in memory with the same red and full alpha in each pixel. The string is built
// from a byte range because PNG data holds zero bytes, at which a C string would end.
std::string Png(uint32_t w, uint32_t h, uint8_t red) {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, w, h, 1, 1);
    for (size_t i = 0; i < image.Data.size(); i += 4) {
        image.Data[i] = red;
        image.Data[i + 3] = 255;
    }
    std::vector<uint8_t> bytes;
    EncodeImage(image, ImageFileType::Png, bytes);
    return std::string(bytes.begin(), bytes.end());
}

class TextureManager : public RenderFixture<CRecordingBackend> {
protected:
    // The base SetUp comes first, since it creates the device and initialises Textures. The first
    // three files differ in folder or only in case, which is what the sharing test tells apart; f0
    // to f2 serve as frames for the lists. The tests look at entries, ids and formats, not at the
    // red values.
    void SetUp() override {
        RenderFixture::SetUp();
        Textures.DiskRoot = Dir.Path();
        Dir.Write("Data/Textures/a.png", Png(4, 4, 10));
        Dir.Write("Data/Textures/Other/a.png", Png(4, 4, 20));
        Dir.Write("Data/Textures/A.PNG", Png(4, 4, 30));
        Dir.Write("Data/Textures/b.tga", Png(2, 2, 40));  // the content decides, not the name
        Dir.Write("Data/Textures/f0.png", Png(2, 2, 50));
        Dir.Write("Data/Textures/f1.png", Png(2, 2, 60));
        Dir.Write("Data/Textures/f2.png", Png(2, 2, 70));
    }
    // Usable only once the base SetUp has created the device, as LastDevice is dereferenced.
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    // The texture last bound to a stage, as the device saw it.
    GfxId BoundTexture(uint32_t stage) { return Device.Gfx()->GetTexture(stage); }

    TempDir Dir;
};

TEST_F(TextureManager, SharesByNameAndFolderExactly) {
    TTextureHandle a = Textures.Load("a.png", "Data/Textures/");
    ASSERT_GE(a.Index, 0);
    EXPECT_STREQ(a.Name, "a.png");
    EXPECT_EQ(Textures.Load("a.png", "Data/Textures/").Index, a.Index);
    TTextureHandle other = Textures.Load("a.png", "Data/Textures/Other/");
    EXPECT_NE(other.Index, a.Index);
    EXPECT_TRUE(Textures.IsLoaded(other.Index));
    TTextureHandle upper = Textures.Load("A.PNG", "Data/Textures/");  // cache keys keep their case
    EXPECT_NE(upper.Index, a.Index);
    EXPECT_NE(Textures.Load("a.png", "Data/Textures/", false).Index, a.Index);  // no reuse: a new entry
    // Four entries: a.png, its namesake in Other, A.PNG and the forced second a.png. The repeated
    // load in between added none.
    EXPECT_EQ(Textures.Count(), 4);

    const TTextureEntry* e = Textures.Entry(a.Index);
    EXPECT_EQ(e->Kind, 0);
    EXPECT_EQ(e->FromFile, 1);
    // A file's entry does not take over the picture's size: the image is 4 wide, yet Width stays
    // 0. Created entries do record theirs.
    EXPECT_EQ(e->Width, 0u);
    EXPECT_STREQ(e->Folder, "Data/Textures/");

    // A name that stands for no texture gives index -1 with the name kept in the handle. It makes
    // no entry, so the count below is still 4.
    for (const char* none : {"none", ""}) {
        TTextureHandle h = Textures.Load(none, "Data/Textures/");
        EXPECT_EQ(h.Index, -1);
        EXPECT_STREQ(h.Name, none);
    }
    EXPECT_EQ(Textures.Count(), 4);
}

TEST_F(TextureManager, DxtIsChosenForColourFilesButNotForTgaOrDds) {
    ASSERT_TRUE(Textures.CompressionAvailable);
    EXPECT_EQ(Textures.CompressedFormat, 0x34545844u);  // DXT4, the first of the list the device takes
    // The bytes are PNG again, as in b.tga, and both pictures are 2 x 2. Only the extension
    // differs, so the different formats below come from the name, while decoding goes by the
    // content.
    Dir.Write("Data/Textures/c.bmp", Png(2, 2, 1));
    TTextureHandle bmp = Textures.Load("c.bmp", "Data/Textures/");
    TTextureHandle tga = Textures.Load("b.tga", "Data/Textures/");
    EXPECT_EQ(Textures.Entry(bmp.Index)->Format, Textures.CompressedFormat);
    EXPECT_EQ(Textures.Entry(tga.Index)->Format, uint32_t(FMT_A8R8G8B8));
    Textures.CompressionEnabled = 0;
    // Reuse is off here because the shared entry would come back with the compressed format it was
    // loaded with; the switch only affects a fresh load.
    TTextureHandle again = Textures.Load("c.bmp", "Data/Textures/", false);
    EXPECT_EQ(Textures.Entry(again.Index)->Format, uint32_t(FMT_A8R8G8B8));
}

TEST_F(TextureManager, BadFilesAreLoggedAndLeaveTheRestAlone) {
    std::string png = Png(8, 8, 1);
    Dir.Write("Data/Textures/truncated.png", png.substr(0, png.size() / 2));
    Dir.Write("Data/Textures/text.jpg", "this is not a picture");
    std::string liar = png;
    // The width is stored big-endian at bytes 16 to 19, after the 8-byte signature and the 8 bytes
    // of chunk length and type. Setting the top byte turns 8 into 0x7F000008, over two billion.
    liar[16] = char(0x7F);  // IHDR width far beyond any limit
    Dir.Write("Data/Textures/liar.png", liar);
    // A DDS header claiming a 70000 x 70000 surface.
    std::string dds = "DDS ";
    // Appends a 32-bit value low byte first, the order DDS uses: 124 becomes 7C 00 00 00.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) dds.push_back(char(v >> (8 * i)));
    };
    put(124);
    put(0x1007);
    put(70000);
    put(70000);
    for (int i = 0; i < 15; i++) put(0);
    put(32);
    put(0x41);
    put(0);
    put(32);
    put(0xFF0000);
    put(0xFF00);
    put(0xFF);
    put(0xFF000000);
    put(0x1000);
    for (int i = 0; i < 4; i++) put(0);
    Dir.Write("Data/Textures/huge.dds", dds);

    LogCapture log;
    // Each failure gives the caller -1 and logs the full path, but the entry stays in the table
    // under its name. The late load of missing.png below depends on that, as it fills the kept
    // entry and leaves the count unchanged.
    for (const char* name : {"missing.png", "truncated.png", "text.jpg", "liar.png", "huge.dds"}) {
        TTextureHandle h = Textures.Load(name, "Data/Textures/");
        EXPECT_EQ(h.Index, -1) << name;
        EXPECT_TRUE(log.Has(std::string("Texture Data/Textures/") + name + " not loaded")) << name << "\n" << log.Text();
    }
    EXPECT_EQ(Textures.Bind(0, Textures.Count() - 1), 0);  // an entry that did not load binds nothing
    EXPECT_EQ(BoundTexture(0), 0u);
    // A load after five failures shows that they left the table and the device in working order.
    TTextureHandle good = Textures.Load("a.png", "Data/Textures/");
    EXPECT_TRUE(Textures.IsLoaded(good.Index));
    // A file that appears later is loaded into the entry kept for it.
    int count = Textures.Count();
    Dir.Write("Data/Textures/missing.png", Png(2, 2, 1));
    TTextureHandle late = Textures.Load("missing.png", "Data/Textures/");
    EXPECT_TRUE(Textures.IsLoaded(late.Index));
    EXPECT_EQ(Textures.Count(), count);
}

TEST_F(TextureManager, ReadsFromTheArchiveAndAMissingMemberIsSilent) {
    // Member names are stored with backslashes, and the loads below spell the folder the same way.
    TRarWriter rar;
    std::string png = Png(4, 4, 99);
    ASSERT_TRUE(rar.AddFile("Data\\Textures\\p.png", png.data(), png.size()));
    // Both lines name the same picture, so the list gets two frames that point to one shared
    // entry.
    std::string list = "p.png 0.5\r\np.png 0.5\r\n";
    ASSERT_TRUE(rar.AddFile("Data\\Textures\\l.ifl", list.data(), list.size()));
    SetPackedDataImage(kPackedDataId, rar.Finish());
    Textures.use_packed_data = true;
    LogCapture log;
    TTextureHandle p = Textures.Load("p.png", "Data\\Textures\\");
    TTextureHandle l = Textures.Load("l.ifl", "Data\\Textures\\");
    TTextureHandle missing = Textures.Load("gone.png", "Data\\Textures\\");
    // The packed data is set by id and not through the fixture, and TearDown does not reset it, so
    // it is taken away here. The checks that follow need only the entries already loaded.
    SetPackedDataFile(kPackedDataId, nullptr);
    EXPECT_TRUE(Textures.IsLoaded(p.Index));
    EXPECT_TRUE(Textures.IsLoaded(l.Index));
    EXPECT_EQ(Textures.Entry(l.Index)->Frames.size(), 2u);
    EXPECT_EQ(missing.Index, -1);
    // The two entries are p.png and the list, whose frames add nothing new. Unlike a file missing
    // on disk, a missing archive member leaves no entry behind.
    EXPECT_EQ(Textures.Count(), 2);
    EXPECT_FALSE(log.Has("not loaded")) << log.Text();
}

TEST_F(TextureManager, AnimatedListsFollowTheirClock) {
    Dir.Write("Data/Textures/anim.ifl", "f0.png 0.5\r\nf1.png 0.5\r\nf2.png 1.0\r\n");
    TTextureHandle list = Textures.Load("anim.ifl", "Data/Textures/");
    ASSERT_TRUE(Textures.IsLoaded(list.Index));
    const TTextureEntry* e = Textures.Entry(list.Index);
    EXPECT_EQ(e->Kind, 6);
    ASSERT_EQ(e->Frames.size(), 3u);
    GfxId frames[3];
    // Two steps lead to the device's id: a frame holds the index of another entry, and that entry
    // holds the texture.
    for (int i = 0; i < 3; i++) frames[i] = Textures.Entry(e->Frames[size_t(i)].Texture)->Texture;

    // Dt is added to the clock and Frame is the one due afterwards. The clock reads 0, 0.49, 0.51
    // and 1.11, then 2.6 less the total of 2, which is 0.6; against the running sums that gives
    // frames 0, 0, 1, 2 and 1.
    struct TStep {
        float Dt;
        int Frame;
    };
    // 2.6 s in all: the clock wraps once to 0.6, within the second frame (running sums 0.5, 1, 2).
    for (TStep s : {TStep{0.0f, 0}, TStep{0.49f, 0}, TStep{0.02f, 1}, TStep{0.6f, 2}, TStep{1.49f, 1}}) {
        Textures.Update(s.Dt);
        // Binding the list's index puts its current frame's texture on the stage, so callers treat
        // a list like a single texture.
        EXPECT_EQ(Textures.Bind(1, list.Index), 1);
        EXPECT_EQ(BoundTexture(1), frames[s.Frame]) << "clock " << Textures.Entry(list.Index)->List.Clock;
    }
    // The steps add up in float, so the clock is compared with a small tolerance.
    EXPECT_NEAR(Textures.Entry(list.Index)->List.Clock, 0.6f, 1e-4f);
    // The frames are shared entries: loading a frame by name gives the same one.
    EXPECT_EQ(Textures.Load("f1.png", "Data/Textures/").Index, e->Frames[1].Texture);
}

TEST_F(TextureManager, OddListsStillLoadWhatTheyCan) {
    LogCapture log;
    Dir.Write("Data/Textures/zero.ifl", "f0.png 0\nf1.png 0\n");
    // One file mixes a lone CR, LF, CRLF, blank lines, leading spaces, a tab before the duration
    // and a last line without an end. Of its four names, self.ifl and odd.ifl are lists and drop
    // out, which leaves f0.png and f2.png.
    Dir.Write("Data/Textures/odd.ifl", "f0.png -2\rself.ifl 1\n\n  odd.ifl 3\r\nf2.png\t0.25");
    Dir.Write("Data/Textures/empty.ifl", "\r\n\r\n");
    Dir.Write("Data/Textures/broken.ifl", "nothere.png 1\r\n");

    TTextureHandle zero = Textures.Load("zero.ifl", "Data/Textures/");
    // No time has to pass before the last frame shows: with both sums at 0, the clock is past the
    // first frame at once.
    Textures.Update(5.0f);
    Textures.Bind(0, zero.Index);  // durations sum to 0: never wraps, always the last frame
    EXPECT_EQ(BoundTexture(0), Textures.Entry(Textures.Entry(zero.Index)->Frames[1].Texture)->Texture);

    TTextureHandle odd = Textures.Load("odd.ifl", "Data/Textures/");
    ASSERT_TRUE(Textures.IsLoaded(odd.Index));
    const TTextureEntry* e = Textures.Entry(odd.Index);
    ASSERT_EQ(e->Frames.size(), 2u);  // lists named as frames are skipped, itself included
    EXPECT_EQ(e->Frames[0].Duration, 0.0f);  // a negative duration reads as 0
    // The first frame ends at 0 and the second at 0.25, so a clock of 0.1 is already in f2.png.
    Textures.Update(0.1f);
    Textures.Bind(0, odd.Index);
    EXPECT_EQ(BoundTexture(0), Textures.Entry(e->Frames[1].Texture)->Texture);

    // A list without a single frame line counts as a failed load and is logged like a bad picture.
    EXPECT_EQ(Textures.Load("empty.ifl", "Data/Textures/").Index, -1);
    EXPECT_TRUE(log.Has("Texture Data/Textures/empty.ifl not loaded"));
    // A list whose frame is missing loads; the frame binds nothing.
    TTextureHandle broken = Textures.Load("broken.ifl", "Data/Textures/");
    ASSERT_TRUE(Textures.IsLoaded(broken.Index));
    EXPECT_EQ(Textures.Entry(broken.Index)->Frames[0].Texture, -1);
    // Something has to be on stage 2 first; otherwise an empty stage afterwards would not show
    // that binding the broken list cleared it.
    Textures.Bind(2, Textures.Load("a.png", "Data/Textures/").Index);
    EXPECT_EQ(Textures.Bind(2, broken.Index), 0);
    EXPECT_EQ(BoundTexture(2), 0u);
}

TEST_F(TextureManager, BindKeepsToItsStagesAndIndices) {
    TTextureHandle a = Textures.Load("a.png", "Data/Textures/");
    EXPECT_EQ(Textures.Bind(0, a.Index), 1);
    EXPECT_EQ(BoundTexture(0), Textures.Entry(a.Index)->Texture);
    // With the records emptied, a SetTexture count of 0 shows that the three refused calls never
    // reached the device. They are a stage past the last, the first index past the table, and a
    // negative index other than -1; the stage keeps its texture.
    Rec().ClearRecords();
    EXPECT_EQ(Textures.Bind(8, a.Index), 0);
    EXPECT_EQ(Textures.Bind(0, Textures.Count()), 0);
    EXPECT_EQ(Textures.Bind(0, -2), 0);
    EXPECT_EQ(Rec().Count(GfxCall::SetTexture), 0u);
    EXPECT_EQ(BoundTexture(0), Textures.Entry(a.Index)->Texture);
    EXPECT_EQ(Textures.Bind(0, -1), 0);  // -1 empties the stage
    EXPECT_EQ(BoundTexture(0), 0u);
    // Free drops the texture but not the slot, so the index stays valid to ask about and a later
    // load under the same name returns it.
    Textures.Free(a.Index);
    EXPECT_FALSE(Textures.IsLoaded(a.Index));
    EXPECT_EQ(Textures.Bind(0, a.Index), 0);
    // A freed entry loads again into its place.
    EXPECT_EQ(Textures.Load("a.png", "Data/Textures/").Index, a.Index);
    EXPECT_TRUE(Textures.IsLoaded(a.Index));
}

TEST_F(TextureManager, CreatedEntriesAndTheirReuse) {
    // The third argument is the entry's kind: here 3 gives a flat render target, 5 a depth surface
    // and 7 a cube. The last, optional one allows an existing entry to be handed out again.
    TTextureHandle rt = Textures.Create(32, 16, 3, FMT_A8R8G8B8);
    ASSERT_TRUE(Textures.IsLoaded(rt.Index));
    const GfxTextureDesc* d = Device.Gfx()->TextureDesc(Textures.Entry(rt.Index)->Texture);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->RenderTarget);
    EXPECT_EQ(d->Width, 32u);
    EXPECT_STREQ(rt.Name, "");
    // A colour target is reused only when its size matches: 32 x 16 gets the same entry and 32 x
    // 32 a new one. With reuse off, even an exact match makes a new entry.
    EXPECT_EQ(Textures.Create(32, 16, 3, FMT_A8R8G8B8, true).Index, rt.Index);
    EXPECT_NE(Textures.Create(32, 32, 3, FMT_A8R8G8B8, true).Index, rt.Index);
    EXPECT_NE(Textures.Create(32, 16, 3, FMT_A8R8G8B8, false).Index, rt.Index);

    TTextureHandle depth = Textures.Create(64, 64, 5, FMT_D16);
    // A depth surface may be larger than the target it is used with, so the 64 x 64 one also
    // serves a request for 32 x 64. A width of 128 does not fit into it and gets its own.
    EXPECT_EQ(Textures.Create(32, 64, 5, FMT_D16, true).Index, depth.Index);  // at least this size
    EXPECT_NE(Textures.Create(128, 64, 5, FMT_D16, true).Index, depth.Index);

    TTextureHandle cube = Textures.Create(16, 16, 7, FMT_A8R8G8B8);
    d = Device.Gfx()->TextureDesc(Textures.Entry(cube.Index)->Texture);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Type, GfxTextureType::Cube);

    LogCapture log;
    // Kinds 2 and 6, volumes and animated lists, are refused by Create; each call logs one line,
    // so the count is 2.
    EXPECT_EQ(Textures.Create(16, 16, 2, FMT_A8R8G8B8).Index, -1);  // volumes are only read from files
    EXPECT_EQ(Textures.Create(16, 16, 6, FMT_A8R8G8B8).Index, -1);
    EXPECT_EQ(log.Count("Texture  not loaded"), 2);
    // A size the device refuses falls back to a small square.
    TTextureHandle big = Textures.Create(1u << 20, 4, 3, FMT_A8R8G8B8);
    ASSERT_TRUE(Textures.IsLoaded(big.Index));
    // The entry records the size that was made, not the 1048576 asked for.
    EXPECT_EQ(Textures.Entry(big.Index)->Width, 128u);

    // Device loss drops and remakes what lives on the device; files stay.
    TTextureHandle file = Textures.Load("a.png", "Data/Textures/");
    // Loss frees the device objects but keeps the entries, so the indices in rt and depth stay
    // good and point to the remade surfaces after the reset.
    Textures.OnLostDevice();
    EXPECT_FALSE(Textures.IsLoaded(rt.Index));
    EXPECT_FALSE(Textures.IsLoaded(depth.Index));
    EXPECT_TRUE(Textures.IsLoaded(file.Index));
    Textures.OnResetDevice();
    EXPECT_TRUE(Textures.IsLoaded(rt.Index));
    EXPECT_TRUE(Textures.IsLoaded(depth.Index));
}

TEST_F(TextureManager, TargetStackSavesAndRestoresTargetAndDepth) {
    TTextureHandle rt = Textures.Create(32, 32, 3, FMT_A8R8G8B8);
    TTextureHandle depth = Textures.Create(32, 32, 5, FMT_D16);
    TTextureHandle plain = Textures.Load("a.png", "Data/Textures/");
    EXPECT_EQ(Textures.PopTarget(), -1);

    // Push only saves what is set now, here the back buffer and its depth; the target changes with
    // SetTarget.
    EXPECT_EQ(Textures.PushTarget(), 0);
    ASSERT_TRUE(Textures.SetTarget(rt.Index, depth.Index));
    EXPECT_EQ(Device.GetRenderTarget().Texture, Textures.Entry(rt.Index)->Texture);
    EXPECT_EQ(Device.GetDepthStencilSurface(), Textures.Entry(depth.Index)->DepthSurface);
    EXPECT_EQ(Device.GetViewport().Width, 32u);
    // Both refused calls must leave target and depth as they were. The next push saves that state,
    // and the pop after it is checked against rt and depth.
    EXPECT_FALSE(Textures.SetTarget(plain.Index, -1));  // not a render target
    EXPECT_FALSE(Textures.SetTarget(rt.Index, plain.Index));

    EXPECT_EQ(Textures.PushTarget(), 0);
    ASSERT_TRUE(Textures.SetTarget(rt.Index, -1));
    // Depth index -1 means drawing without any depth surface. That is a different state from 0,
    // which is read once the back buffer is restored.
    EXPECT_EQ(Device.GetDepthStencilSurface(), kGfxNoDepth);
    EXPECT_EQ(Textures.PopTarget(), 0);
    EXPECT_EQ(Device.GetRenderTarget().Texture, Textures.Entry(rt.Index)->Texture);
    EXPECT_EQ(Device.GetDepthStencilSurface(), Textures.Entry(depth.Index)->DepthSurface);
    EXPECT_EQ(Textures.PopTarget(), 0);
    EXPECT_EQ(Device.GetRenderTarget().Texture, 0u);  // the back buffer
    EXPECT_EQ(Device.GetDepthStencilSurface(), 0u);
    // The viewport comes back with the target: 32 wide on rt, 64 again on the back buffer.
    EXPECT_EQ(Device.GetViewport().Width, Width);
    EXPECT_EQ(Textures.PopTarget(), -1);

    LogCapture log;
    for (int i = 0; i < CTextureManager::kTargetStackSize; i++) EXPECT_EQ(Textures.PushTarget(), 0);
    // A push onto a full stack saves nothing, so exactly kTargetStackSize pops succeed afterwards
    // and the next one finds the stack empty.
    EXPECT_EQ(Textures.PushTarget(), -1);
    EXPECT_TRUE(log.Has("Render target stack is full"));
    for (int i = 0; i < CTextureManager::kTargetStackSize; i++) EXPECT_EQ(Textures.PopTarget(), 0);
    EXPECT_EQ(Textures.PopTarget(), -1);
}

TEST_F(TextureManager, CopiesGoThroughTheDeviceBetweenFlatTextures) {
    TTextureHandle a = Textures.Create(32, 32, 3, FMT_A8R8G8B8);
    // The sizes differ on purpose: a copy from 32 x 32 to 16 x 16 is allowed, and only the cube
    // and the missing index are turned down.
    TTextureHandle b = Textures.Create(16, 16, 0, FMT_A8R8G8B8);
    TTextureHandle cube = Textures.Create(16, 16, 1, FMT_A8R8G8B8);
    Rec().ClearRecords();
    EXPECT_TRUE(Textures.Copy(a.Index, b.Index));
    EXPECT_TRUE(Textures.CopyBackBuffer(a.Index));
    EXPECT_FALSE(Textures.Copy(a.Index, cube.Index));
    EXPECT_FALSE(Textures.Copy(a.Index, -1));
    // The records come in call order, so the second is the back-buffer copy. Two records for four
    // calls show that the refused ones stopped before the device.
    auto copies = Rec().Find(GfxCall::StretchCopy);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->A, 0u);  // from the back buffer
    EXPECT_EQ(copies[1]->B, Textures.Entry(a.Index)->Texture);
}

}  // namespace
