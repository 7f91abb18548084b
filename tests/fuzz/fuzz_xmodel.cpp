// Reads arbitrary bytes as a DirectX .x model (text or binary), as models
// arrive from the game's packed model files.
#include <cstdint>
#include <vector>

#include "platform/mesh.h"

// Loads the input as a mesh and traps unless a failure gives an error and no materials, or a
// success gives a consistent mesh that takes normals and is then released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<platform::MeshMaterial> materials;
    platform::XError error = platform::XError::None;
    platform::Mesh* mesh = platform::LoadMeshFromX(data, static_cast<u32>(size), &materials, &error);
    if (!mesh) {
        if (error == platform::XError::None || !materials.empty()) __builtin_trap();
        return 0;
    }
    // Each attribute belongs to one triangle, so 4 attributes need exactly 12 indices.
    if (error != platform::XError::None || materials.empty() || mesh->indices.empty() ||
        mesh->indices.size() != mesh->attributes.size() * 3 || mesh->subsets.size() < materials.size())
        __builtin_trap();
    for (u16 i : mesh->indices)
        if (i >= mesh->vertices.size()) __builtin_trap();
    for (u32 a : mesh->attributes)
        if (a >= materials.size()) __builtin_trap();
    // The subset sizes must add up to the whole index list: of 12 indices, subsets of 6 and 3
    // would leave 3 uncovered.
    u32 covered = 0;
    for (const platform::MeshSubset& s : mesh->subsets) {
        if (s.firstIndex + s.indexCount > mesh->indices.size()) __builtin_trap();
        covered += s.indexCount;
    }
    if (covered != mesh->indices.size() || !platform::ComputeMeshNormals(mesh)) __builtin_trap();
    platform::ReleaseMesh(mesh);
    return 0;
}
