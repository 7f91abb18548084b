/*
 * Draws textured quads through the shared graphicsDevice and compares single pixels of the frame
 * read back. The fixture resets that device around each test, so quads and textures do not carry
 * over. A quad needs its slot allocated and its texture loaded, then it is placed, uploaded and
 * drawn in 2D mode. The frame is read after EndScene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics_fixture.h"

using graphics_test::PixelAt;

namespace {

class ScreenQuadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
    }
    // GoogleTest runs TearDown even after a skip in SetUp, so this call is also reached when no
    // device could be made.
    void TearDown() override { graphics_test::ResetDevice(); }
    GraphicsDevice& g = graphicsDevice;
};

TEST_F(ScreenQuadTest, DrawsTintedQuadAtItsPixels) {
    g.AllocQuads(2);
    auto png = graphics_test::SolidPng(4, 4, 0xFFFFFFFF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    // The position is the quad's centre: 20 - 10 / 2 gives the left edge 15, and 30 - 20 / 2 gives
    // the top edge 20.
    g.PlaceQuad(20, 30, 10, 20, 0, 0);
    // Alpha comes first, then red, green and blue. The texture is white, so the pixels read back
    // show the tint alone.
    g.SetQuadColor(255, 255, 0, 0, 0);
    g.UploadQuad(0);
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.DrawQuad(0);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    // x 15..24, y 20..39 covered: pixel centres on integers, top-left rule.
    EXPECT_EQ(PixelAt(f, 15, 20), 0xFF0000u);
    EXPECT_EQ(PixelAt(f, 24, 39), 0xFF0000u);
    EXPECT_EQ(PixelAt(f, 14, 20), 0u);
    EXPECT_EQ(PixelAt(f, 25, 20), 0u);
    EXPECT_EQ(PixelAt(f, 15, 19), 0u);
    EXPECT_EQ(PixelAt(f, 15, 40), 0u);
}

} // namespace

namespace {

// A quad the size of its texture shows every texel once: texel centres sit
// half way between pixel centres' texture coordinates, so sampling must not
// wobble between neighbours.
TEST_F(ScreenQuadTest, OneToOneQuadShowsEveryTexelOnce) {
    g.AllocQuads(1);
    auto png = graphics_test::CheckerPng(64, 64, 1, 0xFFFFFFFF, 0x000000FF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    // The left edges come out at 68, 268 and 485, so both even and odd columns are tried.
    for (f32 cx : {100.0f, 300.0f, 517.0f}) {
        g.Clear();
        g.PlaceQuad(cx, 200, 64, 64, 0, 0);
        g.UploadQuad(0);
        g.SetDrawMode(DRAW_MODE_2D);
        g.DrawQuad(0);
        g.EndScene();
        auto f = graphics_test::ReadFrame();
        u32 x0 = static_cast<u32>(cx) - 32, y0 = 200 - 32;
        // Mismatches are counted so that a bad frame gives one failure per position, not up to
        // 4096.
        u32 wrong = 0;
        for (u32 y = 0; y < 64; ++y)
            for (u32 x = 0; x < 64; ++x)
                if (PixelAt(f, x0 + x, y0 + y) != (((x + y) & 1) ? 0u : 0xFFFFFFu)) ++wrong;
        EXPECT_EQ(wrong, 0u) << cx;
    }
}

} // namespace
