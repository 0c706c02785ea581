#pragma once
// The ambient light ("AmbientLight"): a colour; the first one in the scene is the one used.
#include "nodes/env/TNode_Light.h"

class TNode_AmbientLight : public TNode_Light {
public:
    TNode_AmbientLight();
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
};
