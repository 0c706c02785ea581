/*
 * Keeps a list of named post effects and, in Run, draws the enabled ones over the back buffer.
 * Init has to succeed first, as Run does nothing until Ready is set. Entries are built with
 * AddEntry followed by AddTechnique and AddParam, which share the Current index. In Run the frame
 * goes from the back buffer to SceneCopy, TargetB and TargetA, and the effect passes read TargetA.
 */
#include "render/CPostProcess.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/RenderDevice.h"

bool CPostProcess::Init() {
    Ready = false;
    if (!Device.Gfx() || !Device.IsVertexShaderSupported(2, 0)) return false;
    SceneCopy = Textures.Create(1024, 1024, TEXKIND_RENDERTARGET, FMT_A8R8G8B8);
    TargetA = Textures.Create(512, 512, TEXKIND_RENDERTARGET, FMT_A8R8G8B8);
    TargetB = Textures.Create(512, 512, TEXKIND_RENDERTARGET, FMT_A8R8G8B8);
    if (!Buffers.CreateVertexBuffer(QuadBuffer, kFormatScreen28, 4)) return false;
    // A target that could not be made has index -1, for which IsLoaded gives 0, so one failure
    // keeps Run switched off.
    Ready = Textures.IsLoaded(SceneCopy.Index) && Textures.IsLoaded(TargetA.Index) && Textures.IsLoaded(TargetB.Index);
    return Ready;
}

void CPostProcess::Release() {
    if (QuadBuffer >= 0) Buffers.ReleaseVertexBuffer(QuadBuffer);
    QuadBuffer = -1;
    Ready = false;
}

TPostEntry* CPostProcess::FindEntry(const char* name) {
    for (TPostEntry& e : Entries)
        if (EqualNoCase(e.Name, name)) return &e;
    return nullptr;
}

void CPostProcess::AddEntry(const char* name, float) {
    if (TPostEntry* e = FindEntry(name)) {
        e->Techniques.clear();
        e->Params.clear();
        // An index rather than a pointer, because a later push_back may move the entries.
        Current = static_cast<int>(e - Entries.data());
        return;
    }
    if (Entries.size() >= kMaxEntries) {
        Log().Write("Post-processing entry %s not added: %zu entries already", name ? name : "", kMaxEntries);
        // With no current entry, the AddTechnique and AddParam calls that follow are ignored
        // instead of landing in the entry added before.
        Current = -1;
        return;
    }
    TPostEntry e;
    CopyText(e.Name, name);
    Entries.push_back(std::move(e));
    Current = static_cast<int>(Entries.size()) - 1;
}

void CPostProcess::AddTechnique(const char* name) {
    if (Current < 0 || Current >= EntryCount()) return;
    TPostEntry& e = Entries[static_cast<size_t>(Current)];
    if (e.Techniques.size() >= kMaxTechniques) return;
    std::array<char, 32> t{};
    CopyText(t.data(), t.size(), name);
    e.Techniques.push_back(t);
}

void CPostProcess::AddParam(const char* name, float value) {
    if (Current < 0 || Current >= EntryCount()) return;
    TPostEntry& e = Entries[static_cast<size_t>(Current)];
    if (e.Params.size() >= kMaxParams) return;
    TPostParam p;
    CopyText(p.Name, name);
    p.Value = value;
    e.Params.push_back(p);
}

void CPostProcess::SetParam(const char* entry, const char* param, float value) {
    TPostEntry* e = FindEntry(entry);
    if (!e) return;
    for (TPostParam& p : e->Params)
        if (EqualNoCase(p.Name, param)) p.Value = value;
}

void CPostProcess::Enable(const char* entry, bool enabled) {
    if (TPostEntry* e = FindEntry(entry)) e->Enabled = enabled ? 1 : 0;
}

void CPostProcess::Run() {
    if (!Ready) return;
    for (const TPostEntry& entry : Entries) {
        if (!entry.Enabled) continue;
        // Copied afresh for each entry, so a later effect works on the picture the earlier ones
        // left.
        Textures.CopyBackBuffer(SceneCopy.Index);
        TEffectHandle effect = Effects.Find(entry.Name);
        for (const TPostParam& p : entry.Params) Effects.SetFloat(effect, p.Name, p.Value);
        // Down to 512 x 512 in two linear steps. Copying the same size back and forth again, as
        // the chain once did, changes nothing in the image and is left out.
        Textures.Copy(SceneCopy.Index, TargetB.Index);
        Textures.Copy(TargetB.Index, TargetA.Index);
        Buffers.ScreenQuad(QuadBuffer, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.75f);
        for (const auto& technique : entry.Techniques) {
            Buffers.SetStream(0, QuadBuffer);
            Effects.Begin(effect, technique.data());
            while (Effects.NextPass(effect)) {
                // Bound inside the pass loop, after NextPass, so every pass draws its two
                // triangles with the reduced frame on stage 0.
                Textures.Bind(0, TargetA.Index);
                Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
                Effects.EndPass(effect);
            }
            Effects.End(effect);
        }
        // Takes TargetA off the stage before the next entry copies into it.
        Textures.Bind(0, -1);
    }
}
