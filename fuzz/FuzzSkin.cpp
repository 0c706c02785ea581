// Fuzz target for the skin file: whatever it holds, the element list stays within its bound and
// laying out any element in a few rectangles (empty, inverted, clipped away) gives at most its
// eight pieces.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/GUI_Skin.h"
#include "gui/GuiTokens.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CGuiTokens::kMaxFileBytes) return 0;
    Log().Enabled = 0;
    CGuiTokens tokens(std::string_view(reinterpret_cast<const char*>(data), size));
    GUI_Skin skin;
    skin.Read(tokens);
    if (skin.ElementCount() > GUI_Skin::kMaxElements) abort();
    const TGuiRect rects[] = {{0.1f, 0.1f, 0.3f, 0.2f}, {0, 0, 0, 0}, {0.5f, 0.5f, -0.2f, -0.1f}};
    const TGuiRect clips[] = {{0, 0, 1, 1}, {0.2f, 0.15f, 0.05f, 0.05f}, {0.9f, 0.9f, 0.1f, 0.1f}};
    for (int i = -1; i <= skin.ElementCount() && i < 80; ++i) {
        const TSkinElement* e = skin.Element(i);
        if ((e != nullptr) != (i >= 0 && i < skin.ElementCount())) abort();
        if (e && e->piece_count != GUI_Skin::PieceCount(e->kind)) abort();
        for (const TGuiRect& r : rects)
            for (const TGuiRect& c : clips) {
                TGuiQuad out[8];
                const int n = skin.LayoutElement(i, c, r, out);
                if (n < 0 || n > (e ? e->piece_count : 0)) abort();
            }
    }
    return 0;
}
