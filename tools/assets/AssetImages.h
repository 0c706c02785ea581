#pragma once
// What every family that draws pictures shares: unit values to bytes, and saving a picture with
// its folders made and a message naming what could not be written.
#include <algorithm>
#include <cstdint>
#include <string>

struct TImage;

inline float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline uint8_t Byte(float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); }

bool SaveAsset(const std::string& path, const TImage& image);
