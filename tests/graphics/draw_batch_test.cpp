// Draws that share one batch: each keeps its own texture, a batch with all
// its texture units taken is sent before the next texture joins, and a
// texture released while its draws wait is drawn first.
#include <gtest/gtest.h>

#include "graphics_fixture.h"

using graphics_test::PixelAt;

namespace {

class DrawBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
    }
    void TearDown() override { graphics_test::ResetDevice(); }
    GraphicsDevice& g = graphicsDevice;
};

constexpr u32 COLOURS[7] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF,
                            0xFF00FFFF, 0x00FFFFFF, 0x808080FF};

TEST_F(DrawBatchTest, EachDrawKeepsItsOwnTexture) {
    g.AllocQuads(7);
    for (u16 i = 0; i < 7; ++i) {
        auto png = graphics_test::SolidPng(4, 4, COLOURS[i]);
        ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), i));
    }
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    u32 before = platform::GpuDrawCalls();
    // Seven textures and the first again: the first batch is sent when a
    // fifth texture comes, the second when one of its textures is released.
    const u16 order[8] = {0, 1, 2, 3, 4, 5, 6, 0};
    for (u32 k = 0; k < 8; ++k) {
        u16 q = order[k];
        g.PlaceQuad(40.0f + 60.0f * k, 100, 40, 40, 0, q);
        g.SetQuadColor(255, 255, 255, 255, q);
        g.UploadQuad(q);
        g.DrawQuad(q);
    }
    // Released while its draw waits: it is drawn before it goes.
    g.PlaceQuad(40, 200, 40, 40, 0, 6);
    g.UploadQuad(6);
    g.DrawQuad(6);
    g.ReleaseQuad(6);
    g.EndScene();
    EXPECT_EQ(platform::GpuDrawCalls() - before, 2u);
    auto f = graphics_test::ReadFrame();
    for (u32 k = 0; k < 8; ++k)
        EXPECT_EQ(PixelAt(f, 40 + 60 * k, 100), COLOURS[order[k]] >> 8) << k;
    EXPECT_EQ(PixelAt(f, 40, 200), COLOURS[6] >> 8);
}

} // namespace
