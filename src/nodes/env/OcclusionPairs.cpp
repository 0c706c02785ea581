/*
 * Counts a proxy's pixels by drawing it twice, first with the depth test off, then with it on, and
 * turns the two counts into a fraction. Create has to succeed first, or Measure draws nothing and
 * returns 1. The answer is one call old, since the pair read is the one issued by the call before.
 */
#include "nodes/env/OcclusionPairs.h"

#include <algorithm>

#include "render/RenderDevice.h"

float VisibleFraction(unsigned visible, unsigned all) {
    if (all == 0) return 1.0f;
    return std::clamp(float(visible) / float(all), 0.0f, 1.0f);
}

bool TOcclusionPairs::Create(CRenderDevice& device) {
    if (!device.Gfx()) return Created = false;
    for (int k = 0; k < 2; ++k) {
        All[k] = device.CreateQuery();
        Visible[k] = device.CreateQuery();
    }
    Forget();
    return Created = true;
}

void TOcclusionPairs::Forget() {
    Issued[0] = Issued[1] = false;
}

float TOcclusionPairs::Measure(CRenderDevice& device, const std::function<void()>& drawProxy) {
    if (!Created) return 1.0f;
    const uint32_t zEnable = device.GetRenderState(RS_ZENABLE);
    const uint32_t zWrite = device.GetRenderState(RS_ZWRITEENABLE);
    const uint32_t colorWrite = device.GetRenderState(RS_COLORWRITEENABLE);

    // Depth writes stay off for both draws, so the proxy hides neither itself nor later geometry.
    device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_COLORWRITEENABLE, 0);
    device.BeginQuery(All[Index]);
    drawProxy();
    device.EndQuery(All[Index]);
    device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    device.BeginQuery(Visible[Index]);
    drawProxy();
    device.EndQuery(Visible[Index]);
    Issued[Index] = true;

    device.SetRenderState(RS_ZENABLE, zEnable);
    device.SetRenderState(RS_ZWRITEENABLE, zWrite);
    device.SetRenderState(RS_COLORWRITEENABLE, colorWrite);

    Index = 1 - Index;
    // After Forget the next call returns 1, and the one after it reads a result again.
    if (!Issued[Index]) return 1.0f;
    PixelsAll = device.QueryResult(All[Index]);
    PixelsVisible = device.QueryResult(Visible[Index]);
    return VisibleFraction(PixelsVisible, PixelsAll);
}
