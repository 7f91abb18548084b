// Shared by the graphics tests: one headless window with the device on it,
// generated images and meshes, and golden-image comparison.
#pragma once

#include <string>
#include <vector>

#include "graphics/graphics_device.h"
#include "types.h"

namespace graphics_test {

// Creates the window and the device once per test program; false when no
// OpenGL is to be had.
bool EnsureDevice();
// Releases every table of graphicsDevice and puts the states the game's
// start-up sets back.
void ResetDevice();

// PNG bytes: a solid colour, or a checker of two colours in cells of cell pixels.
std::vector<u8> SolidPng(u32 width, u32 height, u32 rgba);
std::vector<u8> CheckerPng(u32 width, u32 height, u32 cell, u32 rgbaA, u32 rgbaB);

// Two TGA files of one length, other pictures, that a 128-bit hash whose
// every step runs backwards took for the same bytes: the last two 64-bit
// words of each file's 22-byte identification field (which readers skip)
// were solved for from that hash's inverse, so that everything before them
// that differs cancels, and the bytes after them are the same in both.
struct TwinFiles {
    std::vector<u8> first, second;
};
// One 64 bytes of 32-bit pixels, stored 8 x 2 (first) and 4 x 4 (second).
TwinFiles TwinsOfOtherSizes();
// A colour-mapped 4 x 4 picture whose map starts at colour 1 though its
// pixels use colour 0, so its header reads well and its decode fails
// (first), and its whole twin, whose map starts at colour 0 (second).
TwinFiles DamagedAndWholeTwins();

// The canvas, RGBA rows top first.
std::vector<u8> ReadFrame();
// The pixel at (x, y) of a frame as 0xRRGGBB.
u32 PixelAt(const std::vector<u8>& frame, u32 x, u32 y);

// Compares a frame with tests/graphics/golden/<name>.png (support/golden.h).
bool MatchesGolden(const std::string& name, const std::vector<u8>& frame, std::string* message);

// A DirectX text mesh of an axis-aligned box: six quads, the first face
// red and the rest blue (a second material with some emission), optionally
// inside a frame moved by (dx, 0, 0).
std::string BoxX(f32 size, f32 dx, bool inFrame);

} // namespace graphics_test
