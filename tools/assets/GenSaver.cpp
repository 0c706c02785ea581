// The saver family: the pictures and texts the screensaver shell reads from its packed data.
// The clock's fifteen glyph textures, the loading picture with its four corner pieces, the
// preview picture, and the packed settings file and dialog text table. Letters and digits are
// drawn from a small stroke font of our own with anti-aliased round-ended lines.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Paths.h"
#include "platform/Random.h"

namespace {

// A fixed start for the random sequence, so the stars in the pictures fall in the same places on
// every run.
constexpr uint32_t kSeed = 0x5341564Bu;

// Used in two scales: glyph tables hold points in cell units, about 0 to 1, and DrawStrokes turns
// them into canvas pixels before measuring distances.
struct P {
    float x, y;
};
using Stroke = std::vector<P>;
using Glyph = std::vector<Stroke>;

// Strokes in a unit cell, x to the right, y down.
Glyph GlyphOf(char c) {
    // Each inner list is one pen stroke, joined point to point. A closed outline has to repeat its
    // first point at the end, since nothing closes it otherwise. Points stay at least 0.1 inside
    // the top and bottom of the cell, which leaves room for the line's thickness.
    switch (c) {
        case '0': return {{{0.3f, 0.1f}, {0.7f, 0.1f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.7f, 0.9f}, {0.3f, 0.9f}, {0.2f, 0.8f},
                           {0.2f, 0.2f}, {0.3f, 0.1f}}};
        case 'O': return GlyphOf('0');
        case '1': return {{{0.33f, 0.26f}, {0.55f, 0.1f}, {0.55f, 0.9f}}, {{0.33f, 0.9f}, {0.77f, 0.9f}}};
        case '2': return {{{0.2f, 0.24f}, {0.3f, 0.1f}, {0.7f, 0.1f}, {0.8f, 0.2f}, {0.8f, 0.4f}, {0.2f, 0.9f}, {0.8f, 0.9f}}};
        case '3': return {{{0.2f, 0.1f}, {0.8f, 0.1f}, {0.48f, 0.45f}, {0.7f, 0.45f}, {0.8f, 0.55f}, {0.8f, 0.8f},
                           {0.7f, 0.9f}, {0.3f, 0.9f}, {0.2f, 0.8f}}};
        case '4': return {{{0.65f, 0.9f}, {0.65f, 0.1f}, {0.18f, 0.65f}, {0.85f, 0.65f}}};
        case '5': return {{{0.8f, 0.1f}, {0.25f, 0.1f}, {0.21f, 0.45f}, {0.7f, 0.45f}, {0.8f, 0.55f}, {0.8f, 0.8f},
                           {0.7f, 0.9f}, {0.3f, 0.9f}, {0.2f, 0.8f}}};
        case '6': return {{{0.75f, 0.1f}, {0.42f, 0.1f}, {0.2f, 0.35f}, {0.2f, 0.8f}, {0.3f, 0.9f}, {0.7f, 0.9f},
                           {0.8f, 0.8f}, {0.8f, 0.6f}, {0.7f, 0.5f}, {0.3f, 0.5f}, {0.2f, 0.6f}}};
        case '7': return {{{0.2f, 0.1f}, {0.8f, 0.1f}, {0.4f, 0.9f}}};
        // The lower loop is left open at the top: the upper stroke's bar at 0.45 closes it.
        case '8': return {{{0.3f, 0.1f}, {0.7f, 0.1f}, {0.78f, 0.18f}, {0.78f, 0.37f}, {0.7f, 0.45f}, {0.3f, 0.45f},
                           {0.22f, 0.37f}, {0.22f, 0.18f}, {0.3f, 0.1f}},
                          {{0.3f, 0.45f}, {0.2f, 0.55f}, {0.2f, 0.8f}, {0.3f, 0.9f}, {0.7f, 0.9f}, {0.8f, 0.8f},
                           {0.8f, 0.55f}, {0.7f, 0.45f}}};
        case '9': return {{{0.25f, 0.9f}, {0.58f, 0.9f}, {0.8f, 0.65f}, {0.8f, 0.2f}, {0.7f, 0.1f}, {0.3f, 0.1f},
                           {0.2f, 0.2f}, {0.2f, 0.4f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.8f, 0.4f}}};
        // A stroke of a single point is a dot: DrawStrokes makes a segment of no length from it,
        // which comes out as a disc as wide as the line.
        case ':': return {{{0.5f, 0.3f}}, {{0.5f, 0.7f}}};
        case '.': return {{{0.5f, 0.84f}}};
        case 'A': return {{{0.15f, 0.9f}, {0.5f, 0.1f}, {0.85f, 0.9f}}, {{0.3f, 0.6f}, {0.7f, 0.6f}}};
        case 'M': return {{{0.15f, 0.9f}, {0.15f, 0.1f}, {0.5f, 0.55f}, {0.85f, 0.1f}, {0.85f, 0.9f}}};
        case 'P': return {{{0.2f, 0.9f}, {0.2f, 0.1f}, {0.7f, 0.1f}, {0.8f, 0.2f}, {0.8f, 0.4f}, {0.7f, 0.5f}, {0.2f, 0.5f}}};
        case 'L': return {{{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}}};
        case 'D': return {{{0.2f, 0.1f}, {0.2f, 0.9f}, {0.6f, 0.9f}, {0.8f, 0.7f}, {0.8f, 0.3f}, {0.6f, 0.1f}, {0.2f, 0.1f}}};
        case 'I': return {{{0.5f, 0.1f}, {0.5f, 0.9f}}, {{0.3f, 0.1f}, {0.7f, 0.1f}}, {{0.3f, 0.9f}, {0.7f, 0.9f}}};
        case 'N': return {{{0.2f, 0.9f}, {0.2f, 0.1f}, {0.8f, 0.9f}, {0.8f, 0.1f}}};
        case 'G': return {{{0.8f, 0.2f}, {0.7f, 0.1f}, {0.3f, 0.1f}, {0.2f, 0.2f}, {0.2f, 0.8f}, {0.3f, 0.9f}, {0.7f, 0.9f},
                           {0.8f, 0.8f}, {0.8f, 0.55f}, {0.55f, 0.55f}}};
        case 'T': return {{{0.15f, 0.1f}, {0.85f, 0.1f}}, {{0.5f, 0.1f}, {0.5f, 0.9f}}};
        case 'V': return {{{0.15f, 0.1f}, {0.5f, 0.9f}, {0.85f, 0.1f}}};
        case 'K': return {{{0.2f, 0.1f}, {0.2f, 0.9f}}, {{0.8f, 0.1f}, {0.2f, 0.58f}}, {{0.4f, 0.44f}, {0.8f, 0.9f}}};
        // A character without a glyph has no strokes. DrawText then draws nothing for it but still
        // moves on by one advance, so it works as a space.
        default: return {};
    }
}

// A picture being drawn: RGB as floats 0..1 and a coverage (alpha) channel.
struct Canvas {
    int W = 0, H = 0;
    // Both run row by row from the top, three floats per pixel in Rgb and one in Alpha, so pixel
    // x, y is at y * W + x.
    std::vector<float> Rgb, Alpha;
    // Starts black with no coverage. W and H are declared before the vectors and so are set first.
    Canvas(int w, int h) : W(w), H(h), Rgb(size_t(w) * h * 3, 0.0f), Alpha(size_t(w) * h, 0.0f) {}

