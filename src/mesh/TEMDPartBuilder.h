#pragma once
// Builds an EMD part from flat vertices (one normal and the same number of texture sets each)
// and triangles, for the generators, the importer and tests. Every vertex is its own EMD
// vertex, so the part keeps exactly the corners it was given.
#include <initializer_list>

#include "mesh/TEMDMesh.h"

class TEMDPartBuilder {
public:
    // textureSets: 0, 1 or 2 coordinate pairs per vertex.
    explicit TEMDPartBuilder(const char* name, int textureSets = 1);

    int AddVertex(const Vec3& position, const Vec3& normal, Vec2 uv0 = {}, Vec2 uv1 = {},
                  std::initializer_list<TEMDInfluence> influences = {});
    // Replaces the influences of a vertex added before.
    void SetInfluences(int vertex, const std::vector<TEMDInfluence>& influences);
    // A triangle of three vertices added before, in the group of that material (-1: untextured).
    void AddTriangle(int material, int a, int b, int c);
    int VertexCount() const { return static_cast<int>(Part.Vertices.size()); }

    TEMDPart Take();

private:
    TEMDFaceGroup& Group(int material);

    TEMDPart Part;
    int Sets;
};
