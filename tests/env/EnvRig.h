#pragma once
// The model rig with the data tree's effects and the post-processing chain, for the sky, sun,
// light, fade and glow nodes; a few helpers to drive them.
#include <cstring>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "model/ModelRig.h"
#include "platform/Text.h"
#include "render/CPostProcess.h"

namespace envtest {

template <class TBackend>
class EnvRig : public modeltest::ModelRig<TBackend> {
protected:
    using Base = modeltest::ModelRig<TBackend>;
    void SetUp() override {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        // The standing states the saver's frame gives every node: additive blend factors, stage 0
        // texture x diffuse in colour and alpha.
        CRenderDevice& d = this->Device;
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        this->Effects.LoadAll();  // the data tree's effects (tests run in the source folder)
        this->Services.PostProcess = &Post;
        this->Scene.SetServices(this->Services);
    }
    void TearDown() override {
        this->Scene.Clear();
        this->Scene.SetServices({});
        Post.Release();
        Base::TearDown();
    }

    template <class T>
    T* Add(const char* type, const char* name = "N") {
        auto* node = dynamic_cast<T*>(this->Scene.CreateNode(type));
        EXPECT_NE(node, nullptr) << type;
        if (node) node->SetName(name);
        return node;
    }

    void Send(TNode* node, const char* command, std::vector<const char*> values) {
        TCommandParam params[5] = {};
        for (size_t i = 0; i < values.size() && i < 5; ++i) CopyText(params[i], values[i]);
        node->Command(command, int(values.size()), params);
    }

    // Runs the scene for seconds in steps of dt.
    void Run(float seconds, float dt = 0.25f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) this->Scene.Update(dt);
    }

    CPostProcess Post{this->Device, this->Textures, this->Effects, this->Buffers};
};

// A PNG of w x h pixels of one colour.
inline std::string SolidPng(uint8_t r, uint8_t g, uint8_t b, uint32_t w = 2, uint32_t h = 2) {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, w, h, 1, 1);
    for (size_t i = 0; i < image.Data.size(); i += 4) {
        image.Data[i] = r;
        image.Data[i + 1] = g;
        image.Data[i + 2] = b;
        image.Data[i + 3] = 255;
    }
    std::vector<uint8_t> bytes;
    EncodeImage(image, ImageFileType::Png, bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace envtest
