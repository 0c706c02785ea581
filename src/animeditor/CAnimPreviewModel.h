#pragma once
// The model the preview plays the graph on: a Model node of the editor's own scene, posed by the
// graph and drawn in a corner of the window with a camera that frames it. Without a chosen mesh
// the graph still plays (the node list and events show it); nothing is drawn.
#include <memory>
#include <string>

class CRenderDevice;
class TAnimGraph;
class TNode_Model;
class TScene;

class CAnimPreviewModel {
public:
    explicit CAnimPreviewModel(TScene& scene) : Scene(scene) {}

    // Loads folder + file ("Data/Meshes/", "Walker.EMD"); false, and no model, when the mesh
    // manager cannot load it.
    bool Load(const std::string& folder, const std::string& file);
    bool HasModel() const { return Shown; }
    // The scene was emptied: the node went with it.
    void Forget() {
        Model = nullptr;
        Shown = false;
        File.clear();
    }
    const std::string& FileName() const { return File; }

    // The graph the preview plays (null: none); the model owns it.
    void SetGraph(std::unique_ptr<TAnimGraph> graph);
    TAnimGraph* Graph() const;
    // Advances the graph and the model's transform.
    void Update(float seconds);
    // Draws the model into the window rectangle (x, y, w, h), fractions of the window, and puts
    // the viewport and transforms back.
    void Draw(CRenderDevice& device, float x, float y, float w, float h);

private:
    TNode_Model* Node();

    TScene& Scene;
    TNode_Model* Model = nullptr;
    bool Shown = false;
    std::string File;
};
