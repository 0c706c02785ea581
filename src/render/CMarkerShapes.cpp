/*
 * Draws simple marker shapes, such as spheres, cones, boxes, circles and lines, through the
 * fixed-function pipeline. Attach must succeed first: it creates the vertex buffers and fills the
 * sphere and box once, while cones, circles and screen lines rewrite their buffers on every draw.
 * Solid shapes are unit-sized with grey shading baked into the vertices, and they all go through
 * DrawShaded, which applies the world matrix and tints the grey with the caller's colour. Lines
 * and circles carry their colour in the vertices instead.
 */
#include "render/CMarkerShapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/Math.h"
#include "render/TransformState.h"

namespace {

constexpr uint32_t kMarkerFvf = FVF_XYZ | FVF_DIFFUSE;
constexpr uint32_t kLineFvf = FVF_XYZRHW | FVF_DIFFUSE;

struct TMarkerVertex {
    float x, y, z;
    uint32_t color;
};
// The struct has to match kMarkerFvf byte for byte, 12 for the position and 4 for the colour,
// since its size is also the stream stride.
static_assert(sizeof(TMarkerVertex) == 16);

struct TLineVertex {
    float x, y, z, rhw;
    uint32_t color;
};
static_assert(sizeof(TLineVertex) == 20);

// Grey of a marker surface lit from the direction (1, 1, 1).
uint32_t MarkerShade(float x, float y, float z) {
    // Surfaces turned away from the light stop at grey 125 instead of black. The normal (0, 1, 0)
    // gives (0.5 + 1) * 0.5 * 250 = 187, and a unit normal along (1, 1, 1) reaches the maximum of
    // 233.
    int g = static_cast<int>((std::max(0.0f, (x + y + z) / 2.0f) + 1.0f) * 0.5f * 250.0f);
    g = std::clamp(g, 0, 255);
    return 0xFF000000u | uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
}

// Gives a point on the unit sphere with the poles on the Y axis: latitude -90 is (0, -1, 0).
Vec3 SpherePoint(float latitudeDeg, float longitudeDeg) {
    float la = DegToRad(latitudeDeg), lo = DegToRad(longitudeDeg);
    return {std::cos(la) * std::cos(lo), std::sin(la), std::cos(la) * std::sin(lo)};
}

// Two triangles per cell between two latitudes, ten cells of 36 degrees around, clockwise seen
// from outside. Returns the vertices written.
uint32_t WriteSphereBand(TMarkerVertex* out, float lat0, float lat1) {
    uint32_t n = 0;
    // On a unit sphere the position is also the normal, so it can be passed to MarkerShade
    // directly.
    auto put = [&](const Vec3& p) { out[n++] = {p.x, p.y, p.z, MarkerShade(p.x, p.y, p.z)}; };
    for (int s = 0; s < 10; s++) {
        float lo0 = s * 36.0f, lo1 = (s + 1) * 36.0f;
        Vec3 a = SpherePoint(lat0, lo0), b = SpherePoint(lat0, lo1);
        Vec3 c = SpherePoint(lat1, lo0), d = SpherePoint(lat1, lo1);
        // Each cell writes 6 vertices, so a band is always 60, the figure the room check in
        // DrawCone relies on. At a pole two corners coincide and one of the two triangles has no
        // area.
        put(c), put(d), put(a);
        put(d), put(b), put(a);
    }
    return n;
}

}  // namespace

bool CMarkerShapes::Attach(IGfxDevice* device) {
    Detach();
    Device = device;
    if (!Device) return false;
    SphereBuffer = Device->CreateVertexBuffer(kSphereVertices * sizeof(TMarkerVertex));
    ConeBuffer = Device->CreateVertexBuffer(kConeVertices * sizeof(TMarkerVertex));
    ScreenLineBuffer = Device->CreateVertexBuffer(kScreenLineVertices * sizeof(TLineVertex));
    CircleBuffer = Device->CreateVertexBuffer(kCircleVertices * sizeof(TMarkerVertex));
    MarkerBoxBuffer = Device->CreateVertexBuffer(kMarkerBoxVertices * sizeof(TMarkerVertex));
    // Nothing is filled until all five buffers exist.
    if (!SphereBuffer || !ConeBuffer || !ScreenLineBuffer || !CircleBuffer || !MarkerBoxBuffer) return false;

    auto* sphere = static_cast<TMarkerVertex*>(Device->LockBuffer(SphereBuffer));
    uint32_t n = 0;
    // Nine bands of 20 degrees run from -90 to 90 and write 9 * 60 = 540 vertices. kSphereVertices
    // has to agree, because DrawSphere takes its triangle count from it.
    for (int band = 0; band < 9; band++) n += WriteSphereBand(sphere + n, -90.0f + band * 20.0f, -70.0f + band * 20.0f);
    Device->UnlockBuffer(SphereBuffer);

    // A unit box, each face a fan of four triangles around its centre.
    auto* box = static_cast<TMarkerVertex*>(Device->LockBuffer(MarkerBoxBuffer));
    n = 0;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& nrm : normals) {
        // Two axes across the face, chosen so the corners run clockwise seen from outside.
        Vec3 u = std::fabs(nrm.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = Vec3Cross(u, nrm);
        Vec3 c = nrm * 0.5f;
        Vec3 corners[4] = {c + (u + v) * 0.5f, c + (u - v) * 0.5f, c - (u + v) * 0.5f, c + (v - u) * 0.5f};
        // One shade per face gives flat sides: the three positive faces get 187 and the three
        // negative ones 125.
        uint32_t shade = MarkerShade(nrm.x, nrm.y, nrm.z);
        for (int k = 0; k < 4; k++) {
            const Vec3& p0 = corners[k];
            const Vec3& p1 = corners[(k + 1) % 4];
            box[n++] = {c.x, c.y, c.z, shade};
            box[n++] = {p0.x, p0.y, p0.z, shade};
            box[n++] = {p1.x, p1.y, p1.z, shade};
        }
    }
    Device->UnlockBuffer(MarkerBoxBuffer);
    return true;
}

