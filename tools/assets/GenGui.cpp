// The GUI family: the skin texture Data/GUI/gui_skin.tga with its element file Data/GUI/Skin.txt,
// the colour picker's pictures Pallete.jpg, Pointer.tga and ColorArrow.tga, and the scene
// editor's pointer Cur.BMP with its coverage Cur_alpha.BMP.
//
// The theme is light and quiet: pale blue-grey surfaces, thin slate borders, soft blue for
// hover, focus and selection, so the widgets' dark-blue text stays readable everywhere. Tiles
// are drawn with anti-aliased rounded rectangles (signed distances) and packed into the texture
// with transparent gaps; every stretched middle piece is uniform along its stretch, so the
// pieces meet without seams. Nothing is random: the same code draws the same files.
//
// Elements (index: kind, what): 0 window frame (3), 1 window body (0), 2 window title (1),
// 3-6 button normal/hover/focus/pressed (2), 7 slider track (2), 8-9 slider thumb/pressed (0),
// 10-11 spare thumbs (0), 12 h-scroll track (2), 13-14 arrows left/right (0), 15-16 h thumb
// normal/pressed (2), 17 v-scroll track (5), 18-19 arrows up/down (0), 20-21 v thumb (5),
// 22 list body (0), 23 list selection row (2, 18 px: the row height), 24 list frame (3),
// 25 panel body (0), 26 panel frame (3), 27-28 combo box normal/hover (2), 29-30 drop button
// normal/pressed (0), 31 drop list body (0), 32 drop list selection row (2), 33 drop list frame
// (3), 34-35 edit box normal/focused (2), 36 tab sheet body (0), 37 tab sheet frame (3), 38 tab
// (2), 39 active tab (2), 40 hovered tab (2), 41-42 tab arrows left/right (0), 43 rollout body
// (0), 44 rollout title (1, 20 px: the title height), 45 rollout frame (3), 46 spare (0),
// 47 collector body (0), 48 collector frame (3), 49 tree mark expand (0), 50 collapse (0),
// 51 leaf (0), 52 check box (0, 16 x 16: the box size), 53 check mark drawn over 52 when set (0).
// Frames have 4-pixel corners (6 for windows), which containers may take as their insets.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"

