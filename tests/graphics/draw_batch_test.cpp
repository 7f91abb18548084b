// Draws that share one batch: each keeps its own texture, a batch with all
// its texture units taken is sent before the next texture joins, and a
// texture released while its draws wait is drawn first; the vertices of
// many frames, and of a batch larger than the stream's buffers, stream
// through them in turn and land where they were drawn.
#include <gtest/gtest.h>

#include <vector>

#include "graphics_fixture.h"
#include "platform/gpu.h"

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

// Frames of 10-pixel squares on a 64 x 48 grid, each square a colour of
// its own that changes with the frame: over ten frames some 5 MB of
// vertices, one frame of them a single batch of 1.7 MB.
TEST_F(DrawBatchTest, VerticesOfManyFramesAndALargeBatchLandWhereDrawn) {
    constexpr u32 CELLS = 64 * 48, MOST = 6500;
    auto colour = [](u32 frame, u32 square) {
        return 0xFF000000u | ((square * 37 + frame * 11) & 0xFF) << 16 |
               ((square * 91 + frame * 7) & 0xFF) << 8 | ((square / 256 + frame * 53) & 0xFF);
    };
    const u8 white[4] = {255, 255, 255, 255};
    platform::Texture* texture = platform::CreateTextureRgba(1, 1, white);
    platform::VertexBuffer* buffer = platform::CreateVertexBuffer(MOST * 4 * sizeof(QuadVertex));
    ASSERT_TRUE(texture && buffer);
    for (u32 frame = 0; frame < 10; ++frame) {
        const u32 squares = frame == 4 ? MOST : 1500;
        auto* v =
            static_cast<QuadVertex*>(platform::LockVertexBuffer(buffer, 0, squares * 4 * sizeof(QuadVertex)));
        ASSERT_NE(v, nullptr);
        for (u32 k = 0; k < squares; ++k) {
            const f32 x = static_cast<f32>(k % 64 * 10), y = static_cast<f32>(k / 64 % 48 * 10);
            const f32 corners[4][2] = {{x, y}, {x + 10, y}, {x, y + 10}, {x + 10, y + 10}};
            for (u32 c = 0; c < 4; ++c) {
                QuadVertex& q = v[k * 4 + c];
                q = QuadVertex{};
                q.x = corners[c][0];
                q.y = corners[c][1];
                q.diffuse = colour(frame, k);
            }
        }
        platform::UnlockVertexBuffer(buffer);
        g.BeginScene();
        g.SetDrawMode(DRAW_MODE_2D);
        platform::SetTexture(0, texture);
        for (u32 k = 0; k < squares; ++k)
            platform::DrawTriangleStrip(buffer, sizeof(QuadVertex), k * 4, 2);
        g.EndScene();
        auto f = graphics_test::ReadFrame();
        // The last square drawn on each of a spread of cells.
        for (u32 cell = 0; cell < CELLS; cell += 97) {
            if (cell >= squares) break;
            u32 k = cell + (squares - 1 - cell) / CELLS * CELLS;
            ASSERT_EQ(PixelAt(f, k % 64 * 10 + 5, k / 64 % 48 * 10 + 5), colour(frame, k) & 0xFFFFFF)
                << "frame " << frame << ", square " << k;
        }
    }
    platform::ReleaseVertexBuffer(buffer);
    platform::ReleaseTexture(texture);
}

} // namespace
