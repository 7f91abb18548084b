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
    void TearDown() override { graphics_test::ResetDevice(); }
    GraphicsDevice& g = graphicsDevice;
};

TEST_F(ScreenQuadTest, DrawsTintedQuadAtItsPixels) {
    g.AllocQuads(2);
    auto png = graphics_test::SolidPng(4, 4, 0xFFFFFFFF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    g.PlaceQuad(20, 30, 10, 20, 0, 0);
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
