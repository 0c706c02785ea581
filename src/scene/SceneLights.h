#pragma once
// The scene's lights as effects take them: the light nodes enter the scene's type index
// ("AmbientLight", "DirectionLight") and consumers (per-vertex lighting, the Phong materials, the
// terrain) read the first ambient light and the first four directional lights in index order.
class TNode;
class TScene;

// What a light node offers its consumers besides its rotation.
class ILightSource {
public:
    virtual ~ILightSource() = default;
    // R, G, B.
    virtual const float* LightColor() const = 0;
};

struct TSceneLights {
    static constexpr int kMaxDirections = 4;
    // "Dir" and "DirColor": four 4-vectors each, (x, y, z, 0) and (R, G, B, 0); missing entries
    // are zero.
    float Dir[kMaxDirections * 4] = {};
    float DirColor[kMaxDirections * 4] = {};
    // "Ambient": (R, G, B, 1) of the first ambient light.
    float Ambient[4] = {0, 0, 0, 1};
    int DirCount = 0;
    bool HasAmbient = false;

    bool Any() const { return HasAmbient || DirCount > 0; }
};

// The light direction of a node: its local -Y axis turned by its rotation.
void LightDirection(const TNode& node, float out[3]);
// Colours are kept within 0..1.
TSceneLights GatherSceneLights(const TScene* scene);
