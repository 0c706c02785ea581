/*
 * Measures, lays out and draws single runs of text from a texture of equal cells, with a width for
 * each glyph. The widths serve both the spacing and the part of the cell that is shown.
 * ForEachGlyph does the layout for LayoutText, which stores the quads, and for DrawText, which
 * sends them to a vertex buffer, so both place glyphs alike. Measuring and layout work without a
 * device; drawing needs Attach to have loaded the texture and made the buffer.
 */
#include "gui/GuiFont.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "render/BufferManager.h"

namespace {

constexpr size_t kMaxWidthFileBytes = 64 * 1024;

}  // namespace

CGuiFont::CGuiFont() {
    for (int& w : Widths) w = kCellWidth;
}

// Detach releases through the buffer manager, so that must still exist unless Detach was called
// earlier.
CGuiFont::~CGuiFont() { Detach(); }

// Glyphs out of range are ignored and widths are held between 0 and the cell, which keeps
// GlyphTexture from reaching into a neighbouring cell.
void CGuiFont::SetWidth(int glyph, int width) {
    if (glyph < 0 || glyph >= kGlyphCount) return;
    Widths[glyph] = width < 0 ? 0 : (width > kCellWidth ? kCellWidth : width);
}

int CGuiFont::Width(int glyph) const {
    if (glyph < 0 || glyph >= kGlyphCount) return 0;
    return Widths[glyph];
}

bool CGuiFont::LoadWidths(const char* path) {
    // Reset before reading, so a failed load does not leave the widths of an earlier file.
    for (int& w : Widths) w = kCellWidth;
    std::vector<uint8_t> bytes;
    if (!path || !ReadFileBytes(path, bytes, kMaxWidthFileBytes)) {
        Log().Write("Font widths %s not read; every glyph is a full cell wide", path ? path : "");
        return false;
    }
    ReadWidths(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
    return true;
}

// The number after "=" plus 2 is the width, capped at the cell: a first line "65=10" gives glyph 0
// a width of 12 if the cell is that wide.
void CGuiFont::ReadWidths(std::string_view text, const char* sourceName) {
    for (int& w : Widths) w = kCellWidth;
    int glyph = 0;
    size_t pos = 0;
    while (glyph < kGlyphCount && pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        // Blank lines do not count as glyphs. A line without "=" does count and leaves its glyph a
        // full cell.
        if (line.empty()) continue;
        // The n-th line is glyph n whatever code it names.
        size_t eq = line.find('=');
        int value = 0;
        if (eq != std::string_view::npos) {
            std::string_view number = line.substr(eq + 1);
            while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
            // from_chars accepts no leading blanks, hence the trimming. If no number is found
            // neither branch applies and the full cell stays.
            auto result = std::from_chars(number.data(), number.data() + number.size(), value);
            // A width at or past the cell is the cell; adding first would overflow near INT_MAX.
            if (result.ec == std::errc()) SetWidth(glyph, value >= kCellWidth ? kCellWidth : value + 2);
            else if (result.ec == std::errc::result_out_of_range) SetWidth(glyph, number.front() == '-' ? 0 : kCellWidth);
        }
        ++glyph;
    }
    if (glyph < kGlyphCount)
        Log().Write("Font widths %s: %d lines of %d; the rest are full cells", sourceName, glyph, kGlyphCount);
}

// Codes below 32 share glyph 0 with the space, "A" (65) is glyph 33, and codes past the table show
// the question glyph.
int CGuiFont::GlyphOf(unsigned char c) {
    if (c < 32) return 0;
    int glyph = int(c) - 32;
    return glyph < kGlyphCount ? glyph : kQuestionGlyph;
}

TGuiQuad CGuiFont::GlyphTexture(int glyph) const {
    if (glyph < 0 || glyph >= kGlyphCount) glyph = kQuestionGlyph;
    const int column = glyph % kColumns;
    const int row = glyph / kColumns;
    // Glyphs sit in the middle of their cells, so half the width is taken to each side: in column
    // 2 the centre lies at 2.5 cells.
    const float centre = (float(column) + 0.5f) * float(kCellWidth) / float(kTextureWidth);
    const float half = float(Widths[glyph]) / float(kTextureWidth) / 2.0f;
    TGuiQuad q;
    q.left = centre - half;
    q.right = centre + half;
    q.top = float(row * kCellHeight) / float(kTextureHeight);
    q.bottom = float((row + 1) * kCellHeight) / float(kTextureHeight);
    return q;
}

void CGuiFont::Attach(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers) {
    // Attaching again first gives back the buffer made by the earlier call.
    Detach();
    Device = device;
    Textures = textures;
    Buffers = buffers;
    if (Textures) {
        FontTexture = Textures->Load(kTextureFile, kTextureFolder);
        if (FontTexture.Index < 0) Log().Write("%s", "Font texture not loaded; text is not drawn");
    }
    // Each glyph is a quad of six vertices, so the buffer holds exactly one full batch.
    if (Buffers && !Buffers->CreateVertexBuffer(VertexBuffer, kFormatScreen28, kBatchGlyphs * 6)) {
        Log().Write("%s", "Font: cannot create the vertex buffer");
        VertexBuffer = -1;
    }
}

void CGuiFont::Detach() {
    // Must come before the pointers are cleared. A second call finds VertexBuffer at -1 and
    // releases nothing.
    if (Buffers && VertexBuffer >= 0) Buffers->ReleaseVertexBuffer(VertexBuffer);
    VertexBuffer = -1;
    FontTexture = TTextureHandle{};
    Device = nullptr;
    Textures = nullptr;
    Buffers = nullptr;
}

bool CGuiFont::CanDraw() const { return Buffers && Textures && VertexBuffer >= 0 && FontTexture.Index >= 0; }

// Adds up plain glyph widths; kAdvance, which ForEachGlyph applies to the pen, is not part of the
// result.
float CGuiFont::MeasureText(std::string_view text, float size) const {
    float width = 0;
    for (char c : text) width += size * kSizeFactor * float(Widths[GlyphOf(static_cast<unsigned char>(c))]) / kCellWidth;
    return width;
}

// x and y come in as the box's corner and leave as the text's. A box at 0.1, 0.5 wide, with text
// measuring 0.3 gives x = 0.2; text wider than the box starts left of it.
void CGuiFont::CenterText(std::string_view text, float& x, float& y, float boxWidth, float boxHeight,
                          float size) const {
    x = x + boxWidth / 2 - MeasureText(text, size) / 2;
    y = y + boxHeight / 2 - size / 2;
}

template <class TSink>
void CGuiFont::ForEachGlyph(std::string_view text, const TGuiRect& clip, float x, float y, float size, bool justify,
                            TSink&& sink) const {
    // Justified text spreads over the clip width only when it nearly fills it already.
    float spread = 0;
    if (justify && clip.width > 0) {
        float measured = MeasureText(text, size);
        // Text measuring 0.8 in a clip 1.0 wide gets a spread of 0.25. At or below three quarters,
        // or at the full width and beyond, it stays 0.
        if (measured > 0.75f * clip.width && measured < clip.width) spread = clip.width / measured - 1.0f;
    }
    float pen = x;
    float measuredSoFar = 0;
    float shift = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int glyph = GlyphOf(c);
        const float w = size * kSizeFactor * float(Widths[glyph]) / kCellWidth;
        // The shift is worked out anew from the text before the gap, not added up: after 0.4 of
        // text with spread 0.25 it is 0.1. Only the first space of a run changes it.
        if (spread > 0 && c == ' ' && (i == 0 || text[i - 1] != ' ')) shift = measuredSoFar * spread;
        TGuiQuad q = GlyphTexture(glyph);
        q.x = pen + shift;
        q.y = y;
        q.width = w;
        q.height = size;
        // A glyph that is clipped away never reaches the sink but still moves the pen; only a sink
        // returning false ends the layout.
        if (ClipGuiQuad(clip, q) && !sink(q)) return;
        pen += kAdvance * w;
        measuredSoFar += w;
    }
}

