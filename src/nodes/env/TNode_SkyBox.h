#pragma once
// The sky box ("SkyBox"): six textured sides of a box that moves with the camera, drawn before
// everything else (render layer -14) with an opacity ("power") that commands fade.
#include <string>

#include "render/CTextureManager.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_SkyBox : public TNode {
public:
    enum Side { Front, Back, Right, Left, Up, Down, SideCount };
    struct TSide {
        TTextureHandle Texture;
        char FileName[120] = "Not Loaded";  // inside kSideFolder
    };
    static constexpr const char* kSideFolder = "Data\\Textures\\SkyBox\\";
    static constexpr int kVertexCount = 36;
    // The sides in the order they are drawn, with the first vertex of each in the buffer.
    static constexpr Side kDrawOrder[SideCount] = {Front, Back, Right, Left, Up, Down};
    static constexpr int kFirstVertex[SideCount] = {0, 6, 18, 12, 24, 30};  // by Side

    static void DeclareProperties(TPropertyTable<TNode_SkyBox>& t);
    // The 36 vertices of the box (36-byte mesh vertices) in buffer order.
    static void FillVertices(void* out);

    TNode_SkyBox();
    ~TNode_SkyBox() override;
    // Copies the sides and the power state; the copy keeps its own vertex buffer.
    TNode_SkyBox& operator=(const TNode_SkyBox& other);

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void WriteProperties(TSceneWriter& writer) override;
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    void Update(float dt) override;
    void Render() override;
    void OnStart() override;
    void OnStop() override;
    // "appear", "vanish" and "setPower"; the rest go to the base node.
    void Command(const char* name, int count, const TCommandParam* params) override;

    // Sets the side's file name and loads its texture through the scene's texture manager.
    void SetSideTexture(int side, const char* fileName);

    // The panel "IDD_SkyBox": the six sides in "IDSB_Sides", the selected side's texture in
    // "IDSB_Tex" and its file on "IDSB_Load", which opens the data-file dialog
    // (TNode_SkyBoxPanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    // A texture chosen for the selected side; false for one outside "Data/Textures/SkyBox/".
    bool OnSideTextureChosen(const std::string& folder, const std::string& file);
    // The technique the current power draws with.
    const char* Technique() const;

    TSide Sides[SideCount];
    int SelectedSide = 0;
    int VertexBuffer = -1;
    float Power = 1;
    float SavedPower = 1;
    float TargetPower = 1;
    float PowerRate = 1;

private:
    void BuildBuffer();
    const void* BufferSource = nullptr;  // the buffer manager VertexBuffer belongs to
};
