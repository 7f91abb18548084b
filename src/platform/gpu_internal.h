// Between the gpu unit and the font and mesh units: the device's own
// vertex, alpha-only textures and the sprite draw.
#pragma once

#include <vector>

#include "platform/gpu.h"

namespace platform {

struct MeshGpu;

struct GpuVertex {
    f32 position[4]; // screen: x y z rhw; world and mesh: x y z 1
    f32 normal[3];
    u32 diffuse; // ARGB
    f32 u, v;
    f32 unit = 0; // which of the batch's textures; set by the device
};

// An 8-bit coverage texture that samples as white with that alpha.
Texture* CreateCoverageTexture(u32 width, u32 height);
void UpdateCoverageTexture(Texture* texture, u32 x, u32 y, u32 width, u32 height, const u8* coverage);

// Pre-transformed triangles drawn as a sprite batch: blended, alpha test
// above 0, no depth, no culling, no fog or lighting. The device's state is
// untouched afterwards.
void DrawSpriteTriangles(Texture* texture, const GpuVertex* vertices, u32 count);

void ReleaseMeshGpu(MeshGpu* gpu);

// The words of a draw's state that a frame's hash mixes in, by name, as the
// hash goes through them: a frame changed in one alone is drawn, not taken
// for the last.
std::vector<const char*> HashedStateWords();

// As a device comes and goes: fonts kept for reuse are released, and fonts
// still held stop being shared (their atlases, if any, were made without
// the coming device).
void ForgetSharedFonts();

// Before the display is opened: the software rasteriser's thread count for
// the game's small picture, unless whoever started the game chose one. Mesa
// reads it once, when it first opens the display; a hardware renderer
// ignores it, and CreateDevice takes it back out when the renderer is not
// the software one.
void ChooseRasteriserThreads();

} // namespace platform
