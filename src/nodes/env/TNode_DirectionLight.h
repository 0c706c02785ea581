#pragma once
// A directional light ("DirectionLight") shining along the node's local -Y axis; the first four
// in the scene are the ones used.
#include "nodes/env/TNode_Light.h"

class TNode_DirectionLight : public TNode_Light {
public:
    TNode_DirectionLight();
    // Also says, once, when the scene now has more directional lights than are used.
    void Init() override;
    // The rotate tool turns the light (it writes its rotation itself).
    void PullFromManipulator() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
};
