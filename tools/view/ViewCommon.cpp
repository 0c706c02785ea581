/*
 * Carries the steps the viewers share: opening a device on a window or off-screen, saving the
 * presented frame, and finding the Data folder and moving beside it. An empty Out selects the
 * window, while a filled one selects a virtual display and a device without a window. Moving to
 * the Data folder's parent changes what relative paths mean, so callers make theirs absolute
 * first.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include <cstring>

#include "ViewTool.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "packed/InstalledData.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "platform/window/Window.h"
#include "render/RenderDevice.h"

// The length test comes first so the pointer cannot start before the text. For "a.EMD" and ".emd"
// the comparison starts at offset 1.
bool EndsWithNoCase(const std::string& text, const char* end) {
    size_t n = strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

bool OpenViewDevice(const TViewOptions& options, CWindow& window, CRenderDevice& device, int width, int height,
                    const char* title) {
    if (!options.Out.empty()) {
        // Off-screen: a display of our own, nothing is asked of a window system.
        SetDisplaySource([] { return VirtualDisplays(); });
    } else if (!window.Create(title, width, height)) {
        fprintf(stderr, "tavik-view: no window (no display?); use --out FILE.png to draw off-screen\n");
        return false;
    }
    if (device.InitD3D() != 0) return false;
    // These settings and the off-screen size go in between InitD3D and CreateDevice, so they are
    // in place when the device is made.
    device.Video().Settings.Windowed = 1;
    device.Video().Settings.Brightness = options.Brightness;
    device.OffscreenWidth = uint32_t(width);
    device.OffscreenHeight = uint32_t(height);
    if (device.CreateDevice(options.Out.empty() ? &window : nullptr) != 0) {
        fprintf(stderr, "tavik-view: cannot create an OpenGL 3.3 device\n");
        return false;
    }
    return true;
}

bool SaveViewFrame(CRenderDevice& device, const std::string& path, int width, int height) {
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(width), uint32_t(height), 1, 1) ||
        !device.Gfx()->ReadFrontBuffer(0, 0, width, height, image.LevelData(0, 0)) || !SaveImageFile(path.c_str(), image)) {
        fprintf(stderr, "tavik-view: cannot save %s\n", path.c_str());
        return false;
    }
    printf("saved %s (%dx%d)\n", path.c_str(), width, height);
    return true;
}

std::string ViewDataFolder(const TViewOptions& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto hasShaders = [&](const std::string& folder) { return !folder.empty() && fs::is_directory(folder + "/Shaders", ec); };
    // A folder named by option or environment is taken as it is; only ./Data must contain Shaders.
    // The result can be empty, which callers test.
    if (!options.DataFolder.empty()) return options.DataFolder;
    if (const char* env = getenv("TAVIK_DATA"); env && *env) return env;
    if (hasShaders("Data")) return fs::absolute("Data", ec).string();
    return InstalledDataFolder();
}

bool EnterDataParent(const std::string& data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::current_path(fs::absolute(data, ec).lexically_normal().parent_path(), ec);
    if (ec) fprintf(stderr, "tavik-view: cannot use the Data folder %s\n", data.c_str());
    return !ec;
}
