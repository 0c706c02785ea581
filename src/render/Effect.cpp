/*
 * Builds GPU programs from a parsed effect file and drives them pass by pass, holding parameter
 * values on the CPU side until a program needs them. Create fills three lists: parameters first,
 * then programs, and techniques whose passes refer to programs by index. Drawing runs Begin,
 * BeginPass, an optional Commit, EndPass and End, with Technique and Pass holding the position in
 * that sequence. Setting a parameter only stores its floats and stamps it with a new serial;
 * Upload later compares serials to find what a program still lacks.
 */
#include "render/Effect.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gfx/GfxShaders.h"

namespace {

// Compiler messages count lines as "0:12(5)"; with the #line directives those are lines of the
// effect file, so they are shown as "file(12)".
std::string NameFileLines(const std::string& log, const std::string& file) {
    std::string out;
    size_t i = 0;
    while (i < log.size()) {
        // A zero that follows another digit is the tail of a longer number, so "10:12(5)" is
        // copied unchanged.
        bool start = i == 0 || !isdigit(static_cast<unsigned char>(log[i - 1]));
        if (start && log[i] == '0' && i + 1 < log.size() && log[i + 1] == ':') {
            size_t j = i + 2, b = j;
            while (j < log.size() && isdigit(static_cast<unsigned char>(log[j]))) j++;
            if (j > b && j < log.size() && log[j] == '(') {
                size_t k = j + 1;
                while (k < log.size() && isdigit(static_cast<unsigned char>(log[k]))) k++;
                if (k < log.size() && log[k] == ')') {
                    out += file + "(" + log.substr(b, j - b) + ")";
                    i = k + 1;
                    continue;
                }
            }
        }
        out += log[i++];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

CEffect::~CEffect() { Release(); }

// End has to run before the lists are cleared, because it walks the technique's Touched list to
// put the device's states back.
void CEffect::Release() {
    if (IsBegun()) End();
    for (TProgram& p : Programs)
        if (p.Id) Device.ReleaseProgram(p.Id);
    Programs.clear();
    Techniques.clear();
    Params.clear();
}

bool CEffect::Create(const TEffectFile& file, const char* fileName, std::string& error) {
    // The old content goes before anything new is built, so a failed Create leaves the effect
    // empty rather than as it was.
    Release();
    std::string name = fileName ? fileName : "";
    for (const TEffectParamDecl& d : file.Params) {
        TParam p;
        p.Decl = d;
        // An element count of 0 marks an array of unread size. It starts with room for one
        // element, so such a mat4 array holds 16 floats until a setter enlarges it.
        p.Values.assign(size_t(std::max<uint32_t>(d.Elements, 1)) * d.PerElement, 0.0f);
        Params.push_back(std::move(p));
    }
    for (const TEffectTechniqueDesc& td : file.Techniques) {
        TTechnique t;
        t.Name = td.Name;
        for (const TEffectPassDesc& pd : td.Passes) {
            TPass pass;
            pass.Name = pd.Name;
            pass.States = pd.States;
            // Passes that name the same two stages share one program, and with it one record of
            // uploaded serials.
            auto same = [&](const TProgram& p) { return p.Vertex == pd.Vertex && p.Fragment == pd.Fragment; };
            auto found = std::find_if(Programs.begin(), Programs.end(), same);
            if (found == Programs.end()) {
                TProgram program;
                program.Vertex = pd.Vertex;
                program.Fragment = pd.Fragment;
                std::string vertexText, fragmentText;
                const TEffectSource* vs = file.FindVertex(pd.Vertex);
                const TEffectSource* fs = file.FindFragment(pd.Fragment);
                // With a parsed file a missing source can only mean the name "fixed", since the
                // parser refuses undefined stages. The vertex side then gets the built-in body,
                // the fragment side a null text.
                vertexText = vs ? EffectStageText(file, *vs) : std::string(FixedVertexBody());
                if (fs) fragmentText = EffectStageText(file, *fs);
                std::string log;
                program.Id = Device.CreateProgram(vertexText.c_str(), fs ? fragmentText.c_str() : nullptr, &log);
                if (!program.Id) {
                    error = name + ": technique \"" + td.Name + "\", pass \"" + pd.Name + "\" (vertex " + pd.Vertex +
                            ", fragment " + pd.Fragment + ") does not build: " + NameFileLines(log, name);
                    Release();
                    return false;
                }
                // One slot per parameter, 0 meaning nothing handed over yet. This relies on Params
                // being complete before the first program is built.
                program.Uploaded.assign(Params.size(), 0);
                Programs.push_back(std::move(program));
                found = Programs.end() - 1;
            }
            // An index stays valid when Programs reallocates while later passes add to it; a
            // pointer would not.
            pass.Program = static_cast<size_t>(found - Programs.begin());
            for (const TEffectAssignment& a : pd.States) {
                bool known = false;
                // Touched covers all passes of the technique without repeats, so Begin reads each
                // state once and End writes it once.
                for (const TStateKey& k : t.Touched)
                    known = known || (k.Kind == a.Kind && k.Index == a.Index && k.State == a.State);
                if (!known) t.Touched.push_back({a.Kind, a.Index, a.State});
            }
            t.Passes.push_back(std::move(pass));
        }
        Techniques.push_back(std::move(t));
    }
    return true;
}

int CEffect::FindTechnique(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < Techniques.size(); i++)
        if (Techniques[i].Name == name) return static_cast<int>(i);
    return -1;
}

int CEffect::PassCount(size_t technique) const {
    return technique < Techniques.size() ? static_cast<int>(Techniques[technique].Passes.size()) : 0;
}

uint32_t CEffect::ReadState(const TStateKey& key) const {
    switch (key.Kind) {
    case TEffectStateKind::Render: return Device.GetRenderState(key.State);
    case TEffectStateKind::Stage: return Device.GetTextureStageState(key.Index, key.State);
    default: return Device.GetSamplerState(key.Index, key.State);
    }
}

void CEffect::WriteState(TEffectStateKind kind, uint32_t index, uint32_t state, uint32_t value) {
    switch (kind) {
    case TEffectStateKind::Render: Device.SetRenderState(state, value); break;
    case TEffectStateKind::Stage: Device.SetTextureStageState(index, state, value); break;
    default: Device.SetSamplerState(index, state, value); break;
    }
}

int CEffect::Begin(const char* technique) {
    // The running technique ends even when the new name turns out to be unknown, so after a result
    // of 0 nothing is begun.
    if (IsBegun()) End();
    int t = FindTechnique(technique);
    if (t < 0) return 0;
    Technique = t;
    Pass = -1;
    const TTechnique& tech = Techniques[static_cast<size_t>(t)];
    Saved.resize(tech.Touched.size());
    // Saved runs parallel to Touched: entry i is the value of key i, which is how End pairs them
    // again.
    for (size_t i = 0; i < tech.Touched.size(); i++) Saved[i] = ReadState(tech.Touched[i]);
    SavedProgram = Device.GetProgram();
    return static_cast<int>(tech.Passes.size());
}

bool CEffect::BeginPass(int pass) {
    if (!IsBegun()) return false;
    TTechnique& tech = Techniques[static_cast<size_t>(Technique)];
    if (pass < 0 || pass >= static_cast<int>(tech.Passes.size())) return false;
    Pass = pass;
    const TPass& p = tech.Passes[static_cast<size_t>(pass)];
    TProgram& program = Programs[p.Program];
    Device.SetProgram(program.Id);
    // Nothing is restored between passes, so a state set by an earlier pass and not assigned here
    // keeps that pass's value.
    for (const TEffectAssignment& a : p.States) WriteState(a.Kind, a.Index, a.State, a.Value);
    Upload(program);
    return true;
}

// The device keeps the pass's program and states until the next BeginPass or End; clearing Pass
// just turns Commit into a no-op.
void CEffect::EndPass() { Pass = -1; }

void CEffect::Commit() {
    if (!IsBegun() || Pass < 0) return;
    const TPass& p = Techniques[static_cast<size_t>(Technique)].Passes[static_cast<size_t>(Pass)];
    Upload(Programs[p.Program]);
}

void CEffect::End() {
    if (!IsBegun()) return;
    const TTechnique& tech = Techniques[static_cast<size_t>(Technique)];
    for (size_t i = 0; i < tech.Touched.size() && i < Saved.size(); i++)
        WriteState(tech.Touched[i].Kind, tech.Touched[i].Index, tech.Touched[i].State, Saved[i]);
    Device.SetProgram(SavedProgram);
    Technique = -1;
    Pass = -1;
}

void CEffect::Upload(TProgram& program) {
    for (size_t i = 0; i < Params.size(); i++) {
        const TParam& p = Params[i];
        // Each program keeps its own record. If a parameter has serial 7 and two programs hold 7
        // and 5, only the second gets the floats. Serial 0 is skipped, so a parameter nobody set
        // does not overwrite the program's own value.
        if (p.Serial == 0 || program.Uploaded[i] == p.Serial) continue;
        program.Uploaded[i] = p.Serial;
        Device.SetProgramFloats(program.Id, p.Decl.Name.c_str(), p.Values.data(), static_cast<uint32_t>(p.Values.size()));
    }
}

int CEffect::FindParam(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < Params.size(); i++)
        if (Params[i].Decl.Name == name) return static_cast<int>(i);
    return -1;
}

const std::vector<float>* CEffect::ParameterValues(const char* name) const {
    int i = FindParam(name);
    return i < 0 ? nullptr : &Params[static_cast<size_t>(i)].Values;
}

bool CEffect::SetValues(const char* name, const float* values, uint32_t count, uint32_t stride) {
    int index = FindParam(name);
    if (index < 0) return false;
    // The name exists, so empty input still counts as success, but the values and the serial stay
    // as they were.
    if (!values || count == 0 || stride == 0) return true;
    TParam& p = Params[static_cast<size_t>(index)];
    const TEffectParamDecl& d = p.Decl;
    // An array whose size the parser could not read grows to what is set, within the limit.
    if (d.Elements == 0) {
        size_t want = size_t(std::min(count, kMaxEffectArray)) * d.PerElement;
        if (p.Values.size() < want) p.Values.resize(want, 0.0f);
    }
    uint32_t elements = static_cast<uint32_t>(p.Values.size() / d.PerElement);
    uint32_t n = std::min(count, elements);
    for (uint32_t e = 0; e < n; e++) {
        const float* src = values + size_t(e) * stride;
        float* dst = p.Values.data() + size_t(e) * d.PerElement;
        // For a mat4x3 (4 columns, 3 rows) src[4] lands in dst[3] and src[7] is dropped. A full
        // mat4 has 16 floats per element and takes the plain copy below.
        if (stride == 16 && d.Columns != 0 && d.PerElement != 16) {
            // Engine matrices are row-major 4x4; matCxR takes C rows of R values.
            for (uint32_t c = 0; c < d.Columns; c++)
                for (uint32_t r = 0; r < d.Rows; r++) dst[c * d.Rows + r] = src[c * 4 + r];
        } else {
            // Four floats set into a vec3 lose the last one; one float set into a vec4 changes
            // only its first component and leaves the other three.
            memcpy(dst, src, sizeof(float) * std::min(stride, d.PerElement));
        }
    }
    // The counter is shared by the whole effect and never reset, so a new stamp differs from every
    // serial a program has recorded.
    p.Serial = ++Serial;
    return true;
}

bool CEffect::SetFloatArray(const char* name, const float* values, uint32_t count) {
    int index = FindParam(name);
    if (index < 0) return false;
    if (!values || count == 0) return true;
    TParam& p = Params[static_cast<size_t>(index)];
    if (p.Decl.Elements == 0) {
        size_t want = std::min<size_t>(count, size_t(kMaxEffectArray) * p.Decl.PerElement);
        // Rounds up to whole elements, as SetValues divides the size by PerElement: 6 floats for a
        // vec4 array make (6 + 3) / 4 * 4 = 8.
        want = (want + p.Decl.PerElement - 1) / p.Decl.PerElement * p.Decl.PerElement;
        if (p.Values.size() < want) p.Values.resize(want, 0.0f);
    }
    size_t n = std::min<size_t>(count, p.Values.size());
    memcpy(p.Values.data(), values, n * sizeof(float));
    p.Serial = ++Serial;
    return true;
}
