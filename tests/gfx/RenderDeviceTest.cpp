// The render device over the recording back end: mode table, "video.ini", device creation with
// its safe retry, brightness, queries, the present guard and the marker shapes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "TestFiles.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

// A file that cannot be opened yields an empty string, so a test that expects text fails on its
// comparison instead of stopping here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The desktop mode is fixed at 1280 x 1024 x 32 whatever modes are passed, so the DesktopMode
// checks do not depend on the list under test.
TDisplayInfo Monitor(std::vector<TDisplayMode> modes) {
    TDisplayInfo d;
    d.Name = "Test monitor";
    d.Desktop = {1280, 1024, 32, 60};
    d.Modes = std::move(modes);
    return d;
}

// Installs a display list and catches message boxes for the life of a test.
class RenderSetup : public ::testing::Test {
protected:
    void SetUp() override {
        Displays = {Monitor({{640, 480, 32, 60},   {800, 600, 32, 60},  {800, 600, 32, 75}, {800, 600, 16, 60},
                             {1280, 1024, 32, 60}, {1280, 800, 32, 60}, {1680, 1050, 32, 60}, {1024, 768, 16, 60},
                             {1024, 768, 32, 60},  {320, 240, 32, 60},  {640, 400, 32, 60}, {1600, 1200, 32, 60}})};
        // The lambda reads Displays each time it is called, so a test can change the list after
        // SetUp and the next InitD3D sees the new one. Because it captures this, TearDown has to
        // put the old source back before the fixture is destroyed.
        PreviousSource = SetDisplaySource([this] { return Displays; });
        // Each box is kept as "caption|text", which lets one string comparison check both parts.
        PreviousHandler = SetMessageHandler([this](const char* text, const char* caption, MessageIcon icon) {
            Messages.push_back(std::string(caption) + "|" + text);
        });
    }
    void TearDown() override {
        SetDisplaySource(PreviousSource);
        SetMessageHandler(PreviousHandler);
    }

    std::vector<TDisplayInfo> Displays;
    std::vector<std::string> Messages;
    DisplaySource PreviousSource;
    MessageHandler PreviousHandler;
    CRecordingBackend Backend;
};

// Only the first ModeCount entries are read. The refresh rate is left out of the strings, so two
// entries that differ only in rate would show up as the same string twice.
std::vector<std::string> ModeList(const TAdapterRecord& a) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a.ModeCount; i++)
        out.push_back(std::to_string(a.Modes[i].Width) + "x" + std::to_string(a.Modes[i].Height) + "x" +
                      std::to_string(a.Modes[i].BitCount));
    return out;
}