    // Mixes colour c into one pixel with weight a, from 0 to 1. Pixels outside the canvas are
    // dropped here, so callers need no clipping of their own to stay within the vectors.
    void Blend(int x, int y, const float c[3], float a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        size_t i = size_t(y) * W + x;
        for (int k = 0; k < 3; ++k) Rgb[i * 3 + k] = Rgb[i * 3 + k] * (1 - a) + c[k] * a;
        // Coverage builds up without passing 1: two blends of 0.5 give 0.5, then 0.5 + 0.5 * 0.5 =
        // 0.75.
        Alpha[i] = Alpha[i] + a * (1 - Alpha[i]);
    }

    // Without alpha each pixel is written as opaque and the gathered coverage is ignored; only the
    // loader's corner pieces keep theirs.
    TImage ToImage(bool withAlpha) const {
        TImage image;
        image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(W), uint32_t(H), 1, 1);
        uint8_t* out = image.LevelData(0, 0);
        // Clamps before scaling, so a colour sum above 1 saturates and does not wrap around in the
        // byte. 0.5 becomes 127.5 and rounds to 128.
        auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            for (int k = 0; k < 3; ++k) out[i * 4 + k] = byte(Rgb[i * 3 + k]);
            out[i * 4 + 3] = withAlpha ? byte(Alpha[i]) : 255;
        }
        return image;
    }
};

