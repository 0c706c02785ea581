#pragma once
// Cubic Bézier paths as tracks and path cameras keep them: points 0, 3, 6 ... are anchors, the
// two points between anchors are control points, so a path of n segments has 3n + 1 points. A
// segment is evaluated with t running from 1 at its first anchor to 0 at its last, and its
// length is measured over 150 chords. A file may hold points after the last anchor: they are
// kept, but only complete segments count. Editing keeps control points attached to their anchors.
#include <algorithm>
#include <cmath>

#include "render/Math.h"

constexpr int kPathMaxPoints = 150;
constexpr int kPathMaxSegments = 50;
constexpr int kPathSamples = 150;
// Distance of new control points from their anchor.
constexpr float kHandleLength = 7.0f;

// B(t) = t^3 P0 + 3t^2(1-t) P1 + 3t(1-t)^2 P2 + (1-t)^3 P3.
Vec3 BezierPoint(const Vec3 p[4], float t);
// Sum of the chords between B(1 - k/150), k = 0..150.
float BezierLength(const Vec3 p[4]);

// Where a distance measured from the first anchor lies on a segment.
struct TCurveLocation {
    Vec3 Position;
    float Sample = 0;   // position in chord samples, 0..150
    bool Turn = false;  // false when it fell exactly on a sample or on a zero chord: keep the heading
};
TCurveLocation LocateOnCurve(const Vec3 p[4], float distance);
// Normalised direction from the located position to a point 0.035 samples further on.
Vec3 LookAhead(const Vec3 p[4], const TCurveLocation& at);

// Angle in degrees, 0 <= h < 360, of the direction (dx, dz) from +x towards +z.
float DirectionAngle(float dx, float dz);
// Pitch in degrees of a normalised direction.
float DirectionPitch(const Vec3& d);
// Turns heading and pitch towards the direction d (normalised) by the steering factor f; with
// f >= 1 they take the direction's angles exactly, and the heading turns the short way round.
void SteerTowards(float& heading, float& pitch, const Vec3& d, float f);

// Moves distance (measured inside segment) on past the ends of segments, wrapping from the last
// to the first. Returns whether it wrapped; entered says whether the cursor entered any segment.
// Whole laps are taken in one step, so neither a huge step nor zero-length segments can keep
// it looping.
bool WrapDistance(float& distance, int& segment, const float* lengths, int segmentCount, bool* entered = nullptr);

// The points of a path and the editing operations on them. PointT has a position `Pos`.
template <class PointT>
struct TBezierPath {
    PointT Points[kPathMaxPoints];
    int PointCount = 1;
    bool Looped = false;
    float SegmentLength[kPathMaxSegments] = {};
    int SegmentCount = 0;

    int Last() const { return PointCount - 1; }
    bool IsAnchor(int i) const { return i >= 0 && i < PointCount && i % 3 == 0; }
    void Segment(int s, Vec3 out[4]) const {
        for (int k = 0; k < 4; ++k) out[k] = Points[std::clamp(3 * s + k, 0, kPathMaxPoints - 1)].Pos;
    }
    Vec3 At(int s, float t) const {
        Vec3 p[4];
        Segment(s, p);
        return BezierPoint(p, t);
    }

    // Segment count and lengths from the points.
    void RebuildLengths() {
        SegmentCount = std::clamp((PointCount - 1) / 3, 0, kPathMaxSegments - 1);
        for (int s = 0; s < kPathMaxSegments; ++s) {
            if (s >= SegmentCount) {
                SegmentLength[s] = 0;
                continue;
            }
            Vec3 p[4];
            Segment(s, p);
            SegmentLength[s] = BezierLength(p);
        }
    }

