#pragma once
// A point emitter ("ParticaleEmmiter"): textured sprites leaving the node's position in a cone
// around its +Y axis. The CPU writes each live particle as six static corners with its centre,
// colour, spin speed and half size; the effect "Particals" turns the corners to the camera and
// spins them, blending additively or (UseAlpha) as ordinary transparency.
#include <cstdint>
#include <string>

#include "nodes/env/TParticleEmitter.h"
#include "render/CTextureManager.h"

class CBufferManager;
struct TSceneServices;

// The 44-byte particle vertex (format 0x252).
struct TParticleVertex {
    float Corner[3];  // template corner
    float Centre[3];  // particle position, world
    uint32_t Color;   // A, R, G, B
    float U, V;
    float RotSpeed;
    float HalfSize;
};
static_assert(sizeof(TParticleVertex) == 44);

class TNode_ParticaleEmmiter : public TParticleEmitter {
public:
    static constexpr int kVertexCount = kCapacity * 6;
    static constexpr const char* kTextureFolder = "Data/Textures/";

    TNode_ParticaleEmmiter() = default;
    ~TNode_ParticaleEmmiter() override = default;
    // Copies the parameters and the particles; the copy keeps its own vertex buffer.
    TNode_ParticaleEmmiter& operator=(const TNode_ParticaleEmmiter& other);

    static void DeclareProperties(TPropertyTable<TNode_ParticaleEmmiter>& t) { DeclareEmitterProperties(t); }

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Render() override;

    void LoadTexture(const char* name);

    // The panels "IDD_ParticaleEmmiter" ("IDPRE_") and "IDD_ParticaleBoxEmmiter" ("IDPRBE_"):
    // texture preview and file, the alpha check box (TNode_ParticaleEmmiterPanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;
    // A texture chosen in the data-file dialog; false for one outside "Data/Textures/".
    bool OnTextureChosen(const std::string& folder, const std::string& file);
    // Writes six vertices per live particle seen by view (slot order, none at view depth exactly
    // 0) and returns the number of quads; out holds room for kVertexCount vertices.
    int BuildVertices(TParticleVertex* out, const Matrix& view);
    // The colour of a particle now: brightness over its life scaled to 0..153, as alpha over
    // white (UseAlpha) or as grey with matching alpha.
    uint32_t ParticleColor(const TParticle& p) const;
    const char* Technique() const { return UseAlpha ? "ParticaleAlpha" : "ParticaleBlend"; }

    char TexName[128] = "particle.jpg";
    bool UseAlpha = false;
    TTextureHandle Texture;
    int VertexBuffer = -1;

private:
    void MakeBuffer();
    const CTextureManager* TextureSource = nullptr;
    CBufferManager* BufferSource = nullptr;
};