// Distance from a point to the nearest spot on segment a-b. t is the point's projection along the
// segment, held to 0..1, so past either end the distance is taken to the end point itself; that is
// what makes the line ends round.
float SegmentDistance(float px, float py, P a, P b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    // The test on len2 avoids dividing by zero for a dot, where a and b are the same point.
    float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Draws strokes (in cell units) into the rectangle x, y, w, h of the canvas with a line of
// `thickness` pixels; glow adds a soft halo of that many pixels.
void DrawStrokes(Canvas& canvas, const std::vector<Stroke>& strokes, float x, float y, float w, float h,
                 float thickness, const float color[3], float glow = 0, const float* glowColor = nullptr) {
    // Segments are kept in pixels, not cell units, so the line has the same thickness in both
    // directions even when the cell is not square.
    std::vector<std::pair<P, P>> segments;
    for (const Stroke& s : strokes) {
        std::vector<P> pts;
        for (P p : s) pts.push_back({x + p.x * w, y + p.y * h});
        if (pts.size() == 1) segments.push_back({pts[0], pts[0]});
        for (size_t i = 1; i < pts.size(); ++i) segments.push_back({pts[i - 1], pts[i]});
    }
    // Limits the work to the cell plus half the line, the glow and two spare pixels. A clock digit
    // has 6 / 2 + 3 + 2 = 8, so its 48 pixel wide cell at x = 8 is scanned from column 0 to 63,
    // the canvas edge.
    float reach = thickness / 2 + glow + 2;
    int x0 = std::max(0, int(x - reach)), x1 = std::min(canvas.W - 1, int(x + w + reach));
    int y0 = std::max(0, int(y - reach)), y1 = std::min(canvas.H - 1, int(y + h + reach));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            // With no segments d stays this large, both weights below come to 0 and Blend leaves
            // the pixel alone.
            float d = 1e9f;
            // One distance to the nearest of all the segments, measured from the pixel's centre.
            // Blending each segment separately would cover joints and crossings twice and make
            // their soft edges heavier.
            for (auto& s : segments) d = std::min(d, SegmentDistance(px + 0.5f, py + 0.5f, s.first, s.second));
            // The halo goes down first so that the line is painted over it. It needs both a glow
            // width and a colour.
            if (glow > 0 && glowColor) {
                // Strongest at 0.45 under and beside the line, then weaker by a factor of e for
                // every `glow` pixels beyond the line's edge.
                float g = std::exp(-std::max(0.0f, d - thickness / 2) / glow) * 0.45f;
                canvas.Blend(px, py, glowColor, g);
            }
            // A one pixel wide ramp centred on the line's edge gives the anti-aliasing. For
            // thickness 6, d = 2.5 is fully covered, d = 3 half and d = 3.5 not at all.
            float cover = std::clamp(thickness / 2 + 0.5f - d, 0.0f, 1.0f);
            canvas.Blend(px, py, color, cover);
        }
}

// The advance runs from one cell's left edge to the next one's, so the gap between cells is
// advance - cellW.
void DrawText(Canvas& canvas, const char* text, float x, float y, float cellW, float cellH, float advance,
              float thickness, const float color[3], float glow = 0, const float* glowColor = nullptr) {
    for (int i = 0; text[i]; ++i)
        DrawStrokes(canvas, GlyphOf(text[i]), x + i * advance, y, cellW, cellH, thickness, color, glow, glowColor);
}

// Only the last letter counts with its cell width, the others with their advance, so no trailing
// gap upsets the centring. "TAVIK" with cells of 90 and an advance of 110 is 4 * 110 + 90 = 530
// wide and starts at (1024 - 530) / 2 = 247.
float TextWidth(const char* text, float cellW, float advance) {
    int n = 0;
    while (text[n]) ++n;
    return n > 0 ? (n - 1) * advance + cellW : 0;
}

