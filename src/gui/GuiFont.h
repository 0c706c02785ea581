#pragma once
// The GUI's one bitmap font: 128 glyphs (codes 32..159) in 32 x 32 cells of "Data/GUI/Font.tga",
// widths from "Data//GUI//FontWidth.ini". Character codes are taken unsigned; a code outside
// the font draws as "?", codes below 32 as a space.
#include <cstdint>
#include <string_view>

#include "gui/GuiRect.h"
#include "render/CTextureManager.h"

class CBufferManager;
class CRenderDevice;

class CGuiFont {
public:
    static constexpr int kGlyphCount = 128;
    static constexpr int kCellWidth = 32;
    static constexpr int kCellHeight = 32;
    static constexpr int kTextureWidth = 512;
    static constexpr int kTextureHeight = 256;
    static constexpr int kColumns = kTextureWidth / kCellWidth;
    static constexpr float kAdvance = 0.95f;
    static constexpr float kSizeFactor = 0.8f;
    static constexpr int kBatchGlyphs = 256;
    static constexpr int kQuestionGlyph = 31;
    static constexpr const char* kWidthFile = "Data//GUI//FontWidth.ini";
    static constexpr const char* kTextureFile = "Font.tga";
    static constexpr const char* kTextureFolder = "Data/GUI/";

    CGuiFont();
    ~CGuiFont();
    CGuiFont(const CGuiFont&) = delete;
    CGuiFont& operator=(const CGuiFont&) = delete;

    // Reads up to 128 "code=width" lines in order (the n-th line is glyph n, the code is not
    // used); width + 2, cut to 0..cell width. A missing file gives every glyph the cell width;
    // lines the file lacks keep the cell width.
    bool LoadWidths(const char* path = kWidthFile);
    // The same from the file's text (LoadWidths reads the file and calls this); sourceName is
    // only for the log.
    void ReadWidths(std::string_view text, const char* sourceName);
    void SetWidth(int glyph, int width);
    int Width(int glyph) const;

    // Glyph of a character code (unsigned): c - 32, 0 below 32, kQuestionGlyph past the font.
    static int GlyphOf(unsigned char c);
    // The glyph's texture rectangle: centred in its cell, as wide as the glyph.
    TGuiQuad GlyphTexture(int glyph) const;

    // Loads the texture and makes the vertex buffer; a font whose texture failed draws nothing.
    void Attach(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers);
    void Detach();
    bool CanDraw() const;

    float MeasureText(std::string_view text, float size) const;
    void CenterText(std::string_view text, float& x, float& y, float boxWidth, float boxHeight, float size) const;
    // The clipped glyph quads DrawText draws, in order (justified as DrawText does); returns
    // their number, at most capacity.
    int LayoutText(std::string_view text, const TGuiRect& clip, float x, float y, float size, bool justify,
                   TGuiQuad* out, int capacity) const;
    // Draws in batches of up to kBatchGlyphs glyphs; returns the number of draw calls.
    int DrawText(std::string_view text, const TGuiRect& clip, float x, float y, float size, uint32_t color,
                 bool justify, float z);

    const TTextureHandle& Texture() const { return FontTexture; }

private:
    // Calls sink(quad) for each glyph left after clipping, in order; a false answer stops.
    template <class TSink>
    void ForEachGlyph(std::string_view text, const TGuiRect& clip, float x, float y, float size, bool justify,
                      TSink&& sink) const;

    int Widths[kGlyphCount];
    TTextureHandle FontTexture;
    CRenderDevice* Device = nullptr;
    CTextureManager* Textures = nullptr;
    CBufferManager* Buffers = nullptr;
    int VertexBuffer = -1;
};
