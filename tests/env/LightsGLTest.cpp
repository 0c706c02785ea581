// A directional light in pixels: a model whose two halves face left and right is lit on the side
// the light's direction names, through both the per-vertex lighting modifier and the Phong material.
#include <gtest/gtest.h>

#include "EnvRig.h"
#include "mesh/TEMDPartBuilder.h"
#include "nodes/env/TNode_AmbientLight.h"
#include "nodes/env/TNode_DirectionLight.h"
#include "render/Math.h"
#include "scene/TTypeRegistry.h"

namespace {

using namespace envtest;

// A square facing the camera whose left half has normals turned to -x and right half to +x.
TEMDMesh RoofMesh() {
    TEMDMesh mesh;
    TEMDPartBuilder b("Roof", 1);
    const float h = 0.7071f;
    for (int side = 0; side < 2; ++side) {
        const float x0 = side ? 0.0f : -1.0f, x1 = x0 + 1;
        const Vec3 n{side ? h : -h, 0, -h};
        const int a = b.AddVertex({x0, -1, 0}, n, {0, 1});
        const int c = b.AddVertex({x0, 1, 0}, n, {0, 0});
        const int d = b.AddVertex({x1, 1, 0}, n, {1, 0});
        const int e = b.AddVertex({x1, -1, 0}, n, {1, 1});
        b.AddTriangle(-1, a, c, d);
        b.AddTriangle(-1, a, d, e);
    }
    mesh.Parts.push_back(b.Take());
    return mesh;
}

class LightsGL : public EnvRig<CGLBackend> {
protected:
    int Red(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return p[0];
    }
    void Frame() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
    }
};

TEST_F(LightsGL, DirectionalLightLightsTheSideItPointsTo) {
    ASSERT_GE(Effects.Find("DynamicLighting").Index, 0);
    ASSERT_GE(Effects.Find("Phong").Index, 0);
    Add<TNode_AmbientLight>("AmbientLight")->Color[0] = 0.1f;
    auto* light = Add<TNode_DirectionLight>("DirectionLight");
    TNode_Model* model = AddModel("Roof", WriteMesh("roof.EMD", RoofMesh()), "roof.EMD", 2);
    TNode_GFX* gfx = Types.CreateModifier("DynamicLghting");
    ASSERT_NE(gfx, nullptr);
    gfx->SetScene(&Scene);
    gfx->AttachTo(model);
    model->AddModifier(std::unique_ptr<TNode_GFX>(gfx));

    for (bool phong : {false, true}) {
        SCOPED_TRACE(phong ? "Phong" : "DynamicLighting");
        if (phong) {
            model->ClearModifiers();
            CopyText(model->Technique, "Phong");
        }
        // Along +x: the right half is lit, the left half keeps the ambient light.
        light->Rotation = MatrixRotationZ(DegToRad(90));
        Frame();
        EXPECT_GT(Red(40, 32), 150);
        EXPECT_LT(Red(24, 32), 60);
        // Along -x: the other way round.
        light->Rotation = MatrixRotationZ(DegToRad(-90));
        Frame();
        EXPECT_GT(Red(24, 32), 150);
        EXPECT_LT(Red(40, 32), 60);
    }
}

}  // namespace