bool SaveText(const std::string& path, const std::string& text) {
    std::error_code ec;
    // The error code keeps this from throwing. Its value is not looked at: without the folder the
    // write below fails and reports.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!WriteFileAtomic(path.c_str(), text.data(), text.size())) {
        fprintf(stderr, "tavik-gen-assets: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// A night-blue gradient with a glow along the horizon and seeded stars.
void Sky(Canvas& c, float horizon, int stars) {
    // Paints every pixel at full weight and so replaces whatever the canvas held; it has to come
    // before hills and lettering. Dividing by H - 1 makes t exactly 0 in the top row and 1 in the
    // bottom one, and needs at least two rows.
    for (int y = 0; y < c.H; ++y) {
        float t = float(y) / float(c.H - 1);
        // 1 at the horizon and falling off both ways: a tenth of the height away it is exp(-0.9),
        // about 0.41.
        float glow = std::exp(-std::fabs(t - horizon) * 9.0f);
        float rgb[3] = {0.03f + 0.10f * t + 0.35f * glow, 0.06f + 0.16f * t + 0.22f * glow, 0.16f + 0.22f * t + 0.10f * glow};
        for (int x = 0; x < c.W; ++x) c.Blend(x, y, rgb, 1.0f);
    }
    for (int i = 0; i < stars; ++i) {
        // Stars stay in the upper nine tenths of the sky above the horizon: at 768 rows and a
        // horizon of 0.72 that is rows 0 to 496. The lower bound of 1 avoids a modulo by zero.
        // Every star takes its draws in a fixed order, so a changed count also moves the stars of
        // the pictures made afterwards.
        int x = Random() % c.W, y = Random() % std::max(1, int(c.H * horizon * 0.9f));
        float b = 0.5f + 0.5f * RandomUnit();
        float rgb[3] = {b, b, std::min(1.0f, b + 0.1f)};
        c.Blend(x, y, rgb, 0.8f);
    }
}

bool Digits(const std::string& root) {
    const struct {
        char Glyph;
        const char* File;
    } glyphs[] = {{'0', "digit_0.JPG"}, {'1', "digit_1.JPG"}, {'2', "digit_2.JPG"},   {'3', "digit_3.JPG"},
                  {'4', "digit_4.JPG"}, {'5', "digit_5.JPG"}, {'6', "digit_6.JPG"},   {'7', "digit_7.JPG"},
                  {'8', "digit_8.JPG"}, {'9', "digit_9.JPG"}, {':', "digit_ddot.JPG"}, {'.', "digit_dot.JPG"},
                  {'A', "digit_A.JPG"}, {'M', "digit_M.JPG"}, {'P', "digit_P.JPG"}};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float halo[3] = {0.35f, 0.6f, 1.0f};
    bool ok = true;
    for (const auto& g : glyphs) {
        Canvas c(64, 64);
        DrawStrokes(c, GlyphOf(g.Glyph), 8, 6, 48, 52, 6.0f, white, 3.0f, halo);
        // The call stands on the right of &=, so the remaining glyphs are still written after one
        // has failed.
        ok &= SaveAsset(root + "/Digits/" + g.File, c.ToImage(false));
    }
    return ok;
}

bool Loading(const std::string& root) {
    Canvas c(1024, 768);
    Sky(c, 0.72f, 260);
    // Hills against the horizon glow.
    for (int x = 0; x < c.W; ++x) {
        float fx = float(x) / float(c.W);
        // The two waves keep the ridge between 0.64 and 0.80 of the height, around the 0.72 given
        // to Sky; move both together or the glow leaves the hills.
        float top = 0.72f - 0.05f * std::sin(fx * 7.1f) - 0.03f * std::sin(fx * 17.3f + 1.0f);
        const float hill[3] = {0.02f, 0.03f, 0.06f};
        for (int y = int(top * c.H); y < c.H; ++y) c.Blend(x, y, hill, 1.0f);
    }
    const float gold[3] = {1.0f, 0.86f, 0.55f};
    const float halo[3] = {1.0f, 0.6f, 0.25f};
    float cellW = 90, cellH = 120, advance = 110;
    float w = TextWidth("TAVIK", cellW, advance);
    DrawText(c, "TAVIK", (c.W - w) / 2, 220, cellW, cellH, advance, 14, gold, 8, halo);
    const float pale[3] = {0.8f, 0.88f, 1.0f};
    // The same three variables now serve the smaller line, so w must be worked out again before it
    // is centred.
    cellW = 28, cellH = 38, advance = 38;
    w = TextWidth("LOADING", cellW, advance);
    DrawText(c, "LOADING", (c.W - w) / 2, 400, cellW, cellH, advance, 4, pale);
    bool ok = SaveAsset(root + "/Notification/Loader.jpg", c.ToImage(false));

    // Corner pieces: an L along the two edges that meet in their corner, fading along them.
    const struct {
        const char* File;
        bool Right, Bottom;
    } corners[] = {{"loader_lu.tga", false, false},
                   {"loader_ld.tga", false, true},
                   {"loader_ru.tga", true, false},
                   {"loader_rd.tga", true, true}};
    for (const auto& k : corners) {
        Canvas piece(256, 128);
        // Mirroring is its own inverse, so these two both place the strokes for a corner and, in
        // the fade, turn a pixel back into its distance from that corner.
        auto px = [&](float x) { return k.Right ? 1.0f - x : x; };
        auto py = [&](float y) { return k.Bottom ? 1.0f - y : y; };
        // Laid out for the upper left corner. The piece is twice as wide as high, so y values are
        // double the x values for equal margins: 0.06 * 256 and 0.12 * 128 are both 15.36 pixels.
        std::vector<Stroke> strokes = {
            {{px(0.06f), py(0.9f)}, {px(0.06f), py(0.12f)}, {px(0.03f + 0.09f), py(0.12f)}},
            {{px(0.06f), py(0.12f)}, {px(0.9f), py(0.12f)}},
            {{px(0.12f), py(0.3f)}, {px(0.12f), py(0.24f)}, {px(0.5f), py(0.24f)}},
            {{px(0.06f), py(0.12f)}},
        };
        DrawStrokes(piece, strokes, 0, 0, 256, 128, 4, gold, 4, halo);
        // Fade along the edges away from the corner.
        for (int y = 0; y < piece.H; ++y)
            for (int x = 0; x < piece.W; ++x) {
                float fx = px(float(x) / piece.W), fy = py(float(y) / piece.H);
                // Full strength up to 0.3, then falling: at 0.9 along the width 0.4 is left.
                // Halving fy makes equal pixel distances fade equally, as the height is half the
                // width. This scales the finished coverage, so it must follow the drawing.
                piece.Alpha[size_t(y) * piece.W + x] *= std::clamp(1.3f - std::max(fx, fy * 0.5f), 0.0f, 1.0f);
            }
        ok &= SaveAsset(root + "/Notification/" + k.File, piece.ToImage(true));
    }
    return ok;
}

bool PreviewPicture(const std::string& root) {
    Canvas c(152, 112);
    Sky(c, 0.7f, 30);
    const float gold[3] = {1.0f, 0.86f, 0.55f};
    const float halo[3] = {1.0f, 0.6f, 0.25f};
    float cellW = 20, cellH = 28, advance = 26;
    DrawText(c, "TAVIK", (c.W - TextWidth("TAVIK", cellW, advance)) / 2, 36, cellW, cellH, advance, 3, gold, 2, halo);
    return SaveAsset(root + "/Bitmap/Preview.bmp", c.ToImage(false));
}

// The configuration dialog's picture: the night scene the saver plays, wide as its corner is.
bool SettingsPicture(const std::string& root) {
    Canvas c(240, 160);
    Sky(c, 0.68f, 60);
    for (int x = 0; x < c.W; ++x) {
        float fx = float(x) / float(c.W);
        // A ridge between 0.60 and 0.76 of the height, centred on the horizon passed to Sky.
        float top = 0.68f - 0.06f * std::sin(fx * 5.3f + 0.4f) - 0.02f * std::sin(fx * 19.0f);
        const float hill[3] = {0.02f, 0.03f, 0.06f};
        for (int y = int(top * c.H); y < c.H; ++y) c.Blend(x, y, hill, 1.0f);
    }
    const float gold[3] = {1.0f, 0.86f, 0.55f};
    const float halo[3] = {1.0f, 0.6f, 0.25f};
    float cellW = 30, cellH = 40, advance = 38;
    DrawText(c, "TAVIK", (c.W - TextWidth("TAVIK", cellW, advance)) / 2, 44, cellW, cellH, advance, 4, gold, 3, halo);
    return SaveAsset(root + "/Bitmap/screen_settings.bmp", c.ToImage(false));
}

// The About dialog's logo: the name's first letter in gold on the night sky.
bool LogoPicture(const std::string& root) {
    Canvas c(128, 128);
    // A horizon of 1 puts the glow on the bottom edge and lets the stars spread over nearly the
    // whole height, rows 0 to 114.
    Sky(c, 1.0f, 24);
    const float gold[3] = {1.0f, 0.86f, 0.55f};
    const float halo[3] = {1.0f, 0.6f, 0.25f};
    float cellW = 60, cellH = 80, advance = 60;
    DrawText(c, "T", (c.W - TextWidth("T", cellW, advance)) / 2, 24, cellW, cellH, advance, 8, gold, 6, halo);
    return SaveAsset(root + "/Bitmap/Logo.bmp", c.ToImage(false));
}

// Written out as it stands, the lines starting with a semicolon included. The doubled backslashes
// are C++ escapes and reach the file as single ones.
const char* kSettingsText =
    "; Settings the screensaver carries. The user's own choices, kept in\n"
    "; $XDG_CONFIG_HOME/tavik/ under Reg_Path, are read over these.\n"
    "[settings]\n"
    "ShowFPS=false\n"
    "ExitOnMouseMove=true\n"
    "MasterVolume=100\n"
    "MusicVolume=80\n"
    "SoundVolume=100\n"
    "Music=true\n"
    "SFX=true\n"
    "Width=800\n"
    "Height=600\n"
    "BitCount=32\n"
    "FSAA=0\n"
    "UseDktpSet=true\n"
    "DigClock_24H=true\n"
    "GammControl=100\n"
    "Reg_Path=Software\\Tavik\\Morvalen\n";

const char* kTextTable =
    "; Texts of the screensaver's configuration and About dialogs.\n"
    "[DIALOG]\n"
    "OptionsCaption=Tavik Screensaver Settings\n"
    "VideoModeSelection=Video mode\n"
    "Bits=Bits\n"
    "UseDesktop=Use the desktop's resolution\n"
    "SoundControl=Sound\n"
    "MasterVolume=Volume:\n"
    "EnableMusic=Music\n"
    "EnableSFX=Sound effects\n"
    "Graphics=Graphics\n"
    "Gamma=Gamma:\n"
    "FullscreenAA=Antialiasing:\n"
    "AASamples=samples\n"
    "AANone=None\n"
    "MiscOptions=Other\n"
    "ShowFPS=Show frame rate\n"
    "ShowTime=Show clock\n"
    "style12h=12-hour clock\n"
    "style24h=24-hour clock\n"
    "ExitMouseMove=End on mouse movement\n"
    "About=About...\n"
    "RestoreDef=Restore defaults\n"
    "Ok=OK\n"
    "Cancel=Cancel\n"
    "AboutCaption=About Tavik\n"
    "AboutCredits=Tavik scene player%A real-time 3D screensaver%%Made with the Tavik engine\n"
    "AboutButton=Close\n";

}  // namespace

bool GenerateSaver(const std::string& dataRoot) {
    // Must come before the pictures. They draw their stars from one running sequence, so
    // reordering the calls below, or adding one that takes random numbers, changes the pictures
    // that follow.
    SeedRandom(kSeed);
    bool ok = Digits(dataRoot);
    // As with the digits, a failure is remembered but does not stop the later steps, so one run
    // reports every file it could not write.
    ok &= Loading(dataRoot);
    ok &= PreviewPicture(dataRoot);
    ok &= SettingsPicture(dataRoot);
    ok &= LogoPicture(dataRoot);
    ok &= SaveText(dataRoot + "/cfg/settings.txt", kSettingsText);
    ok &= SaveText(dataRoot + "/cfg/text.txt", kTextTable);
    return ok;
}