// Twelve modes go in and seven come out. 1280 x 800, 1680 x 1050 and 640 x 400 have the wrong
// shape, 320 x 240 is 4:3 but too small, and 800 x 600 x 32 at 60 and 75 Hz becomes one entry.
TEST_F(RenderSetup, ModeTableKeepsFourByThreeAndFiveByFourSortedWithSixteenBitFirst) {
    CRenderDevice device(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    ASSERT_EQ(device.Video().Adapters.size(), 1u);
    EXPECT_EQ(ModeList(device.Video().Adapters[0]),
              (std::vector<std::string>{"640x480x32", "800x600x16", "800x600x32", "1024x768x16", "1024x768x32",
                                        "1280x1024x32", "1600x1200x32"}));
    // Entries 1 and 2 are both 800 x 600. The format follows the bit count: 16 bits gives R5G6B5
    // and 32 bits gives X8R8G8B8.
    EXPECT_EQ(device.Video().Adapters[0].Modes[1].Format, uint32_t(FMT_R5G6B5));
    EXPECT_EQ(device.Video().Adapters[0].Modes[2].Format, uint32_t(FMT_X8R8G8B8));
    // Defaults: full screen on the first mode, best depth format, brightness neutral.
    EXPECT_EQ(device.Video().Settings.Windowed, 0u);
    EXPECT_EQ(device.Video().Settings.Width, 640u);
    EXPECT_EQ(device.Video().Settings.BitCount, 32);
    EXPECT_EQ(device.Video().Settings.DepthFormat, uint32_t(FMT_D32));
    EXPECT_EQ(device.Video().Settings.Brightness, 100);
    EXPECT_EQ(device.Video().DesktopMode.Width, 1280u);
    EXPECT_EQ(device.Video().DesktopMode.Format, uint32_t(FMT_X8R8G8B8));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(RenderSetup, NoUsableModeIsAnErrorWithItsMessage) {
    // One mode for each reason to be refused: 1280 x 800 has the wrong shape, 320 x 240 is below
    // the minimum size.
    Displays = {Monitor({{1280, 800, 32, 60}, {320, 240, 32, 60}})};
    CRenderDevice device(Backend);
    EXPECT_EQ(device.InitD3D(), uint32_t(RENDERERR_NOCOMPATIBLEDEVICES));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              "Error!|No display offers an OpenGL 3.3 device in a usable mode (4:3 or 1280 x 1024, at least 640 x 480); is DISPLAY set?");
    // A second display with modes is still found when the first has none.
    Displays.push_back(Monitor({{800, 600, 32, 60}}));
    // InitD3D may be called again after it failed. The display without usable modes gets no
    // adapter record, so the count is 1 although two displays are listed.
    EXPECT_EQ(device.InitD3D(), 0u);
    EXPECT_EQ(device.Video().Adapters.size(), 1u);
}

TEST_F(RenderSetup, AtMostNinetyNineModesAreCollected) {
    std::vector<TDisplayMode> many;
    // Adding 4 to the width for every 3 on the height keeps each mode exactly 4:3, for example 644
    // x 483. None of the 150 is dropped for its shape or size, so only the limit can bring the
    // count down to 99.
    for (int i = 0; i < 150; i++) many.push_back({640 + 4 * i, 480 + 3 * i, 32, 60});
    Displays = {Monitor(many)};
    CRenderDevice device(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    EXPECT_EQ(device.Video().Adapters[0].ModeCount, 99u);
}

TEST_F(RenderSetup, VideoIniDefaultsAreWrittenAndReadBack) {
    TempDir dir;
    std::string path = dir.Path("video.ini");
    CRenderDevice first(Backend);
    ASSERT_EQ(first.InitD3D(), 0u);
    // Nothing has written this path yet, so the load creates the file. Its defaults are not the
    // ones InitD3D leaves in Settings: the file says 800 x 600 with 24-bit depth, enumeration
    // gives 640 x 480 with D32.
    first.Video().LoadVideoSettings(path.c_str());
    EXPECT_EQ(ReadAll(path),
              "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
    CRenderDevice second(Backend);
    ASSERT_EQ(second.InitD3D(), 0u);
    // A second device starts from the enumeration defaults, so 800 x 600 and D24X8 can only have
    // come from the file.
    second.Video().LoadVideoSettings(path.c_str());
    EXPECT_EQ(second.Video().Settings.Width, 800u);
    EXPECT_EQ(second.Video().Settings.Height, 600u);
    EXPECT_EQ(second.Video().Settings.BitCount, 32);
    EXPECT_EQ(second.Video().Settings.DepthFormat, uint32_t(FMT_D24X8));
    EXPECT_EQ(second.Video().Settings.Windowed, 0u);
    // Saving what was read gives the same file.
    second.Video().SaveVideoSettings(path.c_str());
    EXPECT_EQ(ReadAll(path),
              "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
}

TEST_F(RenderSetup, VideoIniBadLinesAreIgnoredOneByOne) {
    // With four samples allowed, the cases can show type 4 accepted and type 8 falling back to 0.
    Backend.Caps.MaxSamples = 4;
    struct Case {
        const char* text;
        uint32_t windowed, width, bits, depth, multisample;
        int32_t brightness;
    };
    // Defaults after enumeration: full screen, 640x480x32, D32, multisample 0, brightness 100.
    const std::string longLine(300, 'y');
    // Each row is the file text followed by the settings expected after loading it. A refused
    // value leaves its default while the other lines still count. In the second row FullScreen=2,
    // the 1280 x 800 mode, depth 8 and multisample 1 are all refused, yet Brightness=0x20 is read
    // as hexadecimal 32. Brightness is not clamped: 150 and -5 are stored as they are.
    const Case cases[] = {
        {"FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=16\nZBuffer_Depth=16\nMultiSampleType=4\nBrightness=150\n",
         1, 1024, 16, FMT_D16, 4, 150},
        {"FullScreen=2\nWidth=1280\nHeigth=800\nBitCount=32\nZBuffer_Depth=8\nMultiSampleType=1\nBrightness=0x20\n",
         0, 640, 32, FMT_D32, 0, 32},
        {"garbage\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=8\nBrightness=-5\n",
         0, 800, 32, FMT_D24X8, 0, -5},
        // A missing height keeps the whole mode; huge numbers do not parse.
        {"FullScreen=0\nWidth=800\nnothing\nBitCount=32\nZBuffer_Depth=99999999999\nMultiSampleType=2\n", 1, 640, 32,
         FMT_D32, 2, 100},
        // Width is read in base 10 only: "0x320" is 0.
        {"FullScreen=1\nWidth=0x320\nHeigth=600\nBitCount=32\n", 0, 640, 32, FMT_D32, 0, 100},
        // An overlong first line does not shift the others.
        {"", 0, 1024, 32, FMT_D32, 0, 100},
        {"FullScreen=0\n", 1, 640, 32, FMT_D32, 0, 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        TempDir dir;
        std::string text = c.text;
        // The empty row stands for a text built at run time, since the table holds only plain
        // literals. Its first line is 312 characters long. Width 1024 in the result shows that the
        // lines after it were still matched to the right keys.
        if (text.empty()) text = "FullScreen=1" + longLine + "\nWidth=1024\nHeigth=768\nBitCount=32\n";
        std::string path = dir.Write("video.ini", text);
        CRenderDevice device(Backend);
        ASSERT_EQ(device.InitD3D(), 0u);
        device.Video().LoadVideoSettings(path.c_str());
        // The row's index is added to the messages of the checks below, because the same
        // expectations run for every row.
        SCOPED_TRACE(n++);
        EXPECT_EQ(device.Video().Settings.Windowed, c.windowed);
        EXPECT_EQ(device.Video().Settings.Width, c.width);
        EXPECT_EQ(device.Video().Settings.BitCount, c.bits);
        EXPECT_EQ(device.Video().Settings.DepthFormat, c.depth);
        EXPECT_EQ(device.Video().Settings.MultiSampleType, c.multisample);
        EXPECT_EQ(device.Video().Settings.Brightness, c.brightness);
        // The file is never rewritten because of bad lines.
        EXPECT_EQ(ReadAll(path), text);
    }
}

TEST_F(RenderSetup, VideoIniTooLargeToBeOursIsLeftAlone) {
    TempDir dir;
    std::string text = "FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=32\n";
    // Newlines pad the text to one byte over the limit. The settings in front of them are valid,
    // so size is the only reason to refuse the file.
    text.resize(CVideoModes::kMaxVideoSettingsBytes + 1, '\n');
    std::string path = dir.Write("video.ini", text);
    // The second device never loads a file and supplies the values to compare with, so the test
    // does not repeat the defaults.
    CRenderDevice device(Backend), untouched(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    ASSERT_EQ(untouched.InitD3D(), 0u);
    device.Video().LoadVideoSettings(path.c_str());
    EXPECT_EQ(device.Video().Settings.Windowed, untouched.Video().Settings.Windowed);
    EXPECT_EQ(device.Video().Settings.Width, untouched.Video().Settings.Width);
    EXPECT_EQ(ReadAll(path), text);
    // The same text within the limit is read.
    text.resize(CVideoModes::kMaxVideoSettingsBytes);
    // The limit is inclusive: exactly kMaxVideoSettingsBytes is accepted. ApplyVideoSettings
    // parses from memory, so no file is involved in this half.
    device.Video().ApplyVideoSettings(text.data(), text.size());
    EXPECT_EQ(device.Video().Settings.Windowed, 1u);
    EXPECT_EQ(device.Video().Settings.Width, 1024u);
}

TEST_F(RenderSetup, SetModeNextModeAndPrevMode) {
    CRenderDevice device(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    // SetMode looks the mode up in the table and takes the surface format from the entry found,
    // here R5G6B5 for 16 bits.
    device.Video().SetMode(1024, 768, 16, 1);
    EXPECT_EQ(device.Video().Settings.Width, 1024u);
    EXPECT_EQ(device.Video().Settings.Format, uint32_t(FMT_R5G6B5));
    EXPECT_EQ(device.Video().Settings.MultiSampleType, 0u);  // 1 is not a multisample type
    device.Video().SetMode(1280, 800, 32, 0);                // not in the table: unchanged
    EXPECT_EQ(device.Video().Settings.Width, 1024u);

    TVideoMode m{800, 600, FMT_X8R8G8B8, 32};
    // The steps follow the sorted table, where 16-bit entries come before 32-bit ones of the same
    // size. After 800x600x32 comes 1024x768x16. Two steps back from there pass 800x600x32 and end
    // on 800x600x16.
    device.Video().NextMode(m);
    EXPECT_EQ(m.Width, 1024u);
    EXPECT_EQ(m.BitCount, 16u);
    device.Video().PrevMode(m);
    device.Video().PrevMode(m);
    EXPECT_EQ(m.Width, 800u);
    EXPECT_EQ(m.BitCount, 16u);
    // Wrapping both ways.
    m = {1600, 1200, FMT_X8R8G8B8, 32};
    device.Video().NextMode(m);
    EXPECT_EQ(m.Width, 640u);
    device.Video().PrevMode(m);
    EXPECT_EQ(m.Width, 1600u);
    // Unknown modes: first for Next, last for Prev.
    m = {1234, 567, 0, 32};
    device.Video().NextMode(m);
    EXPECT_EQ(m.Width, 640u);
    m = {1234, 567, 0, 32};
    device.Video().PrevMode(m);
    EXPECT_EQ(m.Width, 1600u);
}

// The expected values describe straight lines. Up to 100, each tested entry equals i * (56 + 2 *
// brightness): slope 56 at 0 and 256 at 100. At 200 the slope is 106 and the line is fixed at its
// top, 65355, so entry 0 is 65355 - 255 * 106 = 38325.
TEST(RenderBrightness, RampValues) {
    GfxGammaRamp ramp;
    CRenderDevice::BrightnessRamp(100, ramp);
    for (int i = 0; i < 256; i++) ASSERT_EQ(ramp.Red[i], i * 256) << i;
    CRenderDevice::BrightnessRamp(0, ramp);
    EXPECT_EQ(ramp.Green[10], 560);
    EXPECT_EQ(ramp.Blue[255], 56 * 255);
    CRenderDevice::BrightnessRamp(200, ramp);  // k = 106
    EXPECT_EQ(ramp.Red[0], 38325);
    EXPECT_EQ(ramp.Red[255], 65355);
    EXPECT_EQ(ramp.Red[100], 65355 - 155 * 106);
    // Values the file may hold: cut to 16 bits, never undefined.
    CRenderDevice::BrightnessRamp(INT_MAX, ramp);
    CRenderDevice::BrightnessRamp(INT_MIN, ramp);
    // At -28 the slope is 56 - 2 * 28 = 0, so entry 1 has to be exactly 0.
    CRenderDevice::BrightnessRamp(-28, ramp);
    EXPECT_EQ(ramp.Red[1], 0);
}

TEST_F(RenderSetup, CreateDeviceBuildsTheBackBufferFromTheSettings) {
    Backend.Caps.MaxSamples = 2;
    CRenderDevice device(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    device.Video().SetMode(1024, 768, 32, 0);
    // Written straight into Settings, so the value reaches CreateDevice without passing through
    // SetMode. CreateDevice has to check it against the device's own limit and falls back to 0,
    // not to the nearest allowed type.
    device.Video().Settings.MultiSampleType = 4;  // in the list, but the device allows only 2
    ASSERT_EQ(device.CreateDevice(nullptr), 0);
    ASSERT_EQ(Backend.Requests.size(), 1u);
    EXPECT_EQ(Backend.Requests[0].Width, 1024u);
    EXPECT_EQ(Backend.Requests[0].Windowed, false);
    // InitD3D leaves D32 in Settings, but the request asks for D24S8: the depth format is not
    // simply copied from the settings.
    EXPECT_EQ(Backend.Requests[0].DepthFormat, uint32_t(FMT_D24S8));
    EXPECT_EQ(Backend.Requests[0].MultiSampleType, 0u);
    EXPECT_EQ(device.PresentParams.Width, 1024u);

    // In a window the back buffer is the window's, never the settings' size.
    device.Video().Settings.Windowed = 1;
    // CreateDevice is given no window here, so the back buffer takes its size from these two
    // fields.
    device.OffscreenWidth = 96;
    device.OffscreenHeight = 64;
    ASSERT_EQ(device.CreateDevice(nullptr), 0);
    // Requests keeps growing over the life of the back end, so this second creation is entry 1.
    EXPECT_EQ(Backend.Requests[1].Width, 96u);
    EXPECT_EQ(Backend.Requests[1].Height, 64u);
    EXPECT_TRUE(Backend.Requests[1].Windowed);
    // The brightness went to the device as its gamma ramp.
    const GfxRecord* ramp = Backend.LastDevice->Last(GfxCall::GammaRamp);
    ASSERT_NE(ramp, nullptr);
    // Brightness is still the default 100, whose ramp ends at 255 * 256 = 65280.
    EXPECT_EQ(ramp->A, 255u * 256u);
}

TEST_F(RenderSetup, CreateDeviceRetriesOnceInSafeMode) {
    TempDir dir;
    std::string logPath = dir.Path("Log.txt");
    // The log is opened before InitD3D so that the enumeration lines are caught as well as those
    // of the retry.
    Log().Open(logPath.c_str());
    // The back end refuses one creation and then works again. The refused attempt is recorded too,
    // which is why two requests are expected.
    Backend.FailCount = 1;
    CRenderDevice device(Backend);
    ASSERT_EQ(device.InitD3D(), 0u);
    device.Video().Settings.Windowed = 1;
    device.Video().SetMode(1024, 768, 32, 0);
    ASSERT_EQ(device.CreateDevice(nullptr), 0);
    ASSERT_EQ(Backend.Requests.size(), 2u);
    // This refers to an entry inside Requests, and later creations add entries to that container.
    // Read it before CreateDevice is called again.
    const GfxCreateParams& safe = Backend.Requests[1];
    EXPECT_EQ(safe.Width, 640u);
    EXPECT_EQ(safe.Height, 480u);
    EXPECT_EQ(safe.BackBufferFormat, uint32_t(FMT_R5G6B5));
    EXPECT_EQ(safe.DepthFormat, uint32_t(FMT_D16));
    EXPECT_EQ(safe.MultiSampleType, 0u);
    EXPECT_TRUE(safe.Windowed);
    EXPECT_TRUE(safe.SoftwareVertexProcessing);
    EXPECT_NE(device.Gfx(), nullptr);

    // Two refusals use up both the normal and the safe attempt. CreateDevice then returns 2 and
    // leaves Gfx() null.
    Backend.FailCount = 2;
    CRenderDevice failing(Backend);
    ASSERT_EQ(failing.InitD3D(), 0u);
    EXPECT_EQ(failing.CreateDevice(nullptr), 2);
    EXPECT_EQ(failing.Gfx(), nullptr);
    // Calls on a device that never came are harmless.
    failing.SetRenderState(RS_ZENABLE, 0);
    failing.Markers().DrawSphere(0, 0, 0, 1, 0xFFFFFFFF);
    EXPECT_EQ(failing.QueryResult(failing.CreateQuery()), 0u);
    // The log is closed first so that everything written has reached the file before it is read.
    Log().Close();
    std::string log = ReadAll(logPath);
    EXPECT_NE(log.find("Graphics library ready\n"), std::string::npos);  // plain UTF-8
    EXPECT_NE(log.find("Enumerate Device List complete\n"), std::string::npos);
    EXPECT_NE(log.find("Cant create HAL D3D_Device, try use safe mode.\n"), std::string::npos);
    EXPECT_NE(log.find("Cant create any HAL D3D_Device!\n"), std::string::npos);
}

// Adds a working windowed 200 x 100 device to the display setup. The base SetUp has to run first,
// because InitD3D enumerates through the display source it installs. Device belongs to the derived
// class and so is destroyed before the Backend it refers to.
class RenderFacade : public RenderSetup {
protected:
    void SetUp() override {
        RenderSetup::SetUp();
        Device = std::make_unique<CRenderDevice>(Backend);
        ASSERT_EQ(Device->InitD3D(), 0u);
        Device->Video().Settings.Windowed = 1;
        Device->OffscreenWidth = 200;
        Device->OffscreenHeight = 100;
        ASSERT_EQ(Device->CreateDevice(nullptr), 0);
        // Rec is a borrowed pointer to the device made last. It stays usable across ResetDevice,
        // but a test that calls CreateDevice again has to fetch it anew.
        Rec = Backend.LastDevice;
        // Drops what device creation recorded, so counts in the tests start from zero.
        Rec->ClearRecords();
    }
    std::unique_ptr<CRenderDevice> Device;
    CRecordingDevice* Rec = nullptr;
};

// Every Present reaches the device and also flips PresentPending between 0 and 1. PresentIfPending
// presents only when the flag is 1, which brings it back to 0. The final count of 4 is three
// direct calls and one through PresentIfPending.
TEST_F(RenderFacade, PresentGuardToggles) {
    EXPECT_EQ(Device->PresentPending, 0u);
    Device->Present();
    EXPECT_EQ(Device->PresentPending, 1u);
    Device->Present();
    EXPECT_EQ(Device->PresentPending, 0u);
    EXPECT_EQ(Rec->PresentCount(), 2u);
    Device->PresentIfPending();  // nothing pending
    EXPECT_EQ(Rec->PresentCount(), 2u);
    Device->Present();
    Device->PresentIfPending();
    EXPECT_EQ(Device->PresentPending, 0u);
    EXPECT_EQ(Rec->PresentCount(), 4u);
}

// A query number is an index into a list of slots. A reset releases the device's queries but keeps
// the slots, so numbers held by callers stay valid. Until RecreateQueries refills a slot and the
// query is issued again, its result is 0. Out-of-range numbers are ignored and also read as 0.
TEST_F(RenderFacade, QueriesKeepTheirSlotsAcrossAReset) {
    Rec->QueryAnswer = 42;
    int a = Device->CreateQuery();
    int b = Device->CreateQuery();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Device->QueryResult(-1), 0u);
    EXPECT_EQ(Device->QueryResult(7), 0u);
    EXPECT_EQ(Device->QueryResult(a), 0u);  // never issued
    Device->BeginQuery(-1);
    Device->BeginQuery(a);
    Device->EndQuery(a);
    EXPECT_EQ(Device->QueryResult(a), 42u);
    ASSERT_EQ(Device->ResetDevice(nullptr), 0);
    EXPECT_EQ(Device->QueryCount(), 2u);
    EXPECT_EQ(Device->QueryResult(a), 0u);  // released, slot empty
    Device->RecreateQueries();
    Device->BeginQuery(b);
    Device->EndQuery(b);
    EXPECT_EQ(Device->QueryResult(b), 42u);
    EXPECT_EQ(Device->QueryResult(a), 0u);  // fresh, never issued
}

// The translation sits in elements 12, 13 and 14 of the sixteen floats, so (1, 2, 3) is read back
// from there.
TEST_F(RenderFacade, TransformsReachTheDevice) {
    Matrix m = MatrixTranslation(1, 2, 3);
    Device->Transforms().SetWorld(m);
    float got[16];
    Rec->GetTransform(GfxTransform::World, got);
    EXPECT_EQ(got[12], 1.0f);
    EXPECT_EQ(got[14], 3.0f);
    Device->Transforms().SetView(MatrixTranslation(0, 0, 5));
    Rec->GetTransform(GfxTransform::View, got);
    EXPECT_EQ(got[14], 5.0f);
    // A reset puts the device's states back; the device gets the transforms again.
    ASSERT_EQ(Device->ResetDevice(nullptr), 0);
    Rec->GetTransform(GfxTransform::World, got);
    EXPECT_EQ(got[13], 2.0f);
}

TEST_F(RenderFacade, MarkersFollowARecreatedDeviceAndStopWhenItFails) {
    // This replaces the fixture's device, so Rec is taken again from the back end before it is
    // used.
    ASSERT_EQ(Device->CreateDevice(nullptr), 0);
    Rec = Backend.LastDevice;
    Device->Markers().DrawSphere(0, 0, 0, 1.0f, 0xFFFFFFFF);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    // Sixteen bytes per vertex: three floats for the position and one 32-bit colour.
    EXPECT_EQ(draw->Vertices.size(), size_t(CMarkerShapes::kSphereVertices) * 16);

    Backend.FailCount = 2;
    ASSERT_EQ(Device->CreateDevice(nullptr), 2);
    ASSERT_EQ(Device->Gfx(), nullptr);
    // The old device is gone: neither the markers nor the transforms may reach it.
    Device->Markers().DrawSphere(0, 0, 0, 1.0f, 0xFFFFFFFF);
    Device->Markers().DrawScreenRect(0, 0, 1, 1, 0xFFFFFFFF);
    Device->Transforms().SetWorld(MatrixTranslation(1, 0, 0));
    // The transforms keep their own copy of the matrix, so it can be set and read back with no
    // device behind it.
    EXPECT_EQ(Device->Transforms().GetWorld()._41, 1.0f);
}

TEST_F(RenderFacade, SphereDrawsWithTextureFactorAndPutsStatesBack) {
    // A world matrix that differs from the one the sphere needs, so the checks at the end can tell
    // whether it was put back.
    Device->Transforms().SetWorld(MatrixTranslation(7, 0, 0));
    Device->Markers().DrawSphere(1, 2, 3, 2.0f, 0x80FF0000);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->B, 180u);
    // The record carries the states as they were at the moment of the draw. The Device getters
    // further down show them after DrawSphere has returned, so the two sets are expected to
    // differ.
    const GfxDrawState& s = *draw->State;
    EXPECT_EQ(s.RenderStates[RS_TEXTUREFACTOR], 0x80FF0000u);
    EXPECT_EQ(s.RenderStates[RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(s.RenderStates[RS_SRCBLEND], uint32_t(BLEND_SRCALPHA));
    EXPECT_EQ(s.RenderStates[RS_DESTBLEND], uint32_t(BLEND_INVSRCALPHA));
    EXPECT_EQ(s.StageStates[0][TSS_COLORARG1], uint32_t(TA_TFACTOR));
    EXPECT_EQ(s.StageStates[0][TSS_ALPHAARG1], uint32_t(TA_TFACTOR));
    EXPECT_EQ(s.Textures[0], 0u);
    // The mesh is a unit sphere. Radius 2 becomes the scale in the world matrix and the centre (1,
    // 2, 3) its translation.
    EXPECT_EQ(s.World[0], 2.0f);
    EXPECT_EQ(s.World[12], 1.0f);
    EXPECT_EQ(s.World[14], 3.0f);
    EXPECT_EQ(Device->GetTextureStageState(0, TSS_COLORARG1), uint32_t(TA_TEXTURE));
    EXPECT_EQ(Device->GetTextureStageState(0, TSS_ALPHAARG1), uint32_t(TA_TEXTURE));
    EXPECT_EQ(Device->GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Device->GetRenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));
    EXPECT_EQ(Device->Transforms().GetWorld()._41, 7.0f);
    float world[16];
    Rec->GetTransform(GfxTransform::World, world);
    EXPECT_EQ(world[12], 7.0f);

    // The sphere: 540 vertices on the unit sphere, lit from (1, 1, 1), every triangle facing out.
    struct V {
        float x, y, z;
        uint32_t c;
    };
    // Checked as an assertion because the loops below read 540 vertices through a cast pointer.
    ASSERT_EQ(draw->Vertices.size(), 540 * sizeof(V));
    const V* v = reinterpret_cast<const V*>(draw->Vertices.data());
    for (int i = 0; i < 540; i++) {
        ASSERT_NEAR(std::sqrt(v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z), 1.0f, 1e-4f);
        // A vertex facing away from the light gets 1 * 0.5 * 250 = 125. The top vertex (0, 1, 0)
        // gets (0.5 + 1) * 0.5 * 250 = 187.5, cut to 187. Multiplying by 0x010101 copies that grey
        // into red, green and blue.
        int g = int((std::max(0.0f, (v[i].x + v[i].y + v[i].z) / 2) + 1) * 0.5f * 250);
        ASSERT_EQ(v[i].c, 0xFF000000u | uint32_t(g) * 0x010101u) << i;
    }
    for (int t = 0; t < 180; t++) {
        Vec3 a{v[t * 3].x, v[t * 3].y, v[t * 3].z}, b{v[t * 3 + 1].x, v[t * 3 + 1].y, v[t * 3 + 1].z},
            c{v[t * 3 + 2].x, v[t * 3 + 2].y, v[t * 3 + 2].z};
        // Clockwise seen from outside: the left-handed cross product points outwards.
        EXPECT_GE(Vec3Dot(Vec3Cross(b - a, c - a), a + b + c), -1e-5f) << t;
    }
}

TEST_F(RenderFacade, ConeIsASphereBandBetweenItsAngles) {
    Matrix world = MatrixTranslation(0, 5, 0);
    Device->Markers().DrawCone(world, 2.0f, 30.0f, 70.0f, 0x5500FFFF);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    // 70 - 30 = 40 degrees makes two bands. Each has ten segments of two triangles, 40 triangles
    // in all.
    EXPECT_EQ(draw->B, 2u * 10 * 2);  // two bands of at most 20 degrees
    struct V {
        float x, y, z;
        uint32_t c;
    };
    const V* v = reinterpret_cast<const V*>(draw->Vertices.data());
    for (uint32_t i = 0; i < draw->C; i++) {
        // The vertex lies on the unit sphere, so the arc cosine of -y is its angle from -Y. The
        // clamp matters because rounding can push y just past 1, where acos returns NaN.
        float polar = std::acos(std::clamp(-v[i].y, -1.0f, 1.0f)) * 57.29578f;  // from -Y
        EXPECT_GE(polar, 30.0f - 0.01f);
        EXPECT_LE(polar, 70.0f + 0.01f);
    }
    EXPECT_EQ(draw->State->World[5], 2.0f);
    EXPECT_EQ(draw->State->World[13], 5.0f);
    // The full range fills the buffer exactly; reversed angles are the same band.
    Device->Markers().DrawCone(world, 1.0f, 180.0f, 0.0f, 0xFFFFFFFF);
    // 180 degrees in bands of 20 gives nine bands, 9 * 10 * 2 = 180 triangles, the same number as
    // the whole sphere.
    EXPECT_EQ(Rec->Last(GfxCall::Draw)->B, 180u);
}

TEST_F(RenderFacade, CircleSplitsColoursByDistanceToTheCamera) {
    // Camera at the origin; circle around (0, 0, 10) lying in the plane y = 0.
    Device->Transforms().SetView(Matrix::Identity());
    // The first colour is for segments nearer to the camera than the centre, the second for the
    // rest. With true as the last argument, the draw uses CMP_ALWAYS for the depth test, and
    // LESSEQUAL is back afterwards.
    Device->Markers().DrawCircle(0, 0, 10, 2.0f, 1, 0xFFFF0000, 0xFF0000FF, true);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->A, uint32_t(PT_LINELIST));
    EXPECT_EQ(draw->B, 36u);
    EXPECT_EQ(draw->State->RenderStates[RS_ZFUNC], uint32_t(CMP_ALWAYS));
    EXPECT_EQ(draw->State->RenderStates[RS_LIGHTING], 0u);
    EXPECT_EQ(Device->GetRenderState(RS_ZFUNC), uint32_t(CMP_LESSEQUAL));
    struct V {
        float x, y, z;
        uint32_t c;
    };
    const V* v = reinterpret_cast<const V*>(draw->Vertices.data());
    int nearSegments = 0;
    for (int s = 0; s < 36; s++) {
        const V& a = v[s * 2];
        const V& b = v[s * 2 + 1];
        // The points lie at 0.99 of the radius passed in, 1.98 here.
        EXPECT_NEAR(std::hypot(a.x, a.z - 10), 0.99f * 2.0f, 0.01f);
        EXPECT_EQ(a.y, 0.0f);
        auto dist2 = [](const V& p) { return p.x * p.x + p.y * p.y + p.z * p.z; };
        // The centre is 10 away, so 100 is its squared distance. One end inside that distance is
        // enough to give the whole segment the near colour.
        bool nearer = dist2(a) < 100 || dist2(b) < 100;
        EXPECT_EQ(a.c, nearer ? 0xFFFF0000u : 0xFF0000FFu) << s;
        EXPECT_EQ(a.c, b.c);
        nearSegments += nearer;
    }
    // About 169 degrees of the circle are closer than its centre, some 17 segments of 10 degrees.
    // Segments with one end inside count as well, so the bounds leave room for 16 to 20.
    EXPECT_GT(nearSegments, 15);
    EXPECT_LT(nearSegments, 21);
}

TEST_F(RenderFacade, ScreenLinesAreViewportFractions) {
    // The viewport has an offset and is smaller than the back buffer, so ignoring either would
    // change the expected pixels.
    GfxViewport vp;
    vp.X = 20;
    vp.Y = 10;
    vp.Width = 100;
    vp.Height = 50;
    Device->SetViewport(vp);
    Device->Markers().DrawScreenLine(0.5f, 0.0f, 1.0f, 1.0f, 0xFF00FF00);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_TRUE(draw->State->Pretransformed);
    struct V {
        float x, y, z, rhw;
        uint32_t c;
    };
    ASSERT_EQ(draw->Vertices.size(), 2 * sizeof(V));
    const V* v = reinterpret_cast<const V*>(draw->Vertices.data());
    // Offset plus fraction times size: x is 20 + 0.5 * 100 = 70 and 20 + 1 * 100 = 120, y is 10 +
    // 0 * 50 = 10 and 10 + 1 * 50 = 60.
    EXPECT_EQ(v[0].x, 70.0f);
    EXPECT_EQ(v[0].y, 10.0f);
    EXPECT_EQ(v[1].x, 120.0f);
    EXPECT_EQ(v[1].y, 60.0f);
    EXPECT_EQ(v[0].z, 0.99f);
    EXPECT_EQ(v[0].rhw, 0.5f);
    // Without this the line drawn above would be counted with the rectangle's four draws, one for
    // each side.
    Rec->ClearRecords();
    Device->Markers().DrawScreenRect(0.1f, 0.1f, 0.5f, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Rec->Count(GfxCall::Draw), 4u);
}

TEST_F(RenderFacade, MarkerBoxSpansItsSize) {
    Device->Markers().DrawMarkerBox(1, 1, 1, 0.5f, 0xFFFFFFFF);
    const GfxRecord* draw = Rec->Last(GfxCall::Draw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->B, 24u);
    // The vertices span -0.5 to 0.5, so a scale of 0.5 makes the box 0.5 wide from edge to edge;
    // the size is not a half extent.
    EXPECT_EQ(draw->State->World[0], 0.5f);
    struct V {
        float x, y, z;
        uint32_t c;
    };
    const V* v = reinterpret_cast<const V*>(draw->Vertices.data());
    // Both start beyond the opposite end of the expected range, so the first vertices replace
    // them.
    float lo = 1, hi = -1;
    for (int i = 0; i < 72; i++) {
        lo = std::min({lo, v[i].x, v[i].y, v[i].z});
        hi = std::max({hi, v[i].x, v[i].y, v[i].z});
    }
    EXPECT_EQ(lo, -0.5f);
    EXPECT_EQ(hi, 0.5f);
}

TEST_F(RenderFacade, TexturesByKind) {
    GfxId t = 0;
    EXPECT_TRUE(Device->CreateTexture(t, 64, 32, TEXKIND_2D, FMT_A8R8G8B8));
    EXPECT_TRUE(Rec->TextureDesc(t)->AutoMipmap);
    EXPECT_TRUE(Device->CreateTexture(t, 64, 32, TEXKIND_RENDERTARGET, FMT_A8R8G8B8));
    EXPECT_TRUE(Rec->TextureDesc(t)->RenderTarget);
    EXPECT_TRUE(Device->CreateTexture(t, 64, 32, TEXKIND_CUBERENDERTARGET, FMT_A8R8G8B8));
    EXPECT_EQ(Rec->TextureDesc(t)->Type, GfxTextureType::Cube);
    EXPECT_EQ(Rec->TextureDesc(t)->Height, 64u);  // edge = width
    GfxSurface face;
    EXPECT_TRUE(Device->GetSurfaceLevel(t, 0, TEXKIND_CUBERENDERTARGET, face));
    EXPECT_EQ(face.Face, 0u);
    // A refused kind returns false and also sets the id to 0, so the caller does not keep the
    // previous texture's id.
    EXPECT_FALSE(Device->CreateTexture(t, 64, 32, TEXKIND_VOLUME, FMT_A8R8G8B8));
    EXPECT_EQ(t, 0u);
    EXPECT_FALSE(Device->CreateTexture(t, 64, 32, TEXKIND_DEPTH, FMT_A8R8G8B8));
    GfxId depth = 0;
    EXPECT_TRUE(Device->CreateDepthSurface(depth, 512, 512));
    EXPECT_EQ(Rec->TextureDesc(depth)->Format, uint32_t(FMT_D16));
    // Release takes the id by reference and clears it.
    Device->ReleaseTexture(depth, TEXKIND_DEPTH);
    EXPECT_EQ(depth, 0u);

    // Locking a level gives packed A8R8G8B8 words that reach the device on unlock.
    GfxId plain = 0;
    ASSERT_TRUE(Device->CreateTexture(plain, 8, 4, TEXKIND_2D, FMT_A8R8G8B8));
    uint32_t pitch = 0;
    // The kind has to match the texture: locking a 2D texture as a cube gives null.
    EXPECT_EQ(Device->LockLevel(plain, 0, TEXKIND_CUBE, pitch), nullptr);
    void* bits = Device->LockLevel(plain, 0, TEXKIND_2D, pitch);
    ASSERT_NE(bits, nullptr);
    // Eight pixels of four bytes each make a row of 32 bytes.
    EXPECT_EQ(pitch, 32u);
    Rec->ClearRecords();
    Device->UnlockLevel(plain, 0, TEXKIND_2D);
    EXPECT_EQ(Rec->Count(GfxCall::UpdateTexture), 1u);
    // The first unlock ended the lock, so a second one sends nothing and the count stays at 1.
    Device->UnlockLevel(plain, 0, TEXKIND_2D);  // not locked any more
    EXPECT_EQ(Rec->Count(GfxCall::UpdateTexture), 1u);
    EXPECT_TRUE(Device->IsVertexShaderSupported(2, 0));
    EXPECT_FALSE(Device->IsVertexShaderSupported(4, 0));
}

}  // namespace