// Only forgets the device and the buffer ids and makes no device call. With Device null, the draw
// methods return without drawing.
void CMarkerShapes::Detach() {
    Device = nullptr;
    SphereBuffer = ConeBuffer = ScreenLineBuffer = CircleBuffer = MarkerBoxBuffer = 0;
}

// Colour and alpha are both the texture factor times the vertex colour. Opaque green 0xFF00FF00 on
// grey 187 gives green 187, and since the vertices have full alpha, the alpha of color alone sets
// the transparency.
void CMarkerShapes::DrawShaded(GfxId buffer, uint32_t triangles, const Matrix& world, uint32_t color) {
    if (!Device || !buffer || triangles == 0) return;
    Matrix saved = Transforms.GetWorld();
    Transforms.SetWorld(world);
    Device->SetRenderState(RS_TEXTUREFACTOR, color);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    Device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    Device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
    Device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    Device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TFACTOR);
    Device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->SetStreamSource(0, buffer, 0, sizeof(TMarkerVertex));
    Device->DrawPrimitive(PT_TRIANGLELIST, 0, triangles);
    // These states go back to fixed values, not to what the caller had set; only the world matrix
    // is truly saved and restored.
    Device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    Device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    Device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    Transforms.SetWorld(saved);
}

void CMarkerShapes::DrawSphere(float x, float y, float z, float radius, uint32_t color) {
    Matrix world = MatrixScaling(radius, radius, radius);
    // The fourth row holds the translation, so the shape is scaled about its own centre and then
    // moved.
    world._41 = x;
    world._42 = y;
    world._43 = z;
    DrawShaded(SphereBuffer, kSphereVertices / 3, world, color);
}

// Draws the zone of a sphere of radius length between two angles measured from the local -Y axis,
// since angle p becomes latitude p - 90. The angles may come in either order and are limited to
// 0..180.
void CMarkerShapes::DrawCone(const Matrix& world, float length, float fromAngle, float toAngle, uint32_t color) {
    if (!Device || !ConeBuffer) return;
    // NaN would slip through min and clamp, so it is rejected here.
    if (!std::isfinite(fromAngle) || !std::isfinite(toAngle)) return;
    float a0 = std::clamp(std::min(fromAngle, toAngle), 0.0f, 180.0f);
    float a1 = std::clamp(std::max(fromAngle, toAngle), 0.0f, 180.0f);
    auto* v = static_cast<TMarkerVertex*>(Device->LockBuffer(ConeBuffer));
    uint32_t n = 0;
    // Bands of at most 20 degrees; nine of them reach from pole to pole.
    for (float p = a0; p < a1 && n + 60 <= kConeVertices; p += 20.0f) {
        float q = std::min(p + 20.0f, a1);
        n += WriteSphereBand(v + n, p - 90.0f, q - 90.0f);
    }
    Device->UnlockBuffer(ConeBuffer);
    // The scaling comes first in the product, so length acts in the cone's local space before
    // world places it.
    DrawShaded(ConeBuffer, n / 3, MatrixScaling(length, length, length) * world, color);
}

// Here size is the full edge, not a half extent: size 2 reaches from x - 1 to x + 1.
void CMarkerShapes::DrawMarkerBox(float x, float y, float z, float size, uint32_t color) {
    Matrix world = MatrixScaling(size, size, size);
    world._41 = x;
    world._42 = y;
    world._43 = z;
    DrawShaded(MarkerBoxBuffer, kMarkerBoxVertices / 3, world, color);
}

