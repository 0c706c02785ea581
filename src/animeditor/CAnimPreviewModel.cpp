#include "animeditor/CAnimPreviewModel.h"

#include <algorithm>
#include <cmath>

#include "mesh/TAnimGraph.h"
#include "mesh/TNode_Model.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

TNode_Model* CAnimPreviewModel::Node() {
    if (Model) return Model;
    Model = dynamic_cast<TNode_Model*>(Scene.CreateNode("Model"));
    if (!Model) return nullptr;
    // The editor advances it with the preview, not the scene's update.
    Model->SetUpdating(false);
    // Shaded from the camera (there are no lights here), so the pose reads in depth.
    CopyText(Model->Technique, "Phong");
    return Model;
}

bool CAnimPreviewModel::Load(const std::string& folder, const std::string& file) {
    TNode_Model* m = Node();
    Shown = false;
    File.clear();
    if (!m) return false;
    m->LoadMesh(file.c_str(), folder.c_str());
    // The mesh manager keeps the names of a file it could not load; only a loaded mesh counts.
    if (!m->Mesh()) return false;
    Shown = true;
    File = file;
    m->Update(0);
    return true;
}

void CAnimPreviewModel::SetGraph(std::unique_ptr<TAnimGraph> graph) {
    if (TNode_Model* m = Node()) m->AnimGraph = std::move(graph);
}

TAnimGraph* CAnimPreviewModel::Graph() const { return Model ? Model->AnimGraph.get() : nullptr; }

void CAnimPreviewModel::Update(float seconds) {
    if (Model) Model->Update(seconds);
}

void CAnimPreviewModel::Draw(CRenderDevice& device, float x, float y, float w, float h) {
    if (!Shown || !Model || w <= 0 || h <= 0) return;
    const GfxViewport saved = device.GetViewport();
    GfxViewport v = saved;
    v.X = saved.X + uint32_t(std::lround(x * float(saved.Width)));
    v.Y = saved.Y + uint32_t(std::lround(y * float(saved.Height)));
    v.Width = std::max(1u, uint32_t(std::lround(w * float(saved.Width))));
    v.Height = std::max(1u, uint32_t(std::lround(h * float(saved.Height))));
    TTransformState& t = device.Transforms();
    const Matrix view = t.GetView(), projection = t.GetProjection();

    // Framed from the front, a little above, whatever the model's size.
    Vec3 lo = Model->WorldCorners[0], hi = lo;
    for (const Vec3& c : Model->WorldCorners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const Vec3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.01f});
    const Vec3 eye{centre.x + 0.5f * size, centre.y + 0.3f * size, centre.z - 1.5f * size};
    device.SetViewport(v);
    t.SetView(MatrixLookAtLH(eye, centre, Vec3{0, 1, 0}));
    t.SetProjection(MatrixPerspectiveFovLH(0.785398f, float(v.Width) / float(v.Height), 0.01f * size, 20 * size));
    device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    Model->Render();
    device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    t.SetView(view);
    t.SetProjection(projection);
    device.SetViewport(saved);
}
