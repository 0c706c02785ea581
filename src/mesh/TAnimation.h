#pragma once
// What a mesh asks of whatever animates it (the animation graph): bone matrices for the skinning
// palette, vertex positions for parts driven vertex by vertex, and the technique name to draw
// with. The mesh only reads through this; the owner (the model node) advances it.
#include <string>

#include "render/MathTypes.h"

class TEMDMesh;

class TAnimation {
public:
    virtual ~TAnimation() = default;

    virtual void Clear() = 0;
    virtual void Update(float dt) = 0;
    // Samples the current pose into the bone matrices.
    virtual void EvaluateBones() = 0;
    virtual void DecorateTechnique(std::string& name) = 0;
    // Position of a vertex of a driven clip part at the current time; false leaves the vertex
    // where the mesh has it.
    virtual bool VertexPosition(Vec3& out, int clipPart, int vertex) = 0;
    // The clip part that drives the mesh part of that name, or -1.
    virtual int DrivenPart(const char* partName) = 0;

    // Skin matrices (inverse bind x sampled) after EvaluateBones.
    virtual int BoneCount() const = 0;
    virtual const Matrix& BoneMatrix(int bone) const = 0;
    // Takes the bind matrices of the mesh's bones with the same index (identity beyond them).
    virtual void BindToMesh(const TEMDMesh& mesh) = 0;
};
