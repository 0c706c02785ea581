// The recording mode: frames drawn off-screen at a fixed step, each written as a picture, with
// the scene camera and the director's camera of every frame in camera.txt; or, for a target
// named .mp4 or .webm, piped into ffmpeg as one video.
#include "saver/CSaverShell.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "image/Image.h"
#include "image/ImageFile.h"
#include "nodes/logic/TNode_SaverController.h"
#include "platform/Log.h"
#include "render/RenderDevice.h"
#include "saver/SaverShellShared.h"
#include "saver/TVideoPipe.h"
#include "scene/TScene.h"

// Records a numbered PNG per frame, or hands over to RecordVideo when the target is a video. Time
// is simulated: each frame adds RecordStepMs however long it takes to draw. Returns 0 when all
// requested frames were written, otherwise 1.
int CSaverShell::RunRecording() {
    const std::string& folder = Command.RecordFolder;
    if (IsVideoTarget(folder)) return RecordVideo();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder's existence decides, not the error code above, so a folder that was already there
    // is accepted.
    if (!std::filesystem::is_directory(folder, ec)) {
        SaverProblem(("Cannot make the folder " + folder).c_str());
        return 1;
    }
    if (!StartScene()) return 1;

    // A negative RecordClockSeconds means no start time was given, and the clock starts at the
    // present local time.
    int base = Command.RecordClockSeconds >= 0 ? Command.RecordClockSeconds : LocalClockSeconds();
    uint64_t simulatedMs = 0;
    // The overlay clock now follows simulated time. The lambda refers to locals of this function,
    // so it must be replaced before returning; the early returns all come before this line.
    ClockSource = [&] { return base + int((simulatedMs / 1000) % 86400); };
    uint64_t lastTick = 0;

    const GfxCreateParams& params = Services.Device.PresentParams;
    int width = int(params.Width), height = int(params.Height);
    std::string cameraPath = folder + "/camera.txt";
    // If this file cannot be opened the pictures are still recorded, just without the camera
    // table.
    FILE* cameras = fopen(cameraPath.c_str(), "w");
    if (cameras) fprintf(cameras, "# frame seconds x y z yaw pitch camera\n");
    TImage image;
    int written = 0;
    for (int frame = 0; frame < Command.RecordFrames && !g_SaverSignal; ++frame) {
        float seconds = float(Command.RecordStepMs) * 0.001f;
        // Time moves before the frame is drawn, so with a 40 ms step frame 0 is listed at 0.040
        // seconds.
        simulatedMs += uint64_t(Command.RecordStepMs);
        // Whole seconds are taken off and the rest is carried over. With 400 ms steps the third
        // frame reaches 1200, ticks and sets lastTick to 1000; the fifth reaches 2000 and ticks
        // again. A 2500 ms step still ticks once per frame, moving lastTick by 2000.
        if (simulatedMs - lastTick >= 1000) {
            lastTick += 1000 * ((simulatedMs - lastTick) / 1000);
            SecondTick();
        }
        if (!AdvanceFrame(seconds)) break;
        // Picture and read-back use the size the device reports, so the pixels fill the buffer
        // exactly.
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(width), uint32_t(height), 1, 1) ||
            !Services.Device.Gfx()->ReadFrontBuffer(0, 0, width, height, image.LevelData(0, 0))) {
            SaverProblem("Cannot read the frame back");
            break;
        }
        char name[64];
        snprintf(name, sizeof name, "/frame_%04d.png", frame);
        if (!SaveImageFile((folder + name).c_str(), image)) {
            SaverProblem(("Cannot write " + folder + name).c_str());
            break;
        }
        // Counted after the file is saved, so the closing message gives the number of complete
        // pictures.
        ++written;
        if (cameras) {
            const TSceneCamera& c = Services.Scene.SceneCamera;
            const char* camera = TNode_SaverController::ShownCameraName(Services.Scene);
            // A dash stands in for an empty name and keeps the number of columns constant.
            if (!camera[0]) camera = "-";
            fprintf(cameras, "%d %.3f %.4f %.4f %.4f %.3f %.3f %s\n", frame, double(simulatedMs) / 1000.0,
                    double(c.X), double(c.Y), double(c.Z), double(c.Yaw), double(c.Pitch), camera);
        }
    }
    if (cameras) fclose(cameras);
    // Puts the real clock back before simulatedMs and base go out of scope.
    ClockSource = LocalClockSeconds;
    // Reached after a failed step, a refused AdvanceFrame or a signal; all of them count as a
    // failed recording.
    if (written < Command.RecordFrames) {
        SaverProblem("The recording stopped early");
        printf("Recorded %d of %d frames (%dx%d) to %s\n", written, Command.RecordFrames, width, height, folder.c_str());
        return 1;
    }
    printf("Recorded %d frames (%dx%d) to %s\n", written, width, height, folder.c_str());
    return 0;
}

