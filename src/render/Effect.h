#pragma once
// One effect made from an effect file on a graphics device: a program for every pair of stages
// its passes use, its techniques and passes with their states, and its parameters by name.
//
// Parameters are kept here and handed to a pass's program when the pass begins and on Commit,
// so a value set inside a pass takes effect at Commit, as effect users expect. A name the GLSL
// does not declare is refused without consequence; an array takes at most its declared size.
// Begin remembers every state the technique's passes assign, and the program; End puts them back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "render/EffectFile.h"

class CEffect {
public:
    explicit CEffect(IGfxDevice& device) : Device(device) {}
    ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Compiles and links every program the passes use. False with a message that names the file
    // (and, for GLSL errors, the lines of the file) when one does not build; nothing is kept then.
    bool Create(const TEffectFile& file, const char* fileName, std::string& error);
    void Release();

    // ---- drawing ----
    // Selects the technique by name and saves the states its passes assign; the number of its
    // passes, 0 (and nothing saved) for a name the effect does not have. An effect begun again
    // before End is ended first.
    int Begin(const char* technique);
    // Sets the pass's program, its states and the parameters set so far.
    bool BeginPass(int pass);
    void EndPass();
    // Hands parameters set inside the pass to its program.
    void Commit();
    // Restores what Begin saved.
    void End();
    bool IsBegun() const { return Technique >= 0; }
    int CurrentPass() const { return Pass; }

    // ---- parameters ----
    // values: count elements of `stride` floats each (1 for floats, 4 for vectors, 16 for
    // row-major matrices). Each element fills its parameter element as far as both reach; a
    // matrix set into a smaller matrix type gives its upper-left part. False when the effect
    // declares no parameter of that name.
    bool SetValues(const char* name, const float* values, uint32_t count, uint32_t stride);
    bool SetFloat(const char* name, float value) { return SetValues(name, &value, 1, 1); }
    // A flat run of floats over the whole parameter (vectors and matrices one after another).
    bool SetFloatArray(const char* name, const float* values, uint32_t count);
    bool SetVectorArray(const char* name, const float* vectors, uint32_t count) { return SetValues(name, vectors, count, 4); }
    bool SetMatrix(const char* name, const float m[16]) { return SetValues(name, m, 1, 16); }
    bool SetMatrixArray(const char* name, const float* m, uint32_t count) { return SetValues(name, m, count, 16); }

    bool HasParameter(const char* name) const { return FindParam(name) >= 0; }
    // The parameter's current floats (tests and tools); null for an unknown name.
    const std::vector<float>* ParameterValues(const char* name) const;

    // ---- techniques ----
    int FindTechnique(const char* name) const;
    size_t TechniqueCount() const { return Techniques.size(); }
    const std::string& TechniqueName(size_t index) const { return Techniques[index].Name; }
    int PassCount(size_t technique) const;

private:
    struct TParam {
        TEffectParamDecl Decl;
        std::vector<float> Values;
        uint64_t Serial = 0;  // 0 = never set
    };
    struct TProgram {
        std::string Vertex, Fragment;
        GfxId Id = 0;
        std::vector<uint64_t> Uploaded;  // per parameter, the serial last handed over
    };
    struct TPass {
        std::string Name;
        size_t Program = 0;
        std::vector<TEffectAssignment> States;
    };
    struct TStateKey {
        TEffectStateKind Kind;
        uint32_t Index, State;
    };
    struct TTechnique {
        std::string Name;
        std::vector<TPass> Passes;
        std::vector<TStateKey> Touched;  // every state some pass assigns, once
    };

    int FindParam(const char* name) const;
    void Upload(TProgram& program);
    uint32_t ReadState(const TStateKey& key) const;
    void WriteState(TEffectStateKind kind, uint32_t index, uint32_t state, uint32_t value);

    IGfxDevice& Device;
    std::vector<TParam> Params;
    std::vector<TProgram> Programs;
    std::vector<TTechnique> Techniques;
    uint64_t Serial = 0;

    int Technique = -1;
    int Pass = -1;
    std::vector<uint32_t> Saved;  // values of Techniques[Technique].Touched at Begin
    GfxId SavedProgram = 0;
};
