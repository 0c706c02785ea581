#pragma once
// The fade pattern of command-driven values: a command sets a target and a rate, Update moves
// the value towards the target while the scene runs.
#include <cmath>

// Moves value towards target by rate x dt, stopping exactly at the target.
inline float MoveTowards(float value, float target, float rate, float dt) {
    float step = std::fabs(rate * dt);
    if (value < target) return (target - value <= step) ? target : value + step;
    if (value > target) return (value - target <= step) ? target : value - step;
    return target;
}

// The rate that brings current to target in time seconds: |target - current| / time, or 1 per
// second when time is 0 or less.
inline float FadeRate(float current, float target, float time) {
    return time > 0 ? std::fabs(target - current) / time : 1.0f;
}