    // Inserts a control point, a control point and a new anchor at `at` after anchor a. The
    // first control point continues a's tangent, the new anchor's control points sit on both
    // sides of it towards a, so both anchors stay smooth. Returns the new anchor's index, or -1
    // when a is not an anchor, the path is full, or a is the closing anchor of a loop.
    int InsertAnchorAfter(int a, const Vec3& at, const PointT& proto) {
        if (!IsAnchor(a) || PointCount + 3 > kPathMaxPoints) return -1;
        if (Looped && a == Last()) return -1;
        const Vec3 A = Points[a].Pos;
        Vec3 toNew = Vec3Normalize(at - A);
        Vec3 tangent = a > 0 ? Vec3Normalize(A - Points[a - 1].Pos) : Vec3{};
        if (Vec3LengthSq(tangent) == 0) tangent = toNew;
        Vec3 back = Vec3Normalize(A - at);
        bool hasNext = a < Last();
        for (int i = PointCount - 1; i > a; --i) Points[i + 3] = Points[i];
        PointCount += 3;
        Points[a + 1] = proto;
        Points[a + 1].Pos = A + tangent * kHandleLength;
        Points[a + 2] = proto;
        Points[a + 2].Pos = at + back * kHandleLength;
        Points[a + 3] = proto;
        Points[a + 3].Pos = at;
        // a's old outgoing control point now leads out of the new anchor.
        if (hasNext) Points[a + 4].Pos = at - back * kHandleLength;
        return a + 3;
    }

    // Removes anchor a with its two neighbouring control points (the first anchor takes its two
    // following points, the last its two preceding ones). Refused when one point is left, on a
    // loop of 7 points or fewer, or when a is not an anchor. Returns the anchor to select next,
    // or -1 when refused.
    int DeleteAnchor(int a) {
        if (!IsAnchor(a) || PointCount <= 1 || (Looped && PointCount <= 7)) return -1;
        bool endAnchor = a == 0 || a == Last();
        int first = a == 0 ? 0 : (a == Last() ? a - 2 : a - 1);
        int removed = std::min(3, PointCount - first);
        for (int i = first; i + removed < PointCount; ++i) Points[i] = Points[i + removed];
        PointCount -= removed;
        if (PointCount < 1) PointCount = 1;
        if (Looped && endAnchor) CloseLoop();
        return std::max(0, a == 0 ? 0 : a - 3);
    }

    // Closing moves the last anchor onto the first (taking all its values) and puts the last
    // control point on the line through the first anchor and its outgoing control point, at
    // its previous distance from the anchor. Needs at least 5 points.
    bool SetLooped(bool on) {
        if (on == Looped) return true;
        if (on && PointCount < 5) return false;
        Looped = on;
        if (on) CloseLoop();
        return true;
    }

    void CloseLoop() {
        if (PointCount < 4) return;
        int last = Last();
        float dist = Vec3Length(Points[last - 1].Pos - Points[last].Pos);
        Points[last] = Points[0];
        Vec3 out = Vec3Normalize(Points[1].Pos - Points[0].Pos);
        Points[last - 1].Pos = Points[0].Pos - out * dist;
    }

    // Moves one point. An anchor takes its control points along (both ends of a loop move
    // together); a control point keeps the control point on the other side of its anchor
    // collinear, at that point's own distance.
    void MovePoint(int i, const Vec3& to) {
        if (i < 0 || i >= PointCount) return;
        Vec3 delta = to - Points[i].Pos;
        if (i % 3 == 0) {
            auto moveAnchor = [&](int a) {
                Points[a].Pos += delta;
                if (a > 0) Points[a - 1].Pos += delta;
                if (a < Last()) Points[a + 1].Pos += delta;
            };
            moveAnchor(i);
            if (Looped && PointCount >= 4 && (i == 0 || i == Last())) moveAnchor(i == 0 ? Last() : 0);
            return;
        }
        Points[i].Pos = to;
        int anchor = (i % 3 == 1) ? i - 1 : i + 1;
        int other = (i % 3 == 1) ? i - 2 : i + 2;
        if (Looped && other < 0) other = Last() - 1;
        if (Looped && other > Last()) other = 1;
        if (other < 0 || other >= PointCount || other == i || anchor >= PointCount) return;
        Vec3 A = Points[anchor].Pos;
        Vec3 dir = Vec3Normalize(A - to);
        if (Vec3LengthSq(dir) == 0) return;
        Points[other].Pos = A + dir * Vec3Length(Points[other].Pos - A);
    }

    // Turns the control points of anchor a about it by the rotation part of r.
    void RotateAnchor(int a, const Matrix& r) {
        if (!IsAnchor(a)) return;
        const Vec3 A = Points[a].Pos;
        auto turn = [&](int h) {
            if (h >= 0 && h < PointCount) Points[h].Pos = A + Vec3TransformNormal(Points[h].Pos - A, r);
        };
        turn(a - 1);
        turn(a + 1);
        if (Looped && PointCount >= 4 && (a == 0 || a == Last())) turn(a == 0 ? Last() - 1 : 1);
    }
};
