#pragma once
// How much of a proxy shape the scene hides, measured with two occlusion queries per frame (all
// of its pixels without the depth test, the visible ones with it) in two pairs used by turns:
// each frame issues one pair and reads the other, issued the frame before, so the GPU has a
// frame to finish it. A pair that was never issued counts as fully visible.
#include <functional>

class CRenderDevice;

class TOcclusionPairs {
public:
    // Makes the four queries; false when the device gives none (no measuring then).
    bool Create(CRenderDevice& device);
    bool IsCreated() const { return Created; }

    // Draws the proxy twice through the current pair (depth, depth writes and colour writes as
    // they were are put back afterwards), switches pairs and returns visible / all of the other
    // pair, within 0..1: 1 when it was never issued or when the proxy covered no pixel.
    float Measure(CRenderDevice& device, const std::function<void()>& drawProxy);
    // Forgets both pairs' results (the proxy was not measured for a while, so they are stale).
    void Forget();

    int All[2] = {-1, -1};
    int Visible[2] = {-1, -1};
    bool Issued[2] = {false, false};
    int Index = 0;
    unsigned PixelsAll = 0, PixelsVisible = 0;

private:
    bool Created = false;
};

// visible / all within 0..1; an empty proxy (all = 0) is taken as fully visible.
float VisibleFraction(unsigned visible, unsigned all);
