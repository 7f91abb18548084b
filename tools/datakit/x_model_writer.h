// DirectX .x model files, text and binary, from a mesh description: the
// models of fixtures and fuzz seeds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "types.h"

namespace datakit {

struct XMaterialDesc {
    std::array<f32, 4> diffuse = {1, 1, 1, 1};
    f32 power = 0;
    std::array<f32, 3> specular = {0, 0, 0};
    std::array<f32, 3> emissive = {0, 0, 0};
    std::string textureFile; // none when empty
};

struct XModelDesc {
    std::vector<std::array<f32, 3>> positions;
    std::vector<std::vector<u32>> faces;           // vertex indices, clockwise seen from outside
    std::vector<std::array<f32, 2>> textureCoords; // per vertex; none when empty
    std::vector<std::array<f32, 3>> normals;       // per vertex, indexed as faces; none when empty
    std::vector<u32> faceMaterials;                // may be shorter than faces
    std::vector<XMaterialDesc> materials;          // no material list when empty
    bool inFrame = false;
    std::array<f32, 16> frameMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

std::string XModelText(const XModelDesc& model);
std::vector<u8> XModelBinary(const XModelDesc& model);

// A box of the given side centred on the origin: eight shared corners, six
// quads, faces 0 in the first material and the rest in the second.
XModelDesc BoxModel(f32 side);

} // namespace datakit
