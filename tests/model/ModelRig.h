/*
 * Wires the engine's managers around one render device and hands them to a scene before each test,
 * then takes them down again. A derived SetUp calls this one first and has to check
 * HasFatalFailure, since a failed ASSERT here only leaves this function. Tests write meshes into a
 * temporary folder with WriteMesh and pass the folder it returns to AddModel.
 */
#pragma once
// A scene with every registered type and the engine services on a render device made off-screen
// on a chosen back end (recording for unit tests, GL for pixel tests), looking down +z from
// (0, 0, -5).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "TestFiles.h"
#include "app/TypeTable.h"
#include "mesh/AnimSceneSink.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/EMDFile.h"
#include "mesh/TNode_Model.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace modeltest {

template <class TBackend>
class ModelRig : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes(Types);
        // Kept so that TearDown can put it back: the display source outlives the test.
        Previous = SetDisplaySource([] { return VirtualDisplays(); });
        ASSERT_EQ(Device.InitD3D(), 0u);
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = Width;
        Device.OffscreenHeight = Height;
        ASSERT_EQ(Device.CreateDevice(nullptr), 0) << "no device on the " << Backend.Name() << " back end";
        Device.SetRenderState(RS_LIGHTING, 0);
        Device.Transforms().SetView(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        // At z = 0 the view reaches 5 * tan(0.5) = 2.73 units up and down, so a unit is 32 / 2.73
        // = 11.7 pixels and a model 2 units high about 23.
        Device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, float(Width) / float(Height), 0.5f, 100.0f));
        Effects.SetDevice(Device.Gfx());
        Textures.Init(FMT_X8R8G8B8);
        Meshes.SetDevice(&Renderer);
        Services.Transforms = &Device.Transforms();
        Services.Device = &Device;
        Services.Buffers = &Buffers;
        Services.Textures = &Textures;
        Services.Effects = &Effects;
        Services.Meshes = &Meshes;
        Services.Clips = &Clips;
        Services.MeshRenderer = &Renderer;
        Scene.SetServices(Services);
    }
    void TearDown() override {
        // Nodes go first, while the managers that served them still stand; the device is released
        // after the managers. GoogleTest also calls TearDown after a failed SetUp.
        Scene.Clear();
        Scene.SetServices({});
        Effects.Release();
        Textures.FreeAll();
        Buffers.Release();
        Device.Release();
        SetDisplaySource(Previous);
    }

    // A model node showing folder + file (folder ends with a separator), size units high.
    TNode_Model* AddModel(const char* name, const std::string& folder, const char* file, float size = 1) {
        auto* m = dynamic_cast<TNode_Model*>(Scene.CreateNode("Model"));
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        m->SetName(name);
        m->LoadMesh(file, folder.c_str());
        m->ScaleXYZ = {size, size, size};
        // ScaleXYZ is written straight into the field, so the node is marked dirty by hand before
        // Update.
        m->Dirty = 2;
        m->Update(0);
        return m;
    }

    std::string WriteMesh(const char* file, const TEMDMesh& mesh) {
        const std::vector<uint8_t> bytes = WriteEMD(mesh, kEMDVersion306);
        Dir.Write(file, std::string(bytes.begin(), bytes.end()));
        return Dir.Path() + "/";
    }

    uint32_t Width = 64, Height = 64;
    TempDir Dir;
    DisplaySource Previous;
    // Members are built in this order and destroyed in reverse: Device takes Backend, and several
    // managers take Device, so keep each below what it refers to.
    TBackend Backend;
    CRenderDevice Device{Backend};
    CBufferManager Buffers{Device};
    CTextureManager Textures{Device};
    CEffectManager Effects;
    CMeshRenderer Renderer{Device, Buffers, &Textures};
    CMeshManager Meshes;
    CClipLoader Clips;
    TSceneServices Services;
    TTypeRegistry Types;
    TScene Scene{Types};
};

}  // namespace modeltest