namespace {

constexpr int kSize = 512;

struct Rgb {
    float r, g, b;
};

Rgb Hex(uint32_t v) { return {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255}; }
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct Canvas {
    int W, H;
    std::vector<float> Px;  // straight RGBA
    Canvas(int w, int h) : W(w), H(h), Px(size_t(w) * h * 4, 0.0f) {}
    // Paints colour with coverage a over what is there.
    void Over(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        float* p = &Px[(size_t(y) * W + x) * 4];
        float outA = a + p[3] * (1 - a);
        if (outA <= 0) return;
        const float col[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) p[k] = (col[k] * a + p[k] * p[3] * (1 - a)) / outA;
        p[3] = outA;
    }
    TImage Image(bool alpha) const {
        TImage image;
        image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(W), uint32_t(H), 1, 1);
        uint8_t* out = image.LevelData(0, 0);
        for (size_t i = 0; i < size_t(W) * H * 4; ++i) {
            float v = (alpha || i % 4 != 3) ? Px[i] : 1.0f;
            out[i] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        return image;
    }
};

struct Box {
    int x, y, w, h;
};

// A rounded rectangle's look: a vertical gradient fill, a border, which corners are round.
struct Style {
    Rgb top, bottom, border;
    float radius = 4, borderWidth = 1;
    bool fill = true;
    bool roundTop = true, roundBottom = true;
};

float RoundRectDistance(float px, float py, const Box& b, float r) {
    float cx = b.x + b.w * 0.5f, cy = b.y + b.h * 0.5f;
    float qx = std::fabs(px - cx) - (b.w * 0.5f - r), qy = std::fabs(py - cy) - (b.h * 0.5f - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

void DrawRoundRect(Canvas& c, const Box& b, const Style& s) {
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            bool upper = py < b.y + b.h * 0.5f;
            float r = (upper ? s.roundTop : s.roundBottom) ? s.radius : 0.0f;
            float d = RoundRectDistance(px, py, b, std::max(r, 0.001f));
            float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) continue;
            float t = b.h > 1 ? (py - b.y) / float(b.h) : 0;
            Rgb fill = Mix(s.top, s.bottom, t);
            float edge = std::clamp(d + s.borderWidth + 0.5f, 0.0f, 1.0f);  // 1 on the border band
            if (s.fill) {
                c.Over(x, y, Mix(fill, s.border, s.borderWidth > 0 ? edge : 0), cover);
            } else if (s.borderWidth > 0) {
                c.Over(x, y, s.border, cover * edge);
            }
        }
}

// Anti-aliased filled triangle (arrows) and thick lines (marks).
void DrawTriangle(Canvas& c, float ax, float ay, float bx, float by, float cx, float cy, Rgb col) {
    int x0 = int(std::floor(std::min({ax, bx, cx}))) - 1, x1 = int(std::ceil(std::max({ax, bx, cx}))) + 1;
    int y0 = int(std::floor(std::min({ay, by, cy}))) - 1, y1 = int(std::ceil(std::max({ay, by, cy}))) + 1;
    auto edge = [](float px, float py, float x0_, float y0_, float x1_, float y1_) {
        float dx = x1_ - x0_, dy = y1_ - y0_, len = std::sqrt(dx * dx + dy * dy);
        return ((px - x0_) * dy - (py - y0_) * dx) / len;
    };
    float sign = edge(cx, cy, ax, ay, bx, by) > 0 ? -1.0f : 1.0f;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = std::max({sign * edge(px, py, ax, ay, bx, by), sign * edge(px, py, bx, by, cx, cy),
                                sign * edge(px, py, cx, cy, ax, ay)});
            c.Over(x, y, col, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

void DrawLine(Canvas& c, float ax, float ay, float bx, float by, float width, Rgb col) {
    int x0 = int(std::min(ax, bx) - width) - 1, x1 = int(std::max(ax, bx) + width) + 1;
    int y0 = int(std::min(ay, by) - width) - 1, y1 = int(std::max(ay, by) + width) + 1;
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = ax + t * dx - px, ey = ay + t * dy - py;
            float d = std::sqrt(ex * ex + ey * ey) - width / 2;
            c.Over(x, y, col, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

// Places tiles in rows, two transparent pixels apart.
struct Packer {
    int X = 2, Y = 2, RowH = 0;
    Box Take(int w, int h) {
        if (X + w + 2 > kSize) {
            X = 2;
            Y += RowH + 3;
            RowH = 0;
        }
        Box b{X, Y, w, h};
        X += w + 3;
        RowH = std::max(RowH, h);
        return b;
    }
};

struct Element {
    int kind = 0;
    float margins[4] = {0, 0, 0, 0};
    std::vector<Box> pieces;  // texture pixel rectangles
};

Element Whole(const Box& b) { return {0, {0, 0, 0, 0}, {b}}; }

// Three pieces across (kinds 1, 2) or down (kinds 4, 5), ends cap pixels long.
Element Strip(int kind, const Box& b, int cap) {
    Element e;
    e.kind = kind;
    if (kind == 1 || kind == 2)
        e.pieces = {{b.x, b.y, cap, b.h}, {b.x + cap, b.y, b.w - 2 * cap, b.h}, {b.x + b.w - cap, b.y, cap, b.h}};
    else
        e.pieces = {{b.x, b.y, b.w, cap}, {b.x, b.y + cap, b.w, b.h - 2 * cap}, {b.x, b.y + b.h - cap, b.w, cap}};
    return e;
}

Element Frame(const Box& b, int c) {
    Element e;
    e.kind = 3;
    const int mw = b.w - 2 * c, mh = b.h - 2 * c, r = b.x + b.w - c, d = b.y + b.h - c;
    e.pieces = {{b.x, b.y, c, c}, {b.x + c, b.y, mw, c}, {r, b.y, c, c}, {b.x, b.y + c, c, mh},
                {r, b.y + c, c, mh}, {b.x, d, c, c},     {b.x + c, d, mw, c}, {r, d, c, c}};
    return e;
}

std::string SkinText(const std::vector<Element>& elements) {
    std::string out = std::to_string(elements.size()) + "\n";
    char line[128];
    for (const Element& e : elements) {
        snprintf(line, sizeof line, "%d  %g %g  %g %g\n", e.kind, e.margins[0], e.margins[1], e.margins[2],
                 e.margins[3]);
        out += line;
        for (const Box& p : e.pieces) {
            snprintf(line, sizeof line, "    %d %d %d %d\n", p.x, p.y, p.x + p.w, p.y + p.h);
            out += line;
        }
    }
    return out;
}

// Colours of the theme.
const Rgb kSurface = Hex(0xECEFF3), kSurfaceLow = Hex(0xE1E6EC), kBorder = Hex(0x8C9AAD), kBorderSoft = Hex(0xB5C0CD);
const Rgb kAccent = Hex(0x4F7DB8), kAccentSoft = Hex(0xCFE0F4), kInk = Hex(0x44546A), kWhite = Hex(0xFFFFFF);

Style Button(uint32_t top, uint32_t bottom, Rgb border, float bw = 1) {
    Style s{Hex(top), Hex(bottom), border};
    s.borderWidth = bw;
    return s;
}

Box Tile(Canvas& c, Packer& p, int w, int h, const Style& s) {
    Box b = p.Take(w, h);
    DrawRoundRect(c, b, s);
    return b;
}

// A small square button with an arrow pointing (dx, dy).
Box ArrowTile(Canvas& c, Packer& p, float dx, float dy) {
    Box b = Tile(c, p, 16, 16, Button(0xF7F9FB, 0xE2E7ED, kBorderSoft));
    float cx = b.x + 8.0f, cy = b.y + 8.0f, L = 3.5f;
    float px = -dy, py = dx;  // across the arrow
    DrawTriangle(c, cx + dx * L, cy + dy * L, cx - dx * L + px * L, cy - dy * L + py * L, cx - dx * L - px * L,
                 cy - dy * L - py * L, kInk);
    return b;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << text;
        if (!f) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

bool GenerateSkin(const std::string& dir) {
    Canvas c(kSize, kSize);
    Packer p;
    std::vector<Element> e(54);

    Style frame{kBorder, kBorder, Hex(0x6F8098)};
    frame.fill = false;
    frame.radius = 4;
    Style body{kSurface, kSurfaceLow, kSurface};
    body.borderWidth = 0;
    body.radius = 0.01f;
    Box winBody = Tile(c, p, 32, 32, body);
    Box winFrame = Tile(c, p, 24, 24, frame);
    Style title{Hex(0xD6E1EE), Hex(0xC2D1E3), Hex(0xA3B5CB)};
    title.roundBottom = false;
    title.radius = 4;
    Box winTitle = Tile(c, p, 48, 28, title);
    e[0] = Frame(winFrame, 6);
    e[1] = Whole(winBody);
    e[1].margins[0] = e[1].margins[1] = e[1].margins[2] = e[1].margins[3] = 1;
    e[2] = Strip(1, winTitle, 8);
    e[2].margins[0] = e[2].margins[1] = e[2].margins[2] = 1;

    const Style buttons[4] = {Button(0xFAFBFC, 0xE2E7ED, kBorder), Button(0xFCFDFF, 0xE3ECF7, Hex(0x7C9CC6)),
                              Button(0xFAFBFC, 0xE2E7ED, kAccent, 2), Button(0xD2DBE6, 0xE3E8EF, Hex(0x6F8098))};
    for (int i = 0; i < 4; ++i) e[3 + i] = Strip(2, Tile(c, p, 40, 24, buttons[i]), 6);

    // Slider: a groove in the middle of a transparent strip, and its thumb.
    Box track = p.Take(40, 20);
    Style groove = Button(0xC9D2DC, 0xDDE3EA, kBorderSoft);
    groove.radius = 3;
    DrawRoundRect(c, {track.x, track.y + 7, track.w, 6}, groove);
    e[7] = Strip(2, track, 6);
    Style thumb = Button(0xFAFBFC, 0xD9E0E8, Hex(0x6F8098));
    thumb.radius = 3;
    e[8] = Whole(Tile(c, p, 12, 20, thumb));
    Style thumbOn = Button(0xE3ECF7, 0xC9D9EE, kAccent);
    thumbOn.radius = 3;
    e[9] = Whole(Tile(c, p, 12, 20, thumbOn));
    e[10] = e[8];
    e[11] = e[9];

    // Scroll bars.
    Style trackStyle = Button(0xE3E8EE, 0xE3E8EE, kBorderSoft);
    trackStyle.radius = 2;
    Style sthumb = Button(0xCDD6E1, 0xBFCADA, Hex(0x98A7BA));
    sthumb.radius = 3;
    Style sthumbOn = Button(0xB4C7E0, 0xA7BDDB, kAccent);
    sthumbOn.radius = 3;
    e[12] = Strip(2, Tile(c, p, 40, 16, trackStyle), 4);
    e[13] = Whole(ArrowTile(c, p, -1, 0));
    e[14] = Whole(ArrowTile(c, p, 1, 0));
    e[15] = Strip(2, Tile(c, p, 40, 16, sthumb), 6);
    e[16] = Strip(2, Tile(c, p, 40, 16, sthumbOn), 6);
    Style vtrack = trackStyle, vthumb = sthumb, vthumbOn = sthumbOn;
    vtrack.bottom = vtrack.top;
    e[17] = Strip(5, Tile(c, p, 16, 40, vtrack), 4);
    e[18] = Whole(ArrowTile(c, p, 0, -1));
    e[19] = Whole(ArrowTile(c, p, 0, 1));
    vthumb.bottom = vthumb.top;
    vthumbOn.bottom = vthumbOn.top;
    e[20] = Strip(5, Tile(c, p, 16, 40, vthumb), 6);
    e[21] = Strip(5, Tile(c, p, 16, 40, vthumbOn), 6);

    // Lists, panels, combo boxes.
    Style white{kWhite, kWhite, kWhite};
    white.borderWidth = 0;
    white.radius = 0.01f;
    Box whiteBox = Tile(c, p, 16, 16, white);
    Style selection = Button(0xD7E6F7, 0xC8DBF2, Hex(0x9DBBE0));
    selection.radius = 2;
    Box selectionBox = Tile(c, p, 40, 18, selection);
    Style thinFrame{kBorder, kBorder, kBorder};
    thinFrame.fill = false;
    thinFrame.radius = 2;
    Box listFrame = Tile(c, p, 16, 16, thinFrame);
    e[22] = Whole(whiteBox);
    e[23] = Strip(2, selectionBox, 4);
    e[24] = Frame(listFrame, 4);
    Style panel{Hex(0xE6EAF0), Hex(0xE1E6EC), kBorder};
    panel.borderWidth = 0;
    panel.radius = 0.01f;
    e[25] = Whole(Tile(c, p, 32, 32, panel));
    Style etched{kBorderSoft, kBorderSoft, kBorderSoft};
    etched.fill = false;
    etched.radius = 3;
    e[26] = Frame(Tile(c, p, 16, 16, etched), 4);
    Style field = Button(0xFFFFFF, 0xF6F8FA, kBorder);
    field.radius = 3;
    Style fieldHover = Button(0xFFFFFF, 0xF3F7FC, Hex(0x7C9CC6));
    fieldHover.radius = 3;
    Style fieldFocus = Button(0xFFFFFF, 0xFFFFFF, kAccent, 2);
    fieldFocus.radius = 3;
    e[27] = Strip(2, Tile(c, p, 40, 22, field), 6);
    e[28] = Strip(2, Tile(c, p, 40, 22, fieldHover), 6);
    for (int pressed = 0; pressed < 2; ++pressed) {
        Box b = Tile(c, p, 18, 22, pressed ? buttons[3] : buttons[0]);
        DrawTriangle(c, b.x + 5.0f, b.y + 9.0f, b.x + 13.0f, b.y + 9.0f, b.x + 9.0f, b.y + 14.0f, kInk);
        e[29 + pressed] = Whole(b);
    }
    e[31] = Whole(whiteBox);
    e[32] = Strip(2, selectionBox, 4);
    e[33] = Frame(listFrame, 4);
    e[34] = Strip(2, Tile(c, p, 40, 22, field), 6);
    e[35] = Strip(2, Tile(c, p, 40, 22, fieldFocus), 6);

    // Tabs.
    Style sheet{Hex(0xF3F5F8), Hex(0xEEF1F5), kBorder};
    sheet.borderWidth = 0;
    sheet.radius = 0.01f;
    e[36] = Whole(Tile(c, p, 16, 16, sheet));
    Style sheetFrame{kBorder, kBorder, kBorder};
    sheetFrame.fill = false;
    sheetFrame.radius = 2;
    e[37] = Frame(Tile(c, p, 16, 16, sheetFrame), 4);
    Style tab = Button(0xE4E9EF, 0xD6DDE6, kBorder), tabOn = Button(0xFBFCFD, 0xF3F5F8, kBorder),
          tabHover = Button(0xEEF3F9, 0xDFE8F3, Hex(0x7C9CC6));
    for (Style* s : {&tab, &tabOn, &tabHover}) s->roundBottom = false;
    e[38] = Strip(2, Tile(c, p, 40, 22, tab), 6);
    e[39] = Strip(2, Tile(c, p, 40, 24, tabOn), 6);
    e[40] = Strip(2, Tile(c, p, 40, 22, tabHover), 6);
    e[41] = e[13];
    e[42] = e[14];

    // Rollouts and their collector.
    Style rollBody{Hex(0xF1F3F6), Hex(0xECEFF3), kBorder};
    rollBody.borderWidth = 0;
    rollBody.radius = 0.01f;
    e[43] = Whole(Tile(c, p, 16, 16, rollBody));
    Style rollTitle = Button(0xD3DFEC, 0xC0CFE1, Hex(0x9AAEC6));
    rollTitle.radius = 3;
    e[44] = Strip(1, Tile(c, p, 40, 20, rollTitle), 6);
    e[45] = Frame(Tile(c, p, 16, 16, etched), 4);
    e[46] = e[44];
    Style collector{Hex(0xDCE2E9), Hex(0xD5DCE4), kBorder};
    collector.borderWidth = 0;
    collector.radius = 0.01f;
    e[47] = Whole(Tile(c, p, 32, 32, collector));
    e[48] = Frame(Tile(c, p, 16, 16, thinFrame), 4);

    // Tree marks and the check box.
    Style markBox = Button(0xFFFFFF, 0xEDF1F5, kBorder);
    markBox.radius = 2;
    Box plus = Tile(c, p, 12, 12, markBox);
    DrawLine(c, plus.x + 3.0f, plus.y + 6.0f, plus.x + 9.0f, plus.y + 6.0f, 1.3f, kInk);
    DrawLine(c, plus.x + 6.0f, plus.y + 3.0f, plus.x + 6.0f, plus.y + 9.0f, 1.3f, kInk);
    Box minus = Tile(c, p, 12, 12, markBox);
    DrawLine(c, minus.x + 3.0f, minus.y + 6.0f, minus.x + 9.0f, minus.y + 6.0f, 1.3f, kInk);
    Box leaf = p.Take(12, 12);
    Style dot{kBorder, kBorder, kBorder};
    dot.radius = 2;
    dot.borderWidth = 0;
    DrawRoundRect(c, {leaf.x + 4, leaf.y + 4, 4, 4}, dot);
    e[49] = Whole(plus);
    e[50] = Whole(minus);
    e[51] = Whole(leaf);
    Style check = Button(0xFFFFFF, 0xF0F3F7, Hex(0x6F8098));
    check.radius = 3;
    e[52] = Whole(Tile(c, p, 16, 16, check));
    Box tick = p.Take(16, 16);
    DrawLine(c, tick.x + 3.5f, tick.y + 8.5f, tick.x + 6.5f, tick.y + 11.5f, 2.0f, kAccent);
    DrawLine(c, tick.x + 6.5f, tick.y + 11.5f, tick.x + 12.5f, tick.y + 4.5f, 2.0f, kAccent);
    e[53] = Whole(tick);

    return SaveAsset(dir + "/gui_skin.tga", c.Image(true)) && WriteText(dir + "/Skin.txt", SkinText(e));
}

// The picker's colour at hue h and saturation s, lightness one half (the picker's own formula).
Rgb PickerColour(float h, float s) {
    float sextant = std::clamp(h, 0.0f, 1.0f) * 6, f = sextant - std::floor(sextant);
    Rgb pure;
    switch (std::min(int(sextant), 5)) {
        case 0: pure = {1, f, 0}; break;
        case 1: pure = {1 - f, 1, 0}; break;
        case 2: pure = {0, 1, f}; break;
        case 3: pure = {0, 1 - f, 1}; break;
        case 4: pure = {f, 0, 1}; break;
        default: pure = {1, 0, 1 - f}; break;
    }
    return {(pure.r - 0.5f) * s + 0.5f, (pure.g - 0.5f) * s + 0.5f, (pure.b - 0.5f) * s + 0.5f};
}

bool GeneratePicker(const std::string& dir) {
    // Hue across (x / 256), saturation down from 1 at the top to 0 at the bottom.
    Canvas palette(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) palette.Over(x, y, PickerColour((x + 0.5f) / 256, 1 - (y + 0.5f) / 256), 1);
    Canvas pointer(16, 16);
    Style ring{kWhite, kWhite, Hex(0x000000)};
    ring.fill = false;
    ring.radius = 6;
    ring.borderWidth = 1.5f;
    DrawRoundRect(pointer, {2, 2, 12, 12}, ring);
    ring.border = kWhite;
    ring.radius = 4.5f;
    DrawRoundRect(pointer, {4, 4, 8, 8}, ring);
    Canvas arrow(16, 16);
    DrawTriangle(arrow, 2, 2, 2, 14, 13, 8, Hex(0x2E3A4C));
    return SaveAsset(dir + "/Pallete.jpg", palette.Image(false)) && SaveAsset(dir + "/Pointer.tga", pointer.Image(true)) &&
           SaveAsset(dir + "/ColorArrow.tga", arrow.Image(true));
}

// The scene editor's pointer: a picture and its coverage as a second picture (white = opaque),
// both without an alpha channel.
bool GenerateCursor(const std::string& dir) {
    Canvas colour(32, 32), alpha(32, 32);
    const float outline[6] = {1, 1, 1, 23, 17, 17}, inside[6] = {2.6f, 3.6f, 2.6f, 19.5f, 14, 15.8f};
    DrawTriangle(colour, outline[0], outline[1], outline[2], outline[3], outline[4], outline[5], Hex(0x10141A));
    DrawTriangle(colour, inside[0], inside[1], inside[2], inside[3], inside[4], inside[5], kWhite);
    DrawTriangle(alpha, outline[0], outline[1], outline[2], outline[3], outline[4], outline[5], kWhite);
    return SaveAsset(dir + "/Cur.BMP", colour.Image(false)) && SaveAsset(dir + "/Cur_alpha.BMP", alpha.Image(false));
}

}  // namespace

bool GenerateGui(const std::string& dataRoot) {
    const std::string dir = dataRoot + "/GUI";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return GenerateSkin(dir) && GeneratePicker(dir) && GenerateCursor(dir);
}
