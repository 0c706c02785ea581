#pragma once
// A model ("Model"): one EMD mesh placed in the scene with a colour, an opacity that fades by
// command, an alpha-test reference, a material effect chosen by name and, optionally, an
// animation graph whose clips move the mesh and whose events send scene commands while the
// scene runs. The scale's first component is the model's height in world units.
//
// The mesh object is shared with every other node showing the same file, so each use (update,
// draw, locator) puts this node's instance state on it first and takes the animation off after.
#include <memory>
#include <string>

#include "mesh/CMeshManager.h"
#include "mesh/TAnimGraph.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class CClipLoader;
struct TSceneServices;
class TEMDMesh;

class TNode_Model : public TNode {
public:
    TNode_Model();
    ~TNode_Model() override;
    // Copies the fields and loads the copy's own animation graph from the same file.
    TNode_Model& operator=(const TNode_Model& other);

    // Sphere marker mesh, white, alpha reference 0.1, "Single"; render layer 1, type "Model".
    void Init() override;
    void Release() override;
    // The rotation's upper 3x3 (m11 .. m33), the mesh's file and folder, the graph, the effect,
    // the colour and the alpha reference.
    static void DeclareProperties(TPropertyTable<TNode_Model>& t);
    // Then aims fades at the opacity read.
    void ReadProperties(const tinyxml2::XMLElement* properties) override;
    // Rebuilds the transform and bounds while Dirty, fades while running, advances the graph.
    void Update(float dt) override;
    void Render() override;
    // Loads the mesh and the graph again from the new managers.
    void OnServicesChanged() override;
    void OnStart() override;
    void OnStop() override;
    // "appear", "vanish", "setPower" and "Link"; the rest go to the base node.
    void Command(const char* name, int count, const TCommandParam* params) override;

    // Loads name from folder through the mesh manager (a failure leaves Index -1 and the names).
    void LoadMesh(const char* name, const char* folder);
    // A graph from folder + name (the scene file's graphs live in "Data/Meshes/") whose events
    // send scene commands; an empty name: no graph.
    void LoadAnimGraph(const char* name, const char* folder = "Data/Meshes/");
    // The shared mesh object, or null when none is loaded (or there are no services).
    TEMDMesh* Mesh() const;
    const TSceneServices& Services() const;
    // Scale, rotation and position of this node on the shared mesh, World composed.
    void ApplyTransform(TEMDMesh& mesh) const;
    // World frame of locator `index` of the mesh with this node's animation and transform;
    // false (and out untouched) when the mesh is not loaded or has no such locator.
    bool LocatorFrame(int index, Matrix& out);

    float Alpha() const { return Color[3]; }

    // ---- editor panel "IDD_EMD" (TNode_ModelPanel.cpp) ----
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;
    // What the panel's file dialogs do with a chosen file (folder from the working directory,
    // with a trailing "/"). A graph must lie under "Data/Meshes/", where the scene file looks
    // for it; one elsewhere is refused (false, a log line).
    void OnMeshChosen(const std::string& folder, const std::string& file);
    bool OnAnimGraphChosen(const std::string& folder, const std::string& file);
    // The size at which the mesh shows at scale 1; false when no mesh is loaded.
    bool SetOwnSize();
    // The centre of the mesh's raw box, where it was authored; false when no mesh is loaded.
    bool MoveToAuthoredPlace();
    void ResetRotation();
    // The rotate tool turns the model (it writes its rotation among its own keys).
    void PullFromManipulator() override;

    TMeshHandle MeshHandle;
    char AnimGraphName[128] = {};
    std::unique_ptr<TAnimGraph> AnimGraph;
    Vec3 WorldCorners[8];
    float Color[4] = {1, 1, 1, 1};  // R, G, B, Alpha
    float AlphaRef = 0.1f;          // fraction of 255
    float FadeSpeed = 1;
    float TargetAlpha = 1;
    float SavedAlpha = 1;
    char Technique[128] = "Single";

private:
    void RebuildBounds();

    // The managers the mesh handle and the graph came from, so a change of services reloads.
    const CMeshManager* MeshSource = nullptr;
    const CClipLoader* GraphSource = nullptr;
    char GraphFolder[128] = {};
};