int CGuiFont::LayoutText(std::string_view text, const TGuiRect& clip, float x, float y, float size, bool justify,
                         TGuiQuad* out, int capacity) const {
    // The sink stores before it compares with the capacity, so a capacity of 0 has to be turned
    // away here.
    if (!out || capacity <= 0) return 0;
    int count = 0;
    ForEachGlyph(text, clip, x, y, size, justify, [&](const TGuiQuad& q) {
        out[count++] = q;
        return count < capacity;
    });
    return count;
}

// Returns the number of batches for which EndQuads gave a positive result, not the number of
// glyphs.
int CGuiFont::DrawText(std::string_view text, const TGuiRect& clip, float x, float y, float size, uint32_t color,
                       bool justify, float z) {
    if (!CanDraw() || text.empty()) return 0;
    Textures->Bind(0, FontTexture.Index);
    int calls = 0;
    int inBatch = 0;
    bool open = false;
    ForEachGlyph(text, clip, x, y, size, justify, [&](const TGuiQuad& q) {
        // A batch is opened by the first visible glyph, so fully clipped text opens none. If
        // opening fails the rest of the text is dropped.
        if (!open && !(open = Buffers->BeginQuads(VertexBuffer))) return false;
        Buffers->AddQuad(q.x, q.y, q.width, q.height, color, q.left, q.top, q.right, q.bottom, z);
        // A full batch is drawn at once, as the buffer has no more room; the next visible glyph
        // opens another.
        if (++inBatch == kBatchGlyphs) {
            calls += Buffers->EndQuads(true) > 0;
            open = false;
            inBatch = 0;
        }
        return true;
    });
    // Draws the last, partly filled batch. After an exactly full one open is false and nothing is
    // left to draw.
    if (open) calls += Buffers->EndQuads(true) > 0;
    return calls;
}
