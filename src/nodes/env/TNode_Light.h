#pragma once
// What the three light nodes share: a colour, an editor marker mesh, the render entry of the
// marker (layer 0, drawn in the editor only) and the type index entry through which consumers
// find them (see scene/SceneLights.h).
#include "scene/SceneLights.h"
#include "scene/TNode.h"

class TNode_Light : public TNode, public ILightSource {
public:
    TNode_Light(const char* typeName, const char* markerMesh, float defaultChannel);

    void Init() override;
    void Release() override;
    void Update(float dt) override;
    void Render() override;

    // The panel "IDD_" + type name: three colour sliders (channel = 0.01 x position) and a
    // swatch that opens the colour picker (TNode_LightPanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;

    const float* LightColor() const override { return Color; }
    const char* TypeName() const { return Type; }
    const char* MarkerMesh() const { return Marker; }

    float Color[3] = {1, 1, 1};

protected:
    void WriteColor(TSceneWriter& writer);
    // Reads R, G, B; channels outside 0..1 are clamped with a log line.
    void ReadColor(const tinyxml2::XMLElement* properties);

private:
    const char* Type;
    const char* Marker;
    float DefaultChannel;
};
