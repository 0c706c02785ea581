/*
 * Finds the key pair around a time and the blend between them, clamping times outside the clip.
 */
#include "mesh/TAnimClip.h"

#include <cmath>

size_t ClipKeyIndex(float t, int keyInterval, size_t keyCount) {
    const size_t last = keyCount >= 2 ? keyCount - 2 : 0;
    if (keyInterval <= 0) return 0;
    const double d = std::floor(double(t) / keyInterval);
    if (!(d > 0)) return 0;  // also NaN
    // With 4 keys 100 apart, t = 350 gives 3, limited to 2.
    if (d >= double(last)) return last;
    return static_cast<size_t>(d);
}

float ClipKeyFraction(float t, int32_t a, int32_t b) {
    const double span = double(b) - double(a);
    if (!(span > 0)) return 0;
    const double x = (double(t) - double(a)) / span;
    if (!(x > 0)) return 0;
    return x >= 1 ? 1.0f : static_cast<float>(x);
}
