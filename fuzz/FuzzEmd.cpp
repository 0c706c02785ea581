// Fuzz target for the EMD reader: whatever reads must have render data that stays inside its
// vertices, write back, read again and write the same bytes; its instance operations must run.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mesh/EMDFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEMDMesh mesh;
    if (!ReadEMD(data, size, "Data/Meshes/", mesh, nullptr)) return 0;
    for (const TEMDPart& part : mesh.Parts) {
        if (part.RenderVertices.size() != size_t(part.CornerCount)) abort();
        for (const TEMDFaceGroup& g : part.Groups)
            for (uint32_t i : g.Indices)
                if (i >= uint32_t(part.CornerCount)) abort();
    }
    const std::vector<uint8_t> once = WriteEMD(mesh, mesh.Version);
    TEMDMesh back;
    if (!ReadEMD(once.data(), once.size(), "", back, nullptr)) abort();
    if (WriteEMD(back, back.Version) != once) abort();
    mesh.SetHeight(2);
    mesh.UpdateWorld();
    for (int i = 0; i < mesh.LocatorCount(); ++i) mesh.LocatorFrame(i);
    return 0;
}
