/*
 * Passes the saver's texture calls on to the CTextureManager it was built with, and copies each
 * loaded handle into the saver's own struct.
 */
#include "saver/ISaverTextures.h"

#include "platform/Text.h"
#include "render/CTextureManager.h"

void CSaverTextures::Init(uint32_t backBufferFormat) { Manager.Init(backBufferFormat); }

void CSaverTextures::SetUsePackedData(bool packed) { Manager.use_packed_data = packed; }

TSaverTexture CSaverTextures::Load(const char* name, const char* folder) {
    TTextureHandle h = Manager.Load(name, folder);
    TSaverTexture t;
    // The requested name stands in when the handle comes back without one.
    CopyText(t.Name, h.Name[0] ? h.Name : name);
    t.Index = h.Index;
    return t;
}

void CSaverTextures::Bind(uint32_t stage, int index) { Manager.Bind(stage, index); }

void CSaverTextures::Update(float seconds) { Manager.Update(seconds); }

void CSaverTextures::FreeAll() { Manager.FreeAll(); }
