#pragma once
// A point light ("PointLight"): a position, a radius and a colour. It carries the flare modifier
// ("PtL Flare"); selected in the editor it shows its radius as three circles.
#include "nodes/env/TNode_Light.h"

class TNode_PointLight : public TNode_Light {
public:
    TNode_PointLight();
    void Init() override;
    void Render() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;

    // The light's panel and "IDPL_Radius" (radius = 0.5 x position).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;

    float Radius = 10.0f;
};