// Runs the same simulated clock as RunRecording, but sends raw frames to ffmpeg and writes no
// camera table. The scene has to start before the pipe opens, because the frame size comes from
// the device.
int CSaverShell::RecordVideo() {
    const std::string& target = Command.RecordFolder;
    TVideoPipe video;
    std::string error;
    // Before any drawing, so a missing ffmpeg costs nothing but the message.
    if (FindOnPath("ffmpeg").empty()) {
        SaverProblem(("Cannot write " + target + ": writing a video needs ffmpeg on the PATH (apt install ffmpeg), "
                      "or record PNG frames into a folder").c_str());
        return 1;
    }
    if (!StartScene()) return 1;
    const GfxCreateParams& params = Services.Device.PresentParams;
    const int width = int(params.Width), height = int(params.Height);
    // Whole frames a second: a 40 ms step gives 25, 33 ms gives 30, and 2000 ms would give 0 and
    // is raised to 1. The step must not be 0, as it divides here.
    const int fps = std::max(1, 1000 / Command.RecordStepMs);
    if (!video.Open(target, width, height, fps, error)) {
        SaverProblem(("Cannot write " + target + ": " + error).c_str());
        return 1;
    }
    int base = Command.RecordClockSeconds >= 0 ? Command.RecordClockSeconds : LocalClockSeconds();
    uint64_t simulatedMs = 0, lastTick = 0;
    ClockSource = [&] { return base + int((simulatedMs / 1000) % 86400); };
    TImage image;
    int written = 0;
    // One picture is reused for all frames. If it cannot be allocated the loop is skipped and the
    // count of 0 leads to the failure exit.
    bool ok = image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(width), uint32_t(height), 1, 1);
    for (int frame = 0; ok && frame < Command.RecordFrames && !g_SaverSignal; ++frame) {
        simulatedMs += uint64_t(Command.RecordStepMs);
        if (simulatedMs - lastTick >= 1000) {
            lastTick += 1000 * ((simulatedMs - lastTick) / 1000);
            SecondTick();
        }
        if (!AdvanceFrame(float(Command.RecordStepMs) * 0.001f)) break;
        if (!Services.Device.Gfx()->ReadFrontBuffer(0, 0, width, height, image.LevelData(0, 0))) {
            SaverProblem("Cannot read the frame back");
            break;
        }
        if (!video.Write(image.LevelData(0, 0))) {
            SaverProblem(("ffmpeg stopped taking frames for " + target).c_str());
            break;
        }
        ++written;
    }
    ClockSource = LocalClockSeconds;
    // Closing comes before the verdict, since ffmpeg can still fail after it has accepted the last
    // frame.
    const bool finished = video.Close();
    if (!finished) SaverProblem(("ffmpeg could not write " + target).c_str());
    if (!finished || written < Command.RecordFrames) {
        printf("Recorded %d of %d frames (%dx%d) to %s\n", written, Command.RecordFrames, width, height, target.c_str());
        return 1;
    }
    printf("Recorded %d frames (%dx%d, %d a second) to %s\n", written, width, height, fps, target.c_str());
    return 0;
}
