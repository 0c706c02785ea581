#pragma once
// The sun ("Sun"): an oriented node whose up axis points at the sun. While the sun lies within
// 35 degrees of the view axis it measures how much of it the scene hides (occlusion queries on
// a proxy, read one frame late) and draws a screen-space corona and six lens-flare sprites
// along the line through the screen centre, as bright as the visible fraction (render layer 20).
#include "nodes/env/OcclusionPairs.h"
#include "render/CTextureManager.h"
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

struct TSunFlareElement {
    float AxisPos;    // place along the line from the sun through the centre (1 = the sun)
    int TextureSlot;  // into TNode_Sun::CoronaTextures
    float Size;       // fraction of the screen height
    int Red, Green, Blue;
};

class TNode_Sun : public TNode {
public:
    static constexpr int kFlareCount = 6;
    static const TSunFlareElement kFlares[kFlareCount];
    static constexpr const char* kTextureFolder = "Data/Textures/Sun/";
    static constexpr const char* kCoronaFiles[4] = {"corona.tga", "coronacircle.tga", "coronaringa.tga",
                                                    "coronaringa.tga"};
    static constexpr const char* kMarkerMesh = "arrow.EMD";
    // The sun is placed this far from the camera, and its proxy scaled by kProxyScale.
    static constexpr float kDistance = 350.0f;
    static constexpr float kProxyScale = 25.0f;

    static void DeclareProperties(TPropertyTable<TNode_Sun>& t);

    // The angle in degrees between the view axis and a direction given in view space (no
    // translation): 0 straight ahead, 90 sideways, up to 180 behind.
    static float ViewAngleOf(const Vec3& viewDirection);
    // Centres of the flare sprites for a sun at (sx, sy) (0..1 across the viewport, y down): on
    // the line through the screen centre, at axisPos times the sun's distance from the centre.
    // A sun at the very centre puts every flare there.
    static void FlareCentres(float sx, float sy, Vec2 out[kFlareCount]);

    TNode_Sun();
    ~TNode_Sun() override;
    // Copies colour, power, sizes, angles and the animation state; the copy keeps its own
    // queries and buffer.
    TNode_Sun& operator=(const TNode_Sun& other);

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;
    void OnStart() override;
    void OnStop() override;
    // "appear", "vanish", "setPower" and "setColor"; the rest go to the base node.
    void Command(const char* name, int count, const TCommandParam* params) override;

    // The corona's size (fraction of the screen height) at a view angle in degrees.
    float CoronaSize(float viewAngle) const;
    // "IDD_Sun" is only shown and hidden: the values are in the property rollouts.
    void ShowPanel(bool show) override;
    // The rotate tool turns the sun (it writes its rotation itself).
    void PullFromManipulator() override;
    // The sun's direction: the node's up axis.
    Vec3 Direction() const;

    TColor SunColor{230.0f / 255.0f, 180.0f / 255.0f, 55.0f / 255.0f, 1.0f};
    float SunPower = 1;
    float SizeMin = 0.35f;
    float SizeMax = 0.75f;
    float FullSizeAngle = 22.0f;
    float VisibleAngle = 35.0f;
    float ViewAngle = 0;
    float TargetColor[3] = {0, 0, 0};
    float ColorRate[3] = {1, 1, 1};
    float TargetPower = 1;
    float PowerRate = 1;
    TColor SavedColor;
    float SavedPower = 1;
    float StoredR = 0.2f, StoredG = 0.2f, StoredB = 0.2f;
    // Brightness of the last frame drawn: power x visible fraction.
    float Intensity = 0;

    TOcclusionPairs Queries;
    int QuadBuffer = -1;
    TTextureHandle CoronaTextures[4];

private:
    void MakeResources();
    void DrawSprite(float cx, float cy, float size, uint32_t color, int textureSlot);
    const void* ResourceSource = nullptr;  // the device the queries and buffer were made on
};
