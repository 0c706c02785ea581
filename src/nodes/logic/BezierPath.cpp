/*
 * Evaluates cubic segments and turns a travelled distance into a position and a heading.
 * WrapDistance keeps a cursor of segment and distance in range, LocateOnCurve finds its point, and
 * LookAhead gives a direction that SteerTowards can follow. BezierLength and LocateOnCurve walk
 * the same chords, so stored lengths and located distances agree.
 */
#include "nodes/logic/BezierPath.h"

Vec3 BezierPoint(const Vec3 p[4], float t) {
    float s = 1 - t;
    return p[0] * (t * t * t) + p[1] * (3 * t * t * s) + p[2] * (3 * t * s * s) + p[3] * (s * s * s);
}

float BezierLength(const Vec3 p[4]) {
    float length = 0;
    Vec3 prev = BezierPoint(p, 1);
    for (int k = 1; k <= kPathSamples; ++k) {
        Vec3 cur = BezierPoint(p, 1 - static_cast<float>(k) / kPathSamples);
        length += Vec3Length(cur - prev);
        prev = cur;
    }
    return length;
}

TCurveLocation LocateOnCurve(const Vec3 p[4], float distance) {
    TCurveLocation at;
    if (!(distance > 0)) {
        at.Position = BezierPoint(p, 1);
        return at;
    }
    float sum = 0;
    Vec3 prev = BezierPoint(p, 1);
    for (int k = 1; k <= kPathSamples; ++k) {
        Vec3 cur = BezierPoint(p, 1 - static_cast<float>(k) / kPathSamples);
        float m = Vec3Length(cur - prev);
        float before = sum;
        sum += m;
        prev = cur;
        // With chords of 0.1 and a distance of 0.25, the walk stops at k = 3 and gives sample 2 +
        // 0.05 / 0.1 = 2.5.
        if (sum < distance && k < kPathSamples) continue;
        if (sum == distance || !(m > 0)) {
            at.Sample = static_cast<float>(k);
        } else {
            // Past the last sample only by rounding: stay on the curve.
            at.Sample = std::min(static_cast<float>(k - 1) + (distance - before) / m, static_cast<float>(kPathSamples));
            at.Turn = true;
        }
        break;
    }
    at.Position = BezierPoint(p, 1 - at.Sample / kPathSamples);
    return at;
}

Vec3 LookAhead(const Vec3 p[4], const TCurveLocation& at) {
    // At sample 150 this t is just below 0; the polynomial still extends past the anchor, so a
    // direction remains.
    Vec3 q = BezierPoint(p, 1 - (at.Sample + 0.035f) / kPathSamples);
    return Vec3Normalize(q - at.Position);
}

float DirectionAngle(float dx, float dz) {
    // atan(dz/dx) with the quadrant corrections, written so dx = 0 needs no division.
    float h = std::atan2(dz, dx) * kRadToDeg;
    if (h < 0) h += 360;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to become 0.
    if (h >= 360) h -= 360;
    return h;
}

float DirectionPitch(const Vec3& d) { return std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDeg; }

void SteerTowards(float& heading, float& pitch, const Vec3& d, float f) {
    float targetPitch = DirectionPitch(d);
    if (f >= 1) pitch = targetPitch;
    else pitch += f * (targetPitch - pitch);

    float target = DirectionAngle(d.x, d.z);
    float current = std::fmod(heading, 360.0f);
    if (current < 0) current += 360;
    // From 350 to a target of 10 the raw turn is -340, which becomes 20; with f = 0.5 the heading
    // reaches 360 and is stored as 0.
    float turn = target - current;
    for (int i = 0; i < 10 && turn > 180; ++i) turn -= 360;
    for (int i = 0; i < 10 && turn < -180; ++i) turn += 360;
    if (f < 1) turn *= f;
    heading = current + turn;
    if (heading >= 360) heading -= 360;
    else if (heading < 0) heading += 360;
}

bool WrapDistance(float& distance, int& segment, const float* lengths, int count, bool* entered) {
    if (entered) *entered = false;
    if (count <= 0) {
        distance = 0;
        segment = 0;
        return false;
    }
    if (segment < 0 || segment >= count) segment = 0;
    if (!(distance >= 0) || std::isinf(distance)) distance = 0;
    float total = 0;
    for (int s = 0; s < count; ++s) total += lengths[s];
    if (!(total > 0)) {
        distance = 0;  // a path of length zero: nowhere to go
        return false;
    }
    bool wrapped = false;
    if (std::isfinite(total) && distance >= total) {
        // Whole laps lead back to the same place, so segment stays as it is. With lengths 10 and
        // 20, distance 75 in segment 0 becomes 15, and the walk below ends at 5 in segment 1.
        distance = std::fmod(distance, total);
        wrapped = true;
        if (entered) *entered = true;
    }
    // A distance equal to the length stays at the end of its segment.
    for (int guard = 0; guard < 2 * count + 2 && distance > lengths[segment]; ++guard) {
        distance -= lengths[segment];
        if (entered) *entered = true;
        if (++segment >= count) {
            segment = 0;
            wrapped = true;
        }
    }
    return wrapped;
}
