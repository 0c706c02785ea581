#include "nodes/terrain/TerraEditing.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "gui/GuiManager.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/Input.h"
#include "render/RenderDevice.h"
#include "render/TransformState.h"
#include "scene/TScene.h"

bool ReadTerraPointer(TScene* scene, int x, int y, TTerraPointer& out) {
    const TSceneServices& s = ServicesOf(scene);
    if (!s.Gui || !s.Device || !s.Transforms) return false;
    uint32_t vx = 0, vy = 0, width = 0, height = 0;
    s.Device->GetViewport(vx, vy, width, height);
    if (width == 0 || height == 0) return false;
    out.X = float(x) / float(width);
    out.Y = float(y) / float(height);
    const int32_t state = s.Gui->GetMouseState();
    out.LeftPressed = state == GuiManager::kLeftPressed || state == GuiManager::kDoubleClicked ||
                      state == GuiManager::kTripleClicked;
    out.LeftHeld = s.Input ? s.Input->MouseButton(0) : (out.LeftPressed || state == GuiManager::kLeftHeld);
    out.OverGui = s.Gui->GetModal() != GuiManager::kNoModal || s.Gui->IsOverGui(out.X, out.Y);
    out.View = s.Transforms->GetView();
    out.Projection = s.Transforms->GetProjection();
    return true;
}

namespace {

bool OnlyBlanksFrom(const char* end) {
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == 0;
}

}  // namespace

bool ParseWholeReal(const char* text, float& out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v) || !OnlyBlanksFrom(end)) return false;
    out = v;
    return true;
}

bool ParseWholeInt(const char* text, int& out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < -2147483647L || v > 2147483647L || !OnlyBlanksFrom(end)) return false;
    out = int(v);
    return true;
}

bool FileUnderFolder(const std::string& folder, const std::string& file, const char* base, size_t capacity,
                     std::string& out) {
    if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return false;
    std::string dir = NormalizeDataPath(folder.c_str());
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string root = base;
    if (dir.size() < root.size() || !EqualNoCase(dir.substr(0, root.size()).c_str(), root.c_str())) return false;
    const std::string rest = dir.substr(root.size());
    if (("/" + rest).find("/../") != std::string::npos) return false;
    out = rest + file;
    return out.size() + 1 <= capacity;
}
