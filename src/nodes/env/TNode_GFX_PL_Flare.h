#pragma once
// The glow of a point light ("PtL Flare", a modifier of "PointLight" nodes): a camera-facing
// sprite at the light (render layer 12), dimmed by how much of a proxy sphere at the light the
// scene hides (occlusion pairs read one frame late).
#include <string>

#include "nodes/env/OcclusionPairs.h"
#include "render/CTextureManager.h"
#include "scene/TNode.h"

class TNode_GFX_PL_Flare : public TNode_GFX {
public:
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr const char* kProxyMesh = "Sphere.EMD";

    void AttachTo(TNode* owner) override;
    void Detach() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Render() override;
    void CopyFieldsFrom(const TNode_GFX_PL_Flare& other);

    // The panel "IDD_PL_Flare": texture preview and file, size = 0.15 x position + 0.1
    // (TNode_GFX_PL_FlarePanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void RefreshPanel() override;
    // A texture chosen in the data-file dialog; false for one outside "Data/Textures/".
    bool OnTextureChosen(const std::string& folder, const std::string& file);

    void LoadTexture(const char* name);

    char TexName[128] = "particle.jpg";
    TTextureHandle Texture;
    float Size = 3.0f;
    TOcclusionPairs Queries;
    // Brightness of the last frame drawn (the visible fraction).
    float Visibility = 1;

private:
    const void* QuerySource = nullptr;  // the device the queries were made on
};
