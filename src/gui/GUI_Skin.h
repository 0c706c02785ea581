#pragma once
// The look of every widget: elements cut from one skin texture, read from "Data/GUI/Skin.txt".
// An element is 1, 3 or 8 pieces laid out in the target rectangle by its kind (stretched area,
// horizontal or vertical three-piece strips, a frame of corners and edges).
#include <cstdint>
#include <vector>

#include "gui/GuiRect.h"
#include "render/CTextureManager.h"

class CBufferManager;
class CGuiTokens;
class CRenderDevice;

struct TSkinPiece {
    float width = 0, height = 0;                            // natural size on screen
    float tex_left = 0, tex_top = 0, tex_right = 0, tex_bottom = 0;  // texture units
};

struct TSkinElement {
    int32_t kind = 0;
    float margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    int piece_count = 1;
    TSkinPiece pieces[8];
};

class GUI_Skin {
public:
    // The widgets use indices 0..52; a file may carry more, but not more than this.
    static constexpr int kMaxElements = 1024;
    static constexpr int kMinElements = 53;
    static constexpr const char* kDefaultFile = "Data/GUI/Skin.txt";
    static constexpr const char* kTextureFile = "gui_skin.tga";
    static constexpr const char* kTextureFolder = "Data/GUI/";

    GUI_Skin() = default;
    ~GUI_Skin();
    GUI_Skin(const GUI_Skin&) = delete;
    GUI_Skin& operator=(const GUI_Skin&) = delete;

    // Pieces per kind: 3 for 1, 2, 4, 5; 8 for 3; 1 otherwise.
    static int PieceCount(int32_t kind);

    // Empties the element list, then reads the file (missing: stays empty, one log line). The
    // count is bounded by kMaxElements; a file that ends early keeps the elements read whole.
    bool Load(const char* path = kDefaultFile);
    bool Read(CGuiTokens& tokens);
    void Reset();

    // Drawing goes through these; null members (headless) make every draw a no-operation.
    // Loads the skin texture and makes the quad buffer. Detach before they go.
    void Attach(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers);
    void Detach();

    int ElementCount() const { return static_cast<int>(Elements.size()); }
    const TSkinElement* Element(int index) const;

    // The clipped quads of element index in target (up to 8 into out); 0 for a missing element
    // or a clip that lies wholly before the target.
    int LayoutElement(int index, const TGuiRect& clip, const TGuiRect& target, TGuiQuad out[8]) const;
    // Draws element index with the skin texture, colour (ARGB) and depth z; a missing element
    // draws nothing.
    void DrawElement(int index, const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z);
    // A whole texture (picture statics and buttons) over target, clipped with the 0.98 factor.
    void DrawPicture(int32_t texture, const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z);
    // A flat colour over target (swatches), clipped.
    void DrawColor(const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z);

    const TTextureHandle& Texture() const { return SkinTexture; }

private:
    void DrawQuads(int32_t texture, const TGuiQuad* quads, int count, uint32_t color, float z);

    std::vector<TSkinElement> Elements;
    TTextureHandle SkinTexture;
    CRenderDevice* Device = nullptr;
    CTextureManager* Textures = nullptr;
    CBufferManager* Buffers = nullptr;
    int QuadBuffer = -1;
};