void CMarkerShapes::DrawWorldLines(const Vec3* points, uint32_t count, bool strip, uint32_t color) {
    if (!Device || !points) return;
    // Five points make 4 lines as a strip but 2 as a list, where the odd last point is dropped.
    // Testing count first keeps count - 1 from wrapping around at zero.
    uint32_t lines = strip ? (count >= 2 ? count - 1 : 0) : count / 2;
    if (lines == 0) return;
    std::vector<TMarkerVertex> v(strip ? count : lines * 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = {points[i].x, points[i].y, points[i].z, color};
    Matrix saved = Transforms.GetWorld();
    // The points are already in world space, so the current world matrix must not move them.
    Transforms.SetWorld(Matrix::Identity());
    Device->SetRenderState(RS_LIGHTING, 0);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->DrawPrimitiveUP(strip ? PT_LINESTRIP : PT_LINELIST, lines, v.data(), sizeof(TMarkerVertex));
    Transforms.SetWorld(saved);
}

void CMarkerShapes::DrawCircle(float x, float y, float z, float radius, int plane, uint32_t nearColor,
                               uint32_t farColor, bool split) {
    if (!Device || !CircleBuffer || plane < 0 || plane > 2) return;
    const Matrix& inv = Transforms.GetInvView();
    // The translation row of the inverse view matrix is the camera position in world space.
    Vec3 eye{inv._41, inv._42, inv._43};
    Vec3 centre{x, y, z};
    float centreDistance = Vec3LengthSq(centre - eye);
    auto point = [&](int step) {
        float t = DegToRad(step * 10.0f);
        // a² + b² comes to 0.98 * radius², so the drawn circle has about 0.99 of the given radius.
        // Step 0 starts on the diagonal, at a = b = 0.7 * radius.
        float a = 0.7f * radius * (std::cos(t) + std::sin(t));
        float b = 0.7f * radius * (std::cos(t) - std::sin(t));
        Vec3 p = centre;
        if (plane == 0) p += Vec3{0, a, b};
        else if (plane == 1) p += Vec3{a, 0, b};
        else p += Vec3{a, b, 0};
        return p;
    };
    auto* v = static_cast<TMarkerVertex*>(Device->LockBuffer(CircleBuffer));
    for (int s = 0; s < 36; s++) {
        Vec3 p0 = point(s), p1 = point(s + 1);
        uint32_t c = nearColor;
        if (split) {
            // A segment counts as near when either end is closer to the eye than the centre is.
            // Squared distances are enough for the comparison and avoid the roots.
            bool nearer = Vec3LengthSq(p0 - eye) < centreDistance || Vec3LengthSq(p1 - eye) < centreDistance;
            c = nearer ? nearColor : farColor;
        }
        v[s * 2] = {p0.x, p0.y, p0.z, c};
        v[s * 2 + 1] = {p1.x, p1.y, p1.z, c};
    }
    Device->UnlockBuffer(CircleBuffer);
    Matrix saved = Transforms.GetWorld();
    Transforms.SetWorld(Matrix::Identity());
    Device->SetRenderState(RS_LIGHTING, 0);
    // The circle ignores depth and shows through whatever is in front of it; the test is set to
    // less-or-equal after the draw.
    Device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    Device->SetTexture(0, 0);
    Device->SetFVF(kMarkerFvf);
    Device->SetStreamSource(0, CircleBuffer, 0, sizeof(TMarkerVertex));
    Device->DrawPrimitive(PT_LINELIST, 0, 36);
    Device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    Transforms.SetWorld(saved);
}

void CMarkerShapes::DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t color) {
    if (!Device || !ScreenLineBuffer) return;
    GfxViewport vp = Device->GetViewport();
    auto* v = static_cast<TLineVertex*>(Device->LockBuffer(ScreenLineBuffer));
    // Coordinates are fractions of the viewport: x0 = 0.5 in a viewport 800 wide starting at 0
    // lands on pixel 400. The vertices are pre-transformed, so no world matrix is set.
    v[0] = {vp.X + x0 * vp.Width, vp.Y + y0 * vp.Height, 0.99f, 0.5f, color};
    v[1] = {vp.X + x1 * vp.Width, vp.Y + y1 * vp.Height, 0.99f, 0.5f, color};
    Device->UnlockBuffer(ScreenLineBuffer);
    Device->SetTexture(0, 0);
    Device->SetFVF(kLineFvf);
    Device->SetStreamSource(0, ScreenLineBuffer, 0, sizeof(TLineVertex));
    Device->DrawPrimitive(PT_LINELIST, 0, 1);
}

// Each side is locked, written and drawn before the next one, because all four share the same
// two-vertex buffer.
void CMarkerShapes::DrawScreenRect(float x, float y, float w, float h, uint32_t color) {
    DrawScreenLine(x, y, x + w, y, color);
    DrawScreenLine(x + w, y, x + w, y + h, color);
    DrawScreenLine(x + w, y + h, x, y + h, color);
    DrawScreenLine(x, y + h, x, y, color);
}
