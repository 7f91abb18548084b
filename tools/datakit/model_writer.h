// Map and effect models: a DirectX model (.x, text or binary) described as
// corners, faces and materials, written packed as the game's .kpf files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "types.h"

namespace datakit {

struct ModelMaterialDesc {
    std::array<f32, 4> diffuse{1, 1, 1, 1}; // red, green, blue, alpha
    f32 power = 1;
    std::array<f32, 3> specular{0, 0, 0};
    std::array<f32, 3> emissive{0, 0, 0};
    std::string textureFile; // none when empty
};

// Faces list corner indices clockwise as seen from their front (the game's
// left-handed view culls the other side). Texture pairs go one per corner,
// or none at all.
struct ModelDesc {
    std::vector<std::array<f32, 3>> corners;
    std::vector<std::array<f32, 2>> uvs;
    std::vector<std::vector<u16>> faces;
    std::vector<u32> faceMaterials; // one per face; empty: all material 0
    std::vector<ModelMaterialDesc> materials;
    // Entries the material list holds; 0 is one per face, fewer leave the
    // remaining faces to the last entry.
    u32 materialListLength = 0;
    std::vector<std::array<f32, 3>> normals; // one per corner, or none
    // The mesh inside a frame with this transform (rows; translation last).
    bool inFrame = false;
    std::array<f32, 16> frameMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Adds a four-cornered face (clockwise from its front) with the whole
// texture on it, its first corner at the texture's bottom left.
void AddTexturedQuad(ModelDesc* model, const std::array<std::array<f32, 3>, 4>& corners, u32 material = 0);

// A square tile of side size lying at y = 0, centred on the origin, facing up.
ModelDesc FlatTileModel(f32 size, const ModelMaterialDesc& material = {});
// A block width x height x depth standing on y = 0, centred on the origin in
// x and z: its top and four sides, no bottom.
ModelDesc BlockModel(f32 width, f32 height, f32 depth, const ModelMaterialDesc& material = {});

// The model as the text of a .x file, and as a binary .x file.
std::string ModelText(const ModelDesc& model);
std::vector<u8> ModelBinary(const ModelDesc& model);
// A .kpf file of it (or a plain .x file for a path ending in ".x"). False
// when nothing was written.
bool WriteModel(const std::string& path, const ModelDesc& model);

} // namespace datakit
