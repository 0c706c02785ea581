#pragma once
// "ProjTexture" (a modifier of "Ocean" nodes): lays one or two textures (an island's shadow, a
// platform, foam) onto the wave surface in a square of side `size` around (x, z), rotated by
// `angle`, over the 3 x 3 ocean tiles around the ocean's origin (render layer 11).
#include <memory>

#include "render/CTextureManager.h"
#include "render/MathTypes.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_Ocean;

class TNode_GFX_OceanProj : public TNode_GFX {
public:
    static void DeclareProperties(TPropertyTable<TNode_GFX_OceanProj>& t);
    // The layer coordinate of world point (wx, wz), as the projection techniques compute it:
    // (0.5, 0.5) at the centre, 0 and 1 at the edges of the square.
    static Vec2 ProjectedUV(float wx, float wz, float x, float z, float size, float angle);
    // The angle in radians, 0..2 pi, of a rotated x axis with components (ax, az).
    static float AxisAngle(float ax, float az);

    void AttachTo(TNode* owner) override;
    void Detach() override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void OnServicesChanged() override;
    void Render() override;
    // The manipulator stands at (x, water level + 0.5, z), scaled by size and turned by -angle
    // about y; pulling takes x, z, size and the angle of its turned x axis back.
    void PushToManipulator() override;
    void PullFromManipulator() override;
    // Panel "IDD_OceanProj" (TNode_GFX_OceanProjPanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void RefreshPanel() override;
    // A layer file chosen in the data-file dialog: 0 first, 1 second.
    void SetLayerFile(int layer, const char* folder, const char* file);
    void CopyFieldsFrom(const TNode_GFX_OceanProj& other);
    void LoadLayers();
    // The ocean tile (tx, tz), each 0..2, the layers are drawn over.
    Matrix TileMatrix(const TNode_Ocean& ocean, int tx, int tz) const;

    char FirstName[256] = "cannon_plat.tga";
    char FirstPath[256] = "Data/Textures/Decals/";
    char SecondName[256] = "water.ifl";
    char SecondPath[256] = "Data/Textures/Water2/";
    bool UseSecondLayer = false;
    float X = 0, Z = 0;
    float Size = 5.0f;
    float Angle = 0;
    float SecondLayerTile = 1.0f;
    TTextureHandle FirstLayer, SecondLayer;

private:
    // Held by the file dialogs this modifier opened: a choice that arrives after it is gone is
    // dropped.
    std::shared_ptr<int> PanelToken = std::make_shared<int>(0);
};
