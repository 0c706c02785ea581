#pragma once
// A model emitter ("ParticaleModelEmmiter"): particles drawn as copies of the model node named
// ModelName. The model is lent for the draw: moved to each particle in turn, faded by the
// particle's brightness, drawn, and put back where it was, through the node's own setters so
// its bounds and its own draw stay right. An unknown name draws yellow marker boxes instead.
#include "nodes/env/TParticleEmitter.h"

class TNode_Model;

class TNode_ParticaleModelEmmiter : public TParticleEmitter {
public:
    void Init() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Render() override;

    // The model node named ModelName (any letter case) in the scene's "Model" index, or null.
    TNode_Model* FindModel() const;

    // The panels "IDD_ParticaleModelEmmiter" ("IDPRMD_") and "IDD_ParticaleModelBoxEmmiter"
    // ("IDPRMDB_"): a slider per parameter and the model's name from the scene's models
    // (TNode_ParticaleModelEmmiterPanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;

    char ModelName[128] = {};
};
