// Meshes: DirectX .x files (text or binary; compressed ones are refused)
// and generated shapes. A mesh keeps 16-bit indices, a face list sorted by subset and the
// vertices as position, normal and texture pair; the device uploads it on
// first draw.
#pragma once

#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/math.h"
#include "types.h"

namespace platform {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    f32 u = 0, v = 0;
};

struct MeshSubset {
    u32 firstIndex = 0;
    u32 indexCount = 0;
};

struct MeshMaterial {
    Material material;
    std::string textureFile; // empty when the material names none
};

struct MeshGpu;

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<u16> indices;    // three per face
    std::vector<u32> attributes; // subset per face
    std::vector<MeshSubset> subsets;
    MeshGpu* gpu = nullptr; // device copy, made on first draw
};

enum class XError {
    None,
    NotX,       // no .x header, or a format other than text or binary
    Compressed, // a compressed .x file
    Damaged,    // a count, index or token that does not hold up
    TooLarge,   // more vertices than 16-bit indices reach, or too many materials
    NoMesh,     // read, but no mesh with faces in it
};

// Every mesh of the file in one, moved by its frames, with the file's
// vertices in their order; polygons are split into triangles. A face
// beyond a short material list takes the list's last entry, and a mesh
// without a list one plain material. The materials come out in file
// order; null on failure, with the reason in error when given.
Mesh* LoadMeshFromX(const u8* data, u32 size, std::vector<MeshMaterial>* materials, XError* error = nullptr);
Mesh* LoadMeshFromXFile(const char* path, std::vector<MeshMaterial>* materials, XError* error = nullptr);
// Per-vertex normals: the normalised sum of the normals of the faces that
// use the vertex.
bool ComputeMeshNormals(Mesh* mesh);
// Faces sorted by subset (keeping file order within one) and the subset
// ranges rebuilt.
bool OptimizeMesh(Mesh* mesh);
void ReleaseMesh(Mesh* mesh);

// Generated shapes centred on the origin; null on failure.
Mesh* CreatePolygonShape(f32 length, u32 sides);
Mesh* CreateBoxShape(f32 width, f32 height, f32 depth);
Mesh* CreateCylinderShape(f32 radius1, f32 radius2, f32 length, u32 slices, u32 stacks);
Mesh* CreateSphereShape(f32 radius, u32 slices, u32 stacks);
Mesh* CreateTorusShape(f32 innerRadius, f32 outerRadius, u32 sides, u32 rings);

} // namespace platform
