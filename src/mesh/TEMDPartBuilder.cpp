/*
 * Collects vertices and triangles into one part, giving each vertex a single normal, up to two
 * texture channels of one entry, and its own influences. Triangles are gathered into one face
 * group per material, created on first use. Take moves the part out, so it has to be the last
 * call.
 */
#include "mesh/TEMDPartBuilder.h"

#include <utility>

#include "platform/Text.h"

TEMDPartBuilder::TEMDPartBuilder(const char* name, int textureSets) : Sets(textureSets < 0 ? 0 : textureSets > 2 ? 2 : textureSets) {
    CopyText(Part.Name, name);
}

int TEMDPartBuilder::AddVertex(const Vec3& position, const Vec3& normal, Vec2 uv0, Vec2 uv1,
                               std::initializer_list<TEMDInfluence> influences) {
    TEMDVertex& v = Part.Vertices.emplace_back();
    v.Position = position;
    v.Normals = {normal};
    if (Sets >= 1) v.Channels.push_back({uv0});
    if (Sets >= 2) v.Channels.push_back({uv1});
    v.Influences.assign(influences.begin(), influences.end());
    return static_cast<int>(Part.Vertices.size() - 1);
}

void TEMDPartBuilder::SetInfluences(int vertex, const std::vector<TEMDInfluence>& influences) {
    if (vertex >= 0 && vertex < VertexCount()) Part.Vertices[vertex].Influences = influences;
}

TEMDFaceGroup& TEMDPartBuilder::Group(int material) {
    for (TEMDFaceGroup& g : Part.Groups)
        if (g.Material == material) return g;
    TEMDFaceGroup& g = Part.Groups.emplace_back();
    g.Material = material;
    // One triple list per texture set, which lets AddTriangle keep them all as long as
    // VertexIndices.
    g.TexIndices.resize(Sets);
    return g;
}

void TEMDPartBuilder::AddTriangle(int material, int a, int b, int c) {
    TEMDFaceGroup& g = Group(material);
    g.VertexIndices.push_back({a, b, c});
    // A vertex holds one normal and one pair per set, so every corner picks entry 0 of its lists.
    g.NormalIndices.push_back({0, 0, 0});
    for (auto& set : g.TexIndices) set.push_back({0, 0, 0});
}

TEMDPart TEMDPartBuilder::Take() { return std::move(Part); }
