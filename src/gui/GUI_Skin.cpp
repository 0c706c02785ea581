/*
 * Reads skin elements from a token file and draws them as clipped quads. Read converts pixel edges
 * to screen and texture units once, so later steps never see raw file numbers. LayoutElement
 * places an element's pieces in a target rectangle and clips them, DrawElement hands the result to
 * DrawQuads, and pictures and flat colours join at that same last step. Drawing needs Attach
 * first, as DrawQuads returns at once without managers or a quad buffer; loading and layout work
 * without it.
 */
#include "gui/GUI_Skin.h"

#include "gui/GuiTokens.h"
#include "platform/Log.h"
#include "render/BufferManager.h"

namespace {

// Enough for the largest element (a frame of eight pieces) in one draw.
constexpr uint32_t kQuadVertices = 8 * 6;

TGuiQuad PieceAt(const TSkinPiece& p, float x, float y, float w, float h) {
    return TGuiQuad{x, y, w, h, p.tex_left, p.tex_top, p.tex_right, p.tex_bottom};
}

}  // namespace

GUI_Skin::~GUI_Skin() { Detach(); }

// The counts must agree with the cases in LayoutElement, which indexes pieces without looking at
// piece_count. None may exceed 8, the size of TSkinElement::pieces that Read fills.
int GUI_Skin::PieceCount(int32_t kind) {
    switch (kind) {
    case 1:
    case 2:
    case 4:
    case 5:
        return 3;
    case 3:
        return 8;
    default:
        return 1;
    }
}

void GUI_Skin::Reset() { Elements.clear(); }

bool GUI_Skin::Load(const char* path) {
    Reset();
    CGuiTokens tokens;
    if (!tokens.LoadFile(path)) return false;
    return Read(tokens);
}

bool GUI_Skin::Read(CGuiTokens& tokens) {
    Reset();
    int count = 0;
    if (!tokens.ReadInt(count) || count < 0) {
        Log().Write("%s", "Skin: no element count");
        return false;
    }
    if (count > kMaxElements) {
        Log().Write("Skin: %d elements, reading the first %d", count, kMaxElements);
        // The lowered count also bounds the allocation below and is what the final comparison
        // uses: a file announcing 2000 elements returns true once the first 1024 are read whole.
        count = kMaxElements;
    }
    Elements.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TSkinElement e;
        float ml = 0, mt = 0, mr = 0, mb = 0;
        // The chain stops at the first bad token; ok then keeps the piece loop from running and
        // the element from being stored.
        bool ok = tokens.ReadInt(e.kind) && tokens.ReadReal(ml) && tokens.ReadReal(mt) && tokens.ReadReal(mr) &&
                  tokens.ReadReal(mb);
        e.margin_left = ml * kGuiPixelX;
        e.margin_top = mt * kGuiPixelY;
        e.margin_right = mr * kGuiPixelX;
        e.margin_bottom = mb * kGuiPixelY;
        e.piece_count = PieceCount(e.kind);
        for (int p = 0; ok && p < e.piece_count; ++p) {
            float l = 0, t = 0, r = 0, b = 0;
            ok = tokens.ReadReal(l) && tokens.ReadReal(t) && tokens.ReadReal(r) && tokens.ReadReal(b);
            TSkinPiece& piece = e.pieces[p];
            // One pair of edges gives both the size and the texture span: l = 10 and r = 26 make a
            // piece 16 pixels wide that samples from texel 10 to 26.
            piece.width = (r - l) * kGuiPixelX;
            piece.height = (b - t) * kGuiPixelY;
            piece.tex_left = l * kGuiTexel;
            piece.tex_top = t * kGuiTexel;
            piece.tex_right = r * kGuiTexel;
            piece.tex_bottom = b * kGuiTexel;
        }
        if (!ok) {
            // Elements before i were all stored, so i serves as both the index of the bad element
            // and the number kept.
            Log().Write("Skin: element %d of %d is cut short or not numbers; %d elements kept", i, count, i);
            break;
        }
        Elements.push_back(e);
    }
    if (ElementCount() < kMinElements)
        Log().Write("Skin: %d elements, widgets use %d; the missing ones draw nothing", ElementCount(),
                    kMinElements);
    return ElementCount() == count;
}

void GUI_Skin::Attach(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers) {
    // The old quad buffer has to go back to the manager that made it, before Buffers is
    // overwritten.
    Detach();
    Device = device;
    Textures = textures;
    Buffers = buffers;
    if (Textures) SkinTexture = Textures->Load(kTextureFile, kTextureFolder);
    if (Buffers && !Buffers->CreateVertexBuffer(QuadBuffer, kFormatScreen28, kQuadVertices)) {
        Log().Write("%s", "Skin: cannot create the quad buffer");
        // -1 is the mark for no buffer: DrawQuads then draws nothing and Detach releases nothing.
        QuadBuffer = -1;
    }
}

void GUI_Skin::Detach() {
    // This must run while Buffers is still set. A second Detach, such as the destructor's after an
    // explicit one, finds -1 and releases nothing.
    if (Buffers && QuadBuffer >= 0) Buffers->ReleaseVertexBuffer(QuadBuffer);
    QuadBuffer = -1;
    SkinTexture = TTextureHandle{};
    Device = nullptr;
    Textures = nullptr;
    Buffers = nullptr;
}

