/*
 * Gives the graphics tests a device in a known state, generated input files, and ways to read and
 * compare the canvas. EnsureDevice has to succeed before anything is drawn; ResetDevice then
 * brings the shared graphicsDevice back to one fixed state between tests. The PNG, TGA and mesh
 * makers build their bytes in memory from their arguments or fixed values, so they give the same
 * input on every run. ReadFrame copies the canvas into a vector, which PixelAt and MatchesGolden
 * then work on without touching the device.
 */
#include "graphics_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/image.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/golden.h"
#include "support/test_device.h"

namespace graphics_test {

// The reset runs only when made comes back true, so a later call does not disturb the state a test
// has set up.
bool EnsureDevice() {
    bool made = false;
    bool ready = test_support::EnsureDevice(test_support::CreateDevice, &made);
    if (made) ResetDevice();
    return ready;
}

void ResetDevice() {
    GraphicsDevice& g = graphicsDevice;
    g.ReleaseFontSlots();
    g.ReleaseQuads();
    g.ReleaseTargetQuads();
    g.ReleaseWorldQuads();
    g.ReleaseMeshSlots();
    g.ResetFontSettings();
    // A test may have stopped while drawing into a target quad; the settings and the Clear below
    // are meant for the canvas.
    g.RestoreRenderTarget();
    // 1.0471976 is pi / 3, a field of view of 60 degrees.
    g.SetProjection(1.0471976f, 3000.0f);
    g.SetLinearFilter(false);
    g.SetAmbient(0xFF302010);
    g.SetLightType(3);
    g.SetLightDiffuse(1, 1, 1);
    g.SetLightDirection(1, -1, 1);
    g.EnableLight(true);
    g.EnableFog(false);
    g.SetCulling(true);
    g.EnableAlpha(true);
    g.SetClearColor(0, 0, 0);
    g.SetScaling(1, 1, 1);
    g.SetRotation(0, 0, 0);
    g.SetTranslation(0, 0, 0);
    g.SetCameraUp(0, 1, 0);
    g.SetDrawMode(DRAW_MODE_2D);
    // Comes last, so that it clears the canvas with the black set above and not with a colour left
    // by a test.
    g.Clear();
}

namespace {

// Only a pointer to the pixels is passed on, so rgba must hold width * height * 4 bytes.
std::vector<u8> Png(u32 width, u32 height, const std::vector<u8>& rgba) {
    std::vector<u8> out;
    platform::EncodePng(width, height, rgba.data(), &out);
    return out;
}

// i counts pixels, not bytes. Red is the top byte of rgba and alpha the lowest: 0xFF8000FF is
// stored as 255, 128, 0, 255, an opaque orange.
void PutRgba(std::vector<u8>* p, size_t i, u32 rgba) {
    (*p)[i * 4 + 0] = static_cast<u8>(rgba >> 24);
    (*p)[i * 4 + 1] = static_cast<u8>(rgba >> 16);
    (*p)[i * 4 + 2] = static_cast<u8>(rgba >> 8);
    (*p)[i * 4 + 3] = static_cast<u8>(rgba);
}

// The header fields that vary between the twins. The defaults describe an uncompressed 32-bit
// picture without a colour map.
struct TgaHeader {
    u8 mapType = 0, type = 2;
    u16 mapFirst = 0, mapEntries = 0;
    u8 mapBits = 0;
    u16 width = 0, height = 0;
    u8 bits = 32;
};

// The header, 22 bytes of identification (six zeros and the two words),
// then body.
std::vector<u8> TgaWithIdWords(const TgaHeader& head, u64 word1, u64 word2, const std::vector<u8>& body) {
    constexpr u8 ID_BYTES = 22;
    // The identification takes bytes 18 to 39: zeros up to 23, word1 from 24 and word2 from 32,
    // both low byte first. The body therefore starts at byte 40.
    std::vector<u8> tga(18 + ID_BYTES, 0);
    auto put16 = [&tga](size_t at, u16 v) {
        tga[at] = static_cast<u8>(v);
        tga[at + 1] = static_cast<u8>(v >> 8);
    };
    tga[0] = ID_BYTES;
    tga[1] = head.mapType;
    tga[2] = head.type;
    put16(3, head.mapFirst);
    put16(5, head.mapEntries);
    tga[7] = head.mapBits;
    put16(12, head.width);
    put16(14, head.height);
    tga[16] = head.bits;
    tga[17] = 0x20; // rows top first
    for (int i = 0; i < 8; ++i) {
        tga[24 + i] = static_cast<u8>(word1 >> (8 * i));
        tga[32 + i] = static_cast<u8>(word2 >> (8 * i));
    }
    tga.insert(tga.end(), body.begin(), body.end());
    return tga;
}

} // namespace

// 8 x 2 and 4 x 4 are both 16 pixels, so one 64-byte body serves both files and their lengths
// agree.
TwinFiles TwinsOfOtherSizes() {
    std::vector<u8> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<u8>(i * 37 + 11);
    TgaHeader wide, square;
    wide.width = 8;
    wide.height = 2;
    square.width = square.height = 4;
    // The words were solved for these exact headers; a change to a header field calls for new
    // ones.
    return {TgaWithIdWords(wide, 0x2af0f7fde06fa784ull, 0x317840ad9be04a7eull, pixels),
            TgaWithIdWords(square, 0x9716c36551c5d0c6ull, 0xce87bf52641fb581ull, pixels)};
}

TwinFiles DamagedAndWholeTwins() {
    std::vector<u8> body = {0, 0, 255, 255, 0, 255, 0, 255}; // the map: red, green
    // Map indexes in a checker: the first row is 0, 1, 0, 1 and, since i / 4 adds one per row, the
    // second is 1, 0, 1, 0.
    for (u32 i = 0; i < 16; ++i)
        body.push_back(static_cast<u8>((i + i / 4) & 1));
    TgaHeader mapped;
    mapped.mapType = 1;
    mapped.type = 1;
    mapped.mapEntries = 2;
    mapped.mapBits = 32;
    mapped.width = mapped.height = 4;
    mapped.bits = 8;
    // Copied once the other fields are set, so the two headers differ in mapFirst alone.
    TgaHeader shifted = mapped;
    shifted.mapFirst = 1;
    return {TgaWithIdWords(shifted, 0x2b4ce5dc53401077ull, 0x342bda4c3b3eb55aull, body),
            TgaWithIdWords(mapped, 0x25889467f7c92278ull, 0xcbd425b3c4c14aa5ull, body)};
}

std::vector<u8> SolidPng(u32 width, u32 height, u32 rgba) {
    std::vector<u8> p(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        PutRgba(&p, i, rgba);
    return Png(width, height, p);
}

// The parity of column cell plus row cell picks the colour. With cells of 8, pixel (8, 0) gives 1
// + 0 and takes rgbaB, while (8, 8) gives 1 + 1 and takes rgbaA. cell must not be zero.
std::vector<u8> CheckerPng(u32 width, u32 height, u32 cell, u32 rgbaA, u32 rgbaB) {
    std::vector<u8> p(static_cast<size_t>(width) * height * 4);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            PutRgba(&p, static_cast<size_t>(y) * width + x, ((x / cell + y / cell) & 1) ? rgbaB : rgbaA);
    return Png(width, height, p);
}

std::vector<u8> ReadFrame() {
    std::vector<u8> frame;
    platform::ReadFrame(&frame);
    return frame;
}

u32 PixelAt(const std::vector<u8>& frame, u32 x, u32 y) {
    size_t i = (static_cast<size_t>(y) * platform::CANVAS_WIDTH + x) * 4;
    // No pixel can equal this value, because the top byte of a real result is zero. x must stay
    // below CANVAS_WIDTH, as a larger one would land in a later row.
    if (i + 3 >= frame.size()) return 0xFFFFFFFF;
    return (static_cast<u32>(frame[i]) << 16) | (static_cast<u32>(frame[i + 1]) << 8) | frame[i + 2];
}

bool MatchesGolden(const std::string& name, const std::vector<u8>& frame, std::string* message) {
    return test_support::MatchesGolden("graphics", name, frame, message);
}

std::string BoxX(f32 size, f32 dx, bool inFrame) {
    f32 s = size / 2;
    std::ostringstream x;
    // Fixed notation with six places writes whole numbers with a decimal point as well: a size of
    // 40 gives corners at 20.000000.
    x.setf(std::ios::fixed);
    x.precision(6);
    x << "xof 0303txt 0032\n";
    if (inFrame) {
        x << "Frame Box {\n FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
             "0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,"
          << dx << ",0.000000,0.000000,1.000000;;\n }\n";
    }
    // Eight corners; six quads, clockwise seen from outside (left-handed).
    const f32 c[8][3] = {{-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {s, -s, -s},
                         {-s, -s, s},  {-s, s, s},  {s, s, s},  {s, -s, s}};
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                             {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    x << "Mesh box {\n 8;\n";
    // Commas part the entries of a list and a second semicolon ends it, so the last row differs
    // from the others.
    for (int i = 0; i < 8; ++i)
        x << " " << c[i][0] << ";" << c[i][1] << ";" << c[i][2] << ";" << (i < 7 ? "," : ";") << "\n";
    x << " 6;\n";
    for (int i = 0; i < 6; ++i)
        x << " 4;" << faces[i][0] << "," << faces[i][1] << "," << faces[i][2] << "," << faces[i][3] << ";"
          << (i < 5 ? "," : ";") << "\n";
    // Two materials for six faces: the first face of the table above takes material 0, the other
    // five material 1.
    x << " MeshMaterialList {\n  2;\n  6;\n  0,\n  1,\n  1,\n  1,\n  1,\n  1;;\n"
         "  Material {\n   1.000000;0.000000;0.000000;1.000000;;\n   5.000000;\n   "
         "0.000000;0.000000;0.000000;;\n"
         "   0.000000;0.000000;0.000000;;\n  }\n"
         "  Material {\n   0.000000;0.000000;1.000000;1.000000;;\n   1.000000;\n   "
         "0.000000;0.000000;0.000000;;\n"
         "   0.100000;0.100000;0.100000;;\n  }\n }\n}\n";
    if (inFrame) x << "}\n";
    return x.str();
}

} // namespace graphics_test