const TSkinElement* GUI_Skin::Element(int index) const {
    if (index < 0 || index >= ElementCount()) return nullptr;
    return &Elements[size_t(index)];
}

int GUI_Skin::LayoutElement(int index, const TGuiRect& clip, const TGuiRect& target, TGuiQuad out[8]) const {
    const TSkinElement* e = Element(index);
    if (!e) return 0;
    // Only a clip ending left of or above the target is refused here; other misses are left to
    // ClipGuiQuad, piece by piece.
    if (clip.x + clip.width < target.x || clip.y + clip.height < target.y) return 0;
    const float x = target.x + e->margin_left;
    const float y = target.y + e->margin_top;
    const float w = target.width - e->margin_left - e->margin_right;
    const float h = target.height - e->margin_top - e->margin_bottom;
    const TSkinPiece* p = e->pieces;
    TGuiQuad q[8];
    int n = 0;
    switch (e->kind) {
    case 1:
    case 2: {
        // Kind 1 keeps each piece's own height, kind 2 stretches it to h. The ends keep their
        // widths and the middle takes the rest: w = 0.5 with ends of 0.02 and 0.03 leaves 0.45.
        bool full = e->kind == 2;
        q[n++] = PieceAt(p[0], x, y, p[0].width, full ? h : p[0].height);
        q[n++] = PieceAt(p[1], x + p[0].width, y, w - p[0].width - p[2].width, full ? h : p[1].height);
        q[n++] = PieceAt(p[2], x + w - p[2].width, y, p[2].width, full ? h : p[2].height);
        break;
    }
    case 4:
    case 5: {
        // The same scheme turned upright: kind 5 stretches the pieces to w, kind 4 keeps their own
        // widths, and the middle piece takes the height left between the ends.
        bool full = e->kind == 5;
        q[n++] = PieceAt(p[0], x, y, full ? w : p[0].width, p[0].height);
        q[n++] = PieceAt(p[1], x, y + p[0].height, full ? w : p[1].width, h - p[0].height - p[2].height);
        q[n++] = PieceAt(p[2], x, y + h - p[2].height, full ? w : p[2].width, p[2].height);
        break;
    }
    case 3:
        // File order of the frame: top left, top, top right, left, right, bottom left, bottom,
        // bottom right. The centre gets no quad.
        q[n++] = PieceAt(p[0], x, y, p[0].width, p[0].height);
        q[n++] = PieceAt(p[1], x + p[0].width, y, w - p[0].width - p[2].width, p[1].height);
        q[n++] = PieceAt(p[2], x + w - p[2].width, y, p[2].width, p[2].height);
        q[n++] = PieceAt(p[3], x, y + p[0].height, p[3].width, h - p[0].height - p[5].height);
        q[n++] = PieceAt(p[4], x + w - p[4].width, y + p[0].height, p[4].width, h - p[2].height - p[7].height);
        q[n++] = PieceAt(p[5], x, y + h - p[5].height, p[5].width, p[5].height);
        q[n++] = PieceAt(p[6], x + p[5].width, y + h - p[6].height, w - p[5].width - p[7].width, p[6].height);
        q[n++] = PieceAt(p[7], x + w - p[7].width, y + h - p[7].height, p[7].width, p[7].height);
        break;
    default:
        q[n++] = PieceAt(p[0], x, y, w, h);
        break;
    }
    // Surviving quads are packed to the front of out in drawing order, so entries from kept
    // onwards are not written.
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (ClipGuiQuad(clip, q[i])) out[kept++] = q[i];
    return kept;
}

void GUI_Skin::DrawQuads(int32_t texture, const TGuiQuad* quads, int count, uint32_t color, float z) {
    if (!Buffers || !Textures || QuadBuffer < 0 || count <= 0) return;
    Textures->Bind(0, texture);
    if (!Buffers->BeginQuads(QuadBuffer)) return;
    for (int i = 0; i < count; ++i) {
        const TGuiQuad& q = quads[i];
        Buffers->AddQuad(q.x, q.y, q.width, q.height, color, q.left, q.top, q.right, q.bottom, z);
    }
    Buffers->EndQuads(true);
}

void GUI_Skin::DrawElement(int index, const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z) {
    TGuiQuad quads[8];
    int n = LayoutElement(index, clip, target, quads);
    DrawQuads(SkinTexture.Index, quads, n, color, z);
}

void GUI_Skin::DrawPicture(int32_t texture, const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z) {
    TGuiQuad q{target.x, target.y, target.width, target.height, 0, 0, 1, 1};
    if (ClipGuiQuad(clip, q, 0.98f)) DrawQuads(texture, &q, 1, color, z);
}

void GUI_Skin::DrawColor(const TGuiRect& clip, const TGuiRect& target, uint32_t color, float z) {
    TGuiQuad q{target.x, target.y, target.width, target.height, 0, 0, 1, 1};
    // A flat colour has no texture to sample, so -1 is passed in place of an index.
    if (ClipGuiQuad(clip, q)) DrawQuads(-1, &q, 1, color, z);
}
