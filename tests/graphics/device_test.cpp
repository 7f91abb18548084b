/*
 * Drives the graphics device through its slot tables, setters and draw calls, and checks the
 * results by reading table entries directly or by reading the drawn pixels back. Most tests share
 * one global device, which the fixture resets before and after each of them, so what a test
 * allocates or sets does not reach the next. The usual path is to allocate a table, fill a slot,
 * place and colour it, upload it, draw it inside a scene and then read the frame. Tests of a
 * device that draws nothing replace the shared device and its window for their own duration. The
 * rasteriser test runs in a process of its own, because it depends on environment state that is
 * set once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "platform/encoding.h"
#include "platform/gpu.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/own_process.h"
#include "support/test_window.h"

using graphics_test::PixelAt;

namespace {

constexpr f32 PI = 3.14159265358979f;

// Works on the process-wide device through a reference, so tables, fog, camera and colours would
// carry over between tests without the resets on both sides.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the reset below is not reached and gtest does not run
        // the test body.
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
    }
    void TearDown() override { graphics_test::ResetDevice(); }

    // The colour is 0xRRGGBBAA, while PixelAt gives 0xRRGGBB, so tests compare with the colour
    // shifted right by 8. The PNG bytes live only until this returns. The result is the device's
    // own: false when the quad is occupied or outside the table.
    bool LoadSolid(u16 quad, u32 w = 4, u32 h = 4, u32 rgba = 0xFFFFFFFF) {
        auto png = graphics_test::SolidPng(w, h, rgba);
        return g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), quad);
    }

    GraphicsDevice& g = graphicsDevice;
};

TEST_F(DeviceTest, TablesAllocateOnlyWhenEmptyAndAskedForSome) {
    // A count of 0 must leave the table empty, or the request for 3 that follows would be ignored
    // as a second allocation.
    g.AllocQuads(0);
    EXPECT_EQ(g.quads.Count(), 0);
    g.AllocQuads(3);
    // The count alone would not show a table freed and made again at the same size; an unchanged
    // start address together with the count does.
    ScreenQuad* first = g.quads.begin();
    g.AllocQuads(9);
    EXPECT_EQ(g.quads.Count(), 3);
    EXPECT_EQ(g.quads.begin(), first);

    g.AllocFontSlots(2);
    platform::TextSprite* sprite = g.textSprite;
    ASSERT_NE(sprite, nullptr);
    g.AllocFontSlots(5);
    EXPECT_EQ(g.fonts.Count(), 2);
    EXPECT_EQ(g.textSprite, sprite) << "no second sprite";

    g.AllocTargetQuads(2);
    g.AllocTargetQuads(4);
    EXPECT_EQ(g.targetQuads.Count(), 2);
    g.AllocWorldQuads(4);
    g.AllocWorldQuads(1);
    EXPECT_EQ(g.worldQuads.Count(), 4);
    // An identity matrix has 1 in this corner, so a world matrix left all zero after allocation
    // would be caught here.
    for (u16 i = 0; i < 4; ++i)
        EXPECT_EQ(g.worldQuads.At(i)->world.m[3][3], 1.0f);
    g.AllocMeshSlots(2);
    g.AllocMeshSlots(7);
    EXPECT_EQ(g.meshes.Count(), 2);

    g.ReleaseQuads();
    EXPECT_EQ(g.quads.Count(), 0);
    // Index 0 was valid before the release, so the lookup has to go by the current count and give
    // null for an empty table.
    EXPECT_EQ(g.quads.At(0), nullptr);
    g.ReleaseFontSlots();
    EXPECT_EQ(g.textSprite, nullptr);
}

TEST_F(DeviceTest, OutOfRangeAndEmptySlotsDoNothingAndReportZero) {
    // The sizes start at 7 so that a zero written by the call can be told from a variable left
    // alone.
    u32 w = 7, h = 7;
    g.GetQuadTextureSize(&w, &h, 0);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(g.GetMeshMaterialCount(0), 0);
    EXPECT_FALSE(g.LoadQuadTextureFromMemory(nullptr, 0, 0));
    EXPECT_FALSE(g.CreateTargetQuad(1, 1, 0));
    // From here each table has one slot: index 0 now means a slot that exists but holds nothing,
    // and 1 or more means past the end. Both cases have to be harmless, and they take different
    // checks.
    g.AllocQuads(1);
    g.AllocMeshSlots(1);
    g.AllocWorldQuads(1);
    g.AllocTargetQuads(1);
    g.AllocFontSlots(1);
    w = h = 7;
    g.GetQuadTextureSize(&w, &h, 0);
    EXPECT_EQ(w, 0u);
    g.GetQuadTextureSize(&w, &h, 1);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(g.GetMeshMaterialCount(1), 0);
    // None of these may touch memory beyond the tables.
    g.PlaceQuad(1, 1, 1, 1, 0, 1);
    g.SetQuadColor(1, 2, 3, 4, 1);
    g.UploadQuad(1);
    g.DrawQuad(1);
    g.DrawQuad(0);
    g.SetTargetQuadUV(0, 0, 1, 1, 5);
    g.DrawTargetQuad(0);
    g.SetRenderTarget(0);
    g.SetRenderTarget(9);
    g.CreateWorldQuad(1);
    g.DrawWorldQuad(0);
    g.SetWorldQuadTexture(3, 0);
    g.DrawMesh(0);
    g.DrawMesh(4);
    g.SetFontColor(1, 2, 3, 4, 1);
    g.CreateFontSlot(1);
    Rect r{0, 0, 100, 20};
    g.DrawString("abc", &r, 0, 0);
    g.DrawString("abc", &r, 0, 1);
    // Slot 0 is still empty because the font creation above asked for index 1, which a table of
    // one slot does not have.
    EXPECT_EQ(g.fonts.At(0)->font, nullptr);
}

// Corners are stored top left, top right, bottom left, bottom right, with y growing downwards. For
// a quarter turn about (100, 50), the top right offset (20, -10) becomes (-10, -20), so that
// corner lands at (90, 30): the right end has swung up, counter-clockwise as seen.
TEST_F(DeviceTest, PlaceQuadTurnsCornersCounterClockwiseOnScreen) {
    g.AllocQuads(1);
    // The picture has to be loaded before placing, because a quad without a texture ignores its
    // setters.
    ASSERT_TRUE(LoadSolid(0));
    struct Case {
        f32 angle;
        f32 corners[4][2];
    } cases[] = {
        {0, {{80, 40}, {120, 40}, {80, 60}, {120, 60}}},
        {PI / 2, {{90, 70}, {90, 30}, {110, 70}, {110, 30}}},
        // -45 degrees: c = s' = 0.7071, s = -0.7071.
        {-PI / 4,
         {{100 - 7.0710678f, 50 - 21.213203f},
          {100 + 21.213203f, 50 + 7.0710678f},
          {100 - 21.213203f, 50 - 7.0710678f},
          {100 + 7.0710678f, 50 + 21.213203f}}},
    };
    for (const Case& c : cases) {
        g.PlaceQuad(100, 50, 40, 20, c.angle, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(g.quads.At(0)->vertices[i].x, c.corners[i][0], 1e-4f) << c.angle << " corner " << i;
            EXPECT_NEAR(g.quads.At(0)->vertices[i].y, c.corners[i][1], 1e-4f) << c.angle << " corner " << i;
        }
    }
}

TEST_F(DeviceTest, UvRectangleIncludingMirror) {
    g.AllocQuads(1);
    ASSERT_TRUE(LoadSolid(0));
    // The arguments are left, top, width and height in texture units. A negative width mirrors:
    // the left corners get u = 0.5 and the right ones 0.5 - 0.5 = 0, while v runs from 0.25 to 0.5
    // as usual.
    g.SetQuadUV(0.5f, 0.25f, -0.5f, 0.25f, 0);
    const f32 expected[4][2] = {{0.5f, 0.25f}, {0.0f, 0.25f}, {0.5f, 0.5f}, {0.0f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g.quads.At(0)->vertices[i].u, expected[i][0]);
        EXPECT_FLOAT_EQ(g.quads.At(0)->vertices[i].v, expected[i][1]);
    }
}

TEST_F(DeviceTest, EmptyQuadIgnoresSettersAndLoadStartsFresh) {
    g.AllocQuads(1);
    // The three setters run on a slot without a texture. The zero colour below shows that nothing
    // was stored, and the loop after the load shows that no earlier placement comes through.
    g.SetQuadColor(1, 2, 3, 4, 0);
    g.PlaceQuad(50, 50, 10, 10, 0, 0);
    g.SetQuadUV(0.5f, 0.5f, 0.5f, 0.5f, 0);
    EXPECT_EQ(g.quads.At(0)->vertices[0].diffuse, 0u);
    ASSERT_TRUE(LoadSolid(0));
    for (const QuadVertex& v : g.quads.At(0)->vertices) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
    // Corner 3 is the bottom right, so u = 1 means a fresh quad spans the full width of its
    // texture.
    EXPECT_EQ(g.quads.At(0)->vertices[3].u, 1.0f);
    EXPECT_FALSE(LoadSolid(0)) << "an occupied quad is not loaded over";
    g.ReleaseQuad(0);
    EXPECT_TRUE(LoadSolid(0)) << "a released quad loads again";
}

// Each side is rounded by itself: 48 becomes 64 and 20 becomes 32, while 64 and 1 are powers of
// two already and stay.
TEST_F(DeviceTest, TextureSizesRoundUpToPowersOfTwo) {
    g.AllocQuads(2);
    ASSERT_TRUE(LoadSolid(0, 48, 20));
    ASSERT_TRUE(LoadSolid(1, 64, 1));
    u32 w = 0, h = 0;
    g.GetQuadTextureSize(&w, &h, 0);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    g.GetQuadTextureSize(&w, &h, 1);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 1u);
    const u8 garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Released first, since an occupied quad refuses any load; this way the failure below comes
    // from the bytes and not from the slot.
    g.ReleaseQuad(0);
    EXPECT_FALSE(g.LoadQuadTextureFromMemory(garbage, sizeof garbage, 0));
    EXPECT_EQ(g.quads.At(0)->texture, nullptr);
}

// Pictures loaded again (a map or a battle entered once more) show what
// they showed the first time, each its own, and a damaged one fails again.
TEST_F(DeviceTest, PicturesLoadedAgainShowTheSameAndDamagedOnesFailAgain) {
    g.AllocQuads(4);
    // Quads 0 and 2 are loaded from the same picture, as are 1 and 3, so anything the device
    // shares between equal files is exercised along with the distinct ones.
    const u32 colours[4] = {0xFF0000FF, 0x00FF00FF, 0xFF0000FF, 0x00FF00FF};
    for (u16 q = 0; q < 4; ++q) {
        ASSERT_TRUE(LoadSolid(q, 48, 20, colours[q])) << q;
        u32 w = 0, h = 0;
        g.GetQuadTextureSize(&w, &h, q);
        EXPECT_EQ(w, 64u);
        EXPECT_EQ(h, 32u);
        // The centres lie 100 pixels apart and the quads are 20 wide, so they do not overlap and
        // each sample below hits one quad.
        g.PlaceQuad(100.0f + 100.0f * q, 100, 20, 10, 0, q);
        // Vertex colour multiplies the texture, so opaque white leaves the picture's own colour to
        // be compared.
        g.SetQuadColor(255, 255, 255, 255, q);
        g.UploadQuad(q);
    }
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    for (u16 q = 0; q < 4; ++q)
        g.DrawQuad(q);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    for (u32 q = 0; q < 4; ++q)
        EXPECT_EQ(PixelAt(f, 100 + 100 * q, 100), colours[q] >> 8) << q;
    // The first four bytes are those of a PNG signature and the rest are not, so the data looks
    // like a picture at first glance but does not decode.
    const u8 garbage[] = {0x89, 'P', 'N', 'G', 5, 6, 7, 8};
    for (int twice = 0; twice < 2; ++twice) {
        g.ReleaseQuad(0);
        EXPECT_FALSE(g.LoadQuadTextureFromMemory(garbage, sizeof garbage, 0));
        EXPECT_EQ(g.quads.At(0)->texture, nullptr);
    }
    // Quad 2 showed the same picture as the released quad 0: it still does.
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.DrawQuad(2);
    g.EndScene();
    f = graphics_test::ReadFrame();
    EXPECT_EQ(PixelAt(f, 300, 100), colours[2] >> 8);
}

namespace {

// Puts the device on a window of its own as one that draws nothing, until
// this goes: whatever fails, the next test finds a drawing device made again.
struct LogicOnlyWindow {
    // The device goes before the window it draws to, and mainWindow is cleared so that the
    // destroyed handle is not used again. The logic-only switch is set before the new window and,
    // later, the new device are made.
    LogicOnlyWindow() {
        graphicsDevice.Destroy();
        platform::DestroyWindow(mainWindow);
        mainWindow = nullptr;
        platform::SetLogicOnly(true);
        window = test_support::CreateTestWindow();
    }
    // Runs as well when an ASSERT leaves the test early. The device goes first because it was
    // created on this window, and the switch is turned off so that a device made later draws
    // again.
    ~LogicOnlyWindow() {
        graphicsDevice.Destroy();
        platform::SetLogicOnly(false);
        if (window) platform::DestroyWindow(window);
    }
    // Not copyable, because a second object would destroy the same window again.
    LogicOnlyWindow(const LogicOnlyWindow&) = delete;
    LogicOnlyWindow& operator=(const LogicOnlyWindow&) = delete;
    platform::HWND window = nullptr;
};

} // namespace

// A device that draws nothing (a replay's) has each picture's size from a
// decode made once a process, as test programs start game after game: every
// new device of them fails a damaged picture again, and sizes a whole one
// as the drawing device does.
TEST(LogicOnlyDevice, EveryNewOneFailsADamagedPictureAgainAndSizesAWholeOneAsDrawn) {
    if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
    GraphicsDevice& g = graphicsDevice;
    graphics_test::ResetDevice();
    const std::vector<u8> whole = graphics_test::CheckerPng(48, 20, 3, 0xFF0000FF, 0x00FF00FF);
    std::vector<u8> damaged = whole;
    damaged[damaged.size() / 2] ^= 0x5A; // in the compressed rows; the header reads well
    auto load = [&g](const std::vector<u8>& png, u16 quad) {
        return g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), quad);
    };
    g.AllocQuads(2);
    ASSERT_TRUE(load(whole, 0));
    // The drawing device's answer is the reference for the comparison below, so it has to be read
    // before that device is destroyed.
    u32 drawnW = 0, drawnH = 0;
    g.GetQuadTextureSize(&drawnW, &drawnH, 0);
    EXPECT_FALSE(load(damaged, 1));

    // Constructing this destroys the device used so far. The reference g stays valid because it
    // names the global object, which is created again in the loop.
    LogicOnlyWindow logicOnly;
    ASSERT_NE(logicOnly.window, nullptr);
    // Two devices with two rounds each ask for both pictures four times. A failure that is
    // remembered rather than decoded anew must still come back as a failure, on the same device
    // and on the next one.
    for (int device = 0; device < 2; ++device) {
        ASSERT_TRUE(g.Create(logicOnly.window)) << device;
        ASSERT_TRUE(platform::IsLogicOnly());
        g.AllocQuads(2);
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_FALSE(load(damaged, 1)) << device << " " << twice;
            EXPECT_EQ(g.quads.At(1)->texture, nullptr);
            ASSERT_TRUE(load(whole, 0)) << device << " " << twice;
            u32 w = 0, h = 0;
            g.GetQuadTextureSize(&w, &h, 0);
            EXPECT_EQ(w, drawnW);
            EXPECT_EQ(h, drawnH);
            // Both slots are emptied so that the next round's loads are not refused for an
            // occupied quad.
            g.ReleaseQuad(0);
            g.ReleaseQuad(1);
        }
        g.Destroy();
    }
}

// Two files of one length made to share a weak hash of their bytes are two
// pictures to a device that draws and to one that draws nothing: each gets a
// texture of its own size, a damaged one fails while its whole twin is held,
// and the whole one loads after its damaged twin failed.
TEST(PictureTwins, EveryDeviceGivesEachFileATextureOfItsOwn) {
    if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
    GraphicsDevice& g = graphicsDevice;
    graphics_test::ResetDevice();
    const graphics_test::TwinFiles sizes = graphics_test::TwinsOfOtherSizes();
    const graphics_test::TwinFiles damaged = graphics_test::DamagedAndWholeTwins();
    auto load = [&g](const std::vector<u8>& tga, u16 quad) {
        return g.LoadQuadTextureFromMemory(tga.data(), static_cast<u32>(tga.size()), quad);
    };
    // An ASSERT inside a lambda returns from the lambda and not from the test, so a failure on the
    // drawing device does not keep the second device from being tried.
    auto expectEachItsOwn = [&](const char* device) {
        g.AllocQuads(2);
        ASSERT_TRUE(load(sizes.first, 0)) << device;
        ASSERT_TRUE(load(sizes.second, 1)) << device;
        EXPECT_NE(g.quads.At(0)->texture, g.quads.At(1)->texture) << device;
        // Both pictures have 16 pixels, 8 x 2 and 4 x 4, which lets the files have one length. A
        // device that took one for the other would report the wrong shape here.
        struct Size {
            u16 quad;
            u32 width, height;
        } expected[] = {{0, 8, 2}, {1, 4, 4}};
        for (const Size& e : expected) {
            u32 w = 0, h = 0;
            g.GetQuadTextureSize(&w, &h, e.quad);
            EXPECT_EQ(w, e.width) << device << " " << e.quad;
            EXPECT_EQ(h, e.height) << device << " " << e.quad;
        }
        g.ReleaseQuad(0);
        g.ReleaseQuad(1);
        // The damaged file is tried alone, then again while its whole twin is held. A failed load
        // leaves quad 1 empty, so the second attempt is not refused for being occupied.
        EXPECT_FALSE(load(damaged.first, 1)) << device;
        ASSERT_TRUE(load(damaged.second, 0)) << device;
        EXPECT_FALSE(load(damaged.first, 1)) << device << ", its whole twin held";
        g.ReleaseQuad(0);
        g.ReleaseQuad(1);
    };
    expectEachItsOwn("drawing");

    LogicOnlyWindow logicOnly;
    ASSERT_NE(logicOnly.window, nullptr);
    ASSERT_TRUE(g.Create(logicOnly.window));
    ASSERT_TRUE(platform::IsLogicOnly());
    expectEachItsOwn("drawing nothing");
}

// The setters change the quad's vertices in the table, and drawing takes what was last uploaded.
// The first upload is green at (100, 100); the later move to (300, 300) and the change to red are
// not uploaded, so neither may appear, even when the quad is drawn twice.
TEST_F(DeviceTest, ChangesShowOnlyAfterUpload) {
    g.AllocQuads(1);
    ASSERT_TRUE(LoadSolid(0));
    g.PlaceQuad(100, 100, 10, 10, 0, 0);
    g.SetQuadColor(255, 0, 255, 0, 0);
    g.UploadQuad(0);
    g.PlaceQuad(300, 300, 10, 10, 0, 0);
    g.SetQuadColor(255, 255, 0, 0, 0);
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.DrawQuad(0);
    g.DrawQuad(0);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    EXPECT_EQ(PixelAt(f, 100, 100), 0x00FF00u);
    EXPECT_EQ(PixelAt(f, 300, 300), 0u);
}

// The two alphas sit on either side of the limit. Had 15 been blended instead of dropped, the
// first pixel would be about 0x0F0F0F rather than exactly 0.
TEST_F(DeviceTest, AlphaTestDropsBelowSixteen) {
    g.AllocQuads(2);
    ASSERT_TRUE(LoadSolid(0));
    ASSERT_TRUE(LoadSolid(1));
    g.PlaceQuad(100, 100, 20, 20, 0, 0);
    g.SetQuadColor(15, 255, 255, 255, 0);
    g.UploadQuad(0);
    g.PlaceQuad(200, 100, 20, 20, 0, 1);
    g.SetQuadColor(16, 255, 255, 255, 1);
    g.UploadQuad(1);
    g.SetClearColor(0, 0, 0);
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.DrawQuad(0);
    g.DrawQuad(1);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    EXPECT_EQ(PixelAt(f, 100, 100), 0u);
    u32 blended = PixelAt(f, 200, 100);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 16, 1) << "16/255 of white over black";
}

TEST_F(DeviceTest, RenderTargetStartsWhiteReadsOpaqueAndResetsViewport) {
    g.AllocTargetQuads(2);
    g.AllocQuads(1);
    ASSERT_TRUE(g.CreateTargetQuad(64, 32, 0));
    EXPECT_FALSE(g.CreateTargetQuad(8, 8, 0)) << "occupied";
    ASSERT_TRUE(LoadSolid(0));
    // Draw a half-transparent quad into the target: blending would leave
    // alpha below 1 in an RGBA store.
    g.SetRenderTarget(0);
    // The order is alpha, red, green, blue, so this is blue with alpha 0. The right half must
    // still show as full blue later, which it would not if the target's stored alpha were used.
    g.ClearToColor(0, 0, 0, 255);
    g.SetDrawMode(DRAW_MODE_2D);
    g.PlaceQuad(16, 16, 32, 32, 0, 0); // left half in target pixels
    g.SetQuadColor(128, 255, 0, 0, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    // The canvas has to be the target again before the texture is drawn from, since OpenGL leaves
    // reading a texture while rendering into it undefined. The viewport must return to the canvas
    // too, or the full-size quad below would be squeezed into 64 x 32 pixels.
    g.RestoreRenderTarget();
    g.Clear();
    g.PlaceTargetQuad(320, 240, 640, 480, 0, 0);
    g.UploadTargetQuad(0);
    g.DrawTargetQuad(0);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    // The 64-pixel target is stretched over 640, so screen x = 100 reads target column 10, inside
    // the red quad, and x = 500 reads column 50, where only the clear colour is. Red at 128/255
    // over blue gives red 128 and blue 255 - 128 = 127.
    u32 left = PixelAt(f, 100, 240), right = PixelAt(f, 500, 240);
    EXPECT_NEAR(static_cast<int>(left >> 16), 128, 2) << "red blended over blue, drawn opaque";
    EXPECT_NEAR(static_cast<int>(left & 0xFF), 127, 2);
    EXPECT_EQ(right, 0x0000FFu);
    // A new target starts opaque white.
    ASSERT_TRUE(g.CreateTargetQuad(1, 1, 1));
    // The tint is green, so the result is pure green only if the new target holds white; a target
    // starting black would stay black.
    g.PlaceTargetQuad(320, 240, 20, 20, 0, 1);
    g.SetTargetQuadColor(255, 0, 255, 0, 1);
    g.UploadTargetQuad(1);
    g.DrawTargetQuad(1);
    f = graphics_test::ReadFrame();
    EXPECT_EQ(PixelAt(f, 320, 240), 0x00FF00u);
}

// Vectors are rows, so the product reads left to right: scale, then turn about Z, X and Y, then
// move. Changing the order of the turns gives a different matrix as soon as two angles are set,
// which the later cases do.
TEST_F(DeviceTest, WorldMatrixEqualsTheProductOfTheParts) {
    struct Case {
        f32 sx, sy, sz, rx, ry, rz, tx, ty, tz;
    } cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0, 0},
        {2, 3, 4, 0, 0.5f, 0.3f, 1, 2, 3},
        {1, 1280, 1, 0.2f, -1.1f, 2.9f, -5, 0, 7},
        {0.5f, 0.5f, 2, PI / 2, PI, -PI / 2, 100, -100, 0},
        {128, 128, 128, 1.0f, 2.0f, 3.0f, 0, 0, -640},
    };
    g.AllocWorldQuads(1);
    g.AllocMeshSlots(1);
    for (const Case& c : cases) {
        g.SetScaling(c.sx, c.sy, c.sz);
        g.SetRotation(c.rx, c.ry, c.rz);
        g.SetTranslation(c.tx, c.ty, c.tz);
        g.UpdateWorldQuadMatrix(0);
        using namespace platform;
        Matrix full =
            MatrixMultiply(MatrixMultiply(MatrixMultiply(MatrixMultiply(MatrixScaling(c.sx, c.sy, c.sz),
                                                                        MatrixRotationZ(c.rz)),
                                                         MatrixRotationX(c.rx)),
                                          MatrixRotationY(c.ry)),
                           MatrixTranslation(c.tx, c.ty, c.tz));
        // The tolerance grows with the entry: an entry near 1280 may differ by about 0.13, while
        // one near 0 must agree to 0.0001.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(g.worldQuads.At(0)->world.m[i][j], full.m[i][j],
                            1e-4f * (1 + std::fabs(full.m[i][j])))
                    << i << "," << j;
    }
}

TEST_F(DeviceTest, WorldQuadRectAndBorrowedTexture) {
    g.AllocQuads(2);
    g.AllocWorldQuads(1);
    ASSERT_TRUE(LoadSolid(0));
    g.CreateWorldQuad(0);
    // Centre (10, 20) and size 4 x 6 give x from 8 to 12. World y points up, unlike screen y, so
    // the top corners come first with the larger value, 20 + 3 = 23.
    g.SetWorldQuadRect(10, 20, 4, 6, 0);
    const f32 corners[4][2] = {{8, 23}, {12, 23}, {8, 17}, {12, 17}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.worldQuads.At(0)->vertices[i].x, corners[i][0]);
        EXPECT_EQ(g.worldQuads.At(0)->vertices[i].y, corners[i][1]);
        EXPECT_EQ(g.worldQuads.At(0)->vertices[i].z, 0.0f);
    }
    // The world quad borrows the screen quad's texture and does not own it. Releasing the world
    // quad must therefore leave the texture alone, while releasing the screen quad must clear the
    // borrowed pointer, or it would point at a freed texture.
    g.SetWorldQuadTexture(0, 0);
    EXPECT_EQ(g.worldQuads.At(0)->texture, g.quads.At(0)->texture);
    g.ReleaseWorldQuad(0);
    EXPECT_NE(g.quads.At(0)->texture, nullptr) << "the screen quad keeps its texture";
    g.CreateWorldQuad(0);
    g.SetWorldQuadTexture(1, 0);
    EXPECT_EQ(g.worldQuads.At(0)->texture, nullptr) << "an empty screen quad gives no texture";
    g.SetWorldQuadTexture(0, 0);
    g.ReleaseQuad(0);
    EXPECT_EQ(g.worldQuads.At(0)->texture, nullptr) << "a released texture is not drawn from";
}

TEST_F(DeviceTest, ProjectToScreenUsesAbsoluteDepth) {
    g.SetCamera(0, 0, -10, 0, 0, 0);
    g.SetCameraUp(0, 1, 0);
    g.ApplyCamera();
    g.SetProjection(PI / 2, 1000);
    // The horizontal scale of the projection. With a field of view of 90 degrees the vertical
    // scale is 1, and x is divided by the aspect 1.333. At depth 10, x = 1 lands 320 / 1.333 / 10,
    // about 24 pixels, right of the centre at 320.
    f32 p11 = 1.0f / 1.333f;
    struct Case {
        f32 x, y, z, sx, sy;
    } cases[] = {
        {0, 0, 0, 320, 240},      {1, 0, 0, p11 * 320 / 10 + 320, 240},
        {0, 1, 0, 320, 240 - 24}, {1, 0, -20, p11 * 320 / 10 + 320, 240}, // behind the eye: mirrored depth
        {5, 5, -10, 0, 0},                                                // depth exactly 0
    };
    for (const Case& c : cases) {
        // ProjectToScreen overwrites its arguments, so it works on copies and the case stays
        // intact for the messages.
        f32 x = c.x, y = c.y;
        g.ProjectToScreen(&x, &y, c.z);
        EXPECT_NEAR(x, c.sx, 1e-3f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(y, c.sy, 1e-3f) << c.x << "," << c.y << "," << c.z;
    }
}

// Yaw follows the horizontal direction from eye to target and ignores height: from (1, 0, 1) to
// (2, 5, 2) it is 45 degrees. Looking straight up has no horizontal direction and gives 0.
TEST_F(DeviceTest, CameraYaw) {
    g.SetCamera(0, 0, 0, 0, 10, 0);
    EXPECT_EQ(g.cameraYaw, 0.0f);
    g.SetCamera(1, 0, 1, 2, 5, 2);
    EXPECT_NEAR(g.cameraYaw, PI / 4, 1e-6f);
    g.SetCamera(0, 0, 0, 0, 0, -1);
    // Looking along -Z is half a turn, which may come out as plus or minus pi, so the sign is
    // dropped. Its cosine, -1, then shows in the billboard rotation.
    EXPECT_NEAR(std::fabs(g.cameraYaw), PI, 1e-6f);
    g.SetBillboardRotation();
    EXPECT_NEAR(g.rotationY.m[0][0], -1.0f, 1e-6f);
}

// Uses local devices that were never created, so it needs no window and no OpenGL. A back buffer
// size is kept when both sides exceed 640 x 480; in the cases where just one does, both sides fall
// back, so 800 x 480 becomes 640 x 480.
TEST(DeviceWithoutCreateTest, SizeRuleAndNoPresent) {
    GraphicsDevice local;
    struct Case {
        u16 w, h, expectW, expectH;
    } cases[] = {{640, 480, 640, 480}, {800, 480, 640, 480}, {640, 600, 640, 480}, {800, 600, 800, 600}};
    for (const Case& c : cases) {
        GraphicsDevice d;
        d.SetBackBufferSize(c.w, c.h);
        EXPECT_EQ(d.presentParameters.backBufferWidth, c.expectW);
        EXPECT_EQ(d.presentParameters.backBufferHeight, c.expectH);
    }
    EXPECT_EQ(local.PresentFrame(), 0);
    EXPECT_EQ(local.clearColor, 0xFF0000FFu);
    local.SetClearColor(1, 2, 3);
    // The colour is packed as alpha, red, green, blue with alpha fixed at 0xFF.
    EXPECT_EQ(local.clearColor, 0xFF010203u);
    EXPECT_EQ(local.fontSettings.width, 16);
    EXPECT_EQ(local.fontSettings.weight, 100);
    EXPECT_STREQ(local.fontSettings.faceName, platform::Sjis("ＭＳ ゴシック"));
}

TEST_F(DeviceTest, DrawModesSwitchFogOnlyBetweenTwoAndThreeD) {
    g.SetDrawMode(DRAW_MODE_2D);
    // Fog is a wish kept in the flags: it is stored in 2D as well and survives each change of mode
    // until it is turned off.
    g.EnableFog(true);
    EXPECT_EQ(g.renderFlags, RENDER_FOG);
    g.SetDrawMode(DRAW_MODE_3D);
    EXPECT_EQ(g.renderFlags, RENDER_FOG | RENDER_3D);
    // Neither 0 nor 4 is a draw mode, and asking for one leaves the current mode in place.
    for (u8 bad : {0, 4}) {
        g.SetDrawMode(bad);
        EXPECT_EQ(g.renderFlags, RENDER_FOG | RENDER_3D);
    }
    g.SetDrawMode(DRAW_MODE_2D);
    g.SetDrawMode(DRAW_MODE_2D);
    EXPECT_EQ(g.renderFlags, RENDER_FOG);
    // The lit mode sets the same 3D flag as the plain one, so the flags alone do not tell the two
    // apart.
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    EXPECT_EQ(g.renderFlags, RENDER_FOG | RENDER_3D);
    g.EnableFog(false);
    EXPECT_EQ(g.renderFlags, RENDER_3D);
}

// Fog reaches world drawing (by view depth) but never screen quads.
TEST_F(DeviceTest, FogColoursWorldQuadsByDepthOnly) {
    g.AllocQuads(1);
    g.AllocWorldQuads(1);
    ASSERT_TRUE(LoadSolid(0));
    g.CreateWorldQuad(0);
    g.SetWorldQuadRect(0, 0, 100, 100, 0);
    g.UploadWorldQuad(0);
    g.SetCamera(0, 0, -50, 0, 0, 0);
    g.ApplyCamera();
    g.SetFogColor(0, 0, 255);
    g.SetFogRange(0, 100); // the quad sits at depth 50: half fog
    g.EnableFog(true);
    g.SetCulling(false);
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_3D);
    g.UpdateWorldQuadMatrix(0);
    g.DrawWorldQuad(0);
    // Fog is still enabled here. The screen quad must come out pure white all the same, so the
    // switch to 2D has to suspend it.
    g.SetDrawMode(DRAW_MODE_2D);
    g.PlaceQuad(20, 20, 10, 10, 0, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    // Half fog mixes white with blue evenly: red falls to about 128, while blue is 255 in both and
    // stays.
    u32 centre = PixelAt(f, 320, 240);
    EXPECT_NEAR(static_cast<int>(centre >> 16), 128, 3);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 255, 1);
    EXPECT_EQ(PixelAt(f, 20, 20), 0xFFFFFFu);
}

TEST_F(DeviceTest, CullingDropsCounterClockwiseFaces) {
    g.AllocWorldQuads(1);
    g.CreateWorldQuad(0);
    g.SetWorldQuadRect(0, 0, -100, 100, 0); // mirrored: counter-clockwise on screen
    g.UploadWorldQuad(0);
    g.SetCamera(0, 0, -50, 0, 0, 0);
    g.ApplyCamera();
    for (bool cull : {true, false}) {
        // Without this clear, the second pass would be read on top of whatever the first one left.
        g.Clear();
        g.SetCulling(cull);
        g.SetDrawMode(DRAW_MODE_3D);
        g.UpdateWorldQuadMatrix(0);
        g.DrawWorldQuad(0);
        g.EndScene();
        auto f = graphics_test::ReadFrame();
        EXPECT_EQ(PixelAt(f, 320, 240), cull ? 0u : 0xFFFFFFu) << cull;
    }
}

// The nearer quad is drawn first. Without a depth test, the green one drawn after it would cover
// the centre.
TEST_F(DeviceTest, DepthKeepsTheNearerQuad) {
    g.AllocWorldQuads(2);
    for (u16 i = 0; i < 2; ++i) {
        g.CreateWorldQuad(i);
        g.SetWorldQuadRect(0, 0, 100, 100, i);
        g.SetWorldQuadColor(255, i ? 0 : 255, i ? 255 : 0, 0, i);
        g.UploadWorldQuad(i);
    }
    g.SetCamera(0, 0, -50, 0, 0, 0);
    g.ApplyCamera();
    g.SetDrawMode(DRAW_MODE_3D);
    // Translation is a setting of the device, copied into a quad's matrix when that matrix is
    // updated. Each quad therefore keeps the position that was set just before its own update.
    g.SetTranslation(0, 0, 0);
    g.UpdateWorldQuadMatrix(0); // red, nearer
    g.SetTranslation(0, 0, 10);
    g.UpdateWorldQuadMatrix(1); // green, behind, drawn later
    g.DrawWorldQuad(0);
    g.DrawWorldQuad(1);
    g.EndScene();
    EXPECT_EQ(PixelAt(graphics_test::ReadFrame(), 320, 240), 0xFF0000u);
}

TEST_F(DeviceTest, FontSlotColoursAndFailures) {
    g.AllocFontSlots(3);
    g.SetFontColor(1, 2, 3, 4, 0);
    EXPECT_EQ(g.fonts.At(0)->color, 0x01020304u) << "an empty slot in the table keeps a colour";
    // Index 3 is one past the table's three slots and must be ignored.
    g.SetFontColor(9, 9, 9, 9, 3);
    g.CreateFontSlotWithColor(255, 10, 20, 30, 1);
    ASSERT_NE(g.fonts.At(1)->font, nullptr);
    EXPECT_EQ(g.fonts.At(1)->color, 0xFF0A141Eu);
    // A cell far too large for any face fails to create.
    g.SetFontSize(8, 4000, 25);
    // Slot 1 already held a font. The failed creation leaves it without one, so the old font is
    // not kept, although its colour is.
    g.CreateFontSlotWithColor(255, 1, 1, 1, 1);
    EXPECT_EQ(g.fonts.At(1)->font, nullptr);
    EXPECT_EQ(g.fonts.At(1)->color, 0xFF0A141Eu) << "a failed creation keeps the old colour";
    g.SetFontColor(1, 2, 3, 4, 2);
    // The font size is a setting of the device and still holds the oversized cell, so this
    // creation fails as well.
    g.CreateFontSlot(2);
    EXPECT_EQ(g.fonts.At(2)->font, nullptr);
    EXPECT_EQ(g.fonts.At(2)->color, 0xFFFFFFFFu) << "white even on failure";
}

TEST_F(DeviceTest, FaceNameIsCutToItsField) {
    std::string longName(40, 'a');
    g.SetFontFace(2, longName.c_str());
    // 31 characters leave room for the terminating zero.
    EXPECT_EQ(std::strlen(g.fontSettings.faceName), 31u);
    EXPECT_EQ(g.fontSettings.pitchAndFamily, 2);
    // 15 double-byte characters fill 30 bytes; the 16th would split.
    std::string kana;
    for (int i = 0; i < 16; ++i)
        kana += platform::Sjis("あ");
    g.SetFontFace(1, kana.c_str());
    EXPECT_EQ(std::strlen(g.fontSettings.faceName), 30u);
}

} // namespace

namespace {

// The field's encounter renders the 3D view into a 1024 x 512 target: the
// viewport follows the target, so the view's centre lands at its centre.
TEST_F(DeviceTest, ThreeDInARenderTargetFillsTheTarget) {
    g.AllocTargetQuads(1);
    g.AllocWorldQuads(1);
    ASSERT_TRUE(g.CreateTargetQuad(1024, 512, 0));
    g.CreateWorldQuad(0);
    g.SetWorldQuadRect(0, 0, 10, 10, 0);
    g.SetWorldQuadColor(255, 255, 0, 0, 0);
    g.UploadWorldQuad(0);
    g.SetCamera(0, 0, -100, 0, 0, 0);
    g.ApplyCamera();
    g.SetRenderTarget(0);
    g.ClearToColor(255, 0, 0, 0);
    g.SetDrawMode(DRAW_MODE_3D);
    g.UpdateWorldQuadMatrix(0);
    g.DrawWorldQuad(0);
    g.RestoreRenderTarget();
    g.Clear();
    g.SetDrawMode(DRAW_MODE_2D);
    // Show the target's centre 1:1 on the canvas.
    g.PlaceTargetQuad(320, 240, 64, 64, 0, 0);
    // Picks the 64 x 64 texels round the target's centre: u starts at 480 / 1024 and spans 64 /
    // 1024, v starts at 224 / 512 and spans 64 / 512. Shown on 64 x 64 canvas pixels, one texel
    // covers one pixel.
    g.SetTargetQuadUV((512 - 32) / 1024.0f, (256 - 32) / 512.0f, 64 / 1024.0f, 64 / 512.0f, 0);
    g.UploadTargetQuad(0);
    g.DrawTargetQuad(0);
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    EXPECT_EQ(PixelAt(f, 320, 240), 0xFF0000u);
    // The quad is 10 units at depth 100: 2:1 stretched, wider than tall.
    u32 w = 0, h = 0;
    // Counts the red pixels along one row and one column through the centre. The ranges cover the
    // 64 pixels on which the target is shown, from 320 - 32 to 320 + 31 across and likewise down.
    for (u32 x = 288; x < 352; ++x)
        w += PixelAt(f, x, 240) == 0xFF0000u;
    for (u32 y = 208; y < 272; ++y)
        h += PixelAt(f, 320, y) == 0xFF0000u;
    EXPECT_GT(w, h);
    EXPECT_NEAR(static_cast<f32>(w) / static_cast<f32>(h), 2.0f * 1.333f * 512 / 1024, 0.35f);
}

TEST_F(DeviceTest, CreateSetsTheWindowUpForEachMode) {
    i32 desktopW = 0, desktopH = 0;
    platform::GetDesktopSize(&desktopW, &desktopH);
    // Create reads this setting and writes the window's style, place and size to match, so it has
    // to be set before the call.
    gameLoop.fullScreen = 1;
    ASSERT_TRUE(g.Create(mainWindow));
    EXPECT_EQ(windowSettings.style, platform::WS_POPUP);
    EXPECT_EQ(windowSettings.x, 0);
    EXPECT_EQ(windowSettings.width, desktopW);
    EXPECT_EQ(windowSettings.height, desktopH);
    EXPECT_EQ(g.presentParameters.windowed, 0);
    EXPECT_EQ(g.savedWindowWidth, 640);
    EXPECT_EQ(g.PresentFrame(), DEVICE_KIND_HARDWARE);
    // Going back to windowed mode must restore 640 x 480 and not keep the desktop size that full
    // screen had put into the window settings.
    gameLoop.fullScreen = 0;
    ASSERT_TRUE(g.Create(mainWindow));
    EXPECT_EQ(windowSettings.style, platform::WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(windowSettings.width, 640);
    EXPECT_EQ(windowSettings.height, 480);
    EXPECT_EQ(g.presentParameters.windowed, 1);
    graphics_test::ResetDevice();
    g.AllocQuads(1);
    auto png = graphics_test::SolidPng(2, 2, 0xFFFFFFFF);
    EXPECT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0))
        << "device usable again";
}

} // namespace

namespace {

TEST_F(DeviceTest, PresentClearsTheCanvasAndCanKeepWhatItShowed) {
    g.AllocQuads(1);
    auto png = graphics_test::SolidPng(2, 2, 0xFFFFFFFF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    // Has to be on before the present, because the canvas is cleared by then and the picture shown
    // could not be read from it.
    platform::KeepPresentedFrame(true);
    g.SetClearColor(0, 0, 80);
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.PlaceQuad(320, 240, 20, 20, 0, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.EndScene();
    EXPECT_EQ(g.PresentFrame(), DEVICE_KIND_HARDWARE);
    // The quad had covered this pixel in white. The clear colour, 80 or 0x50 of blue, shows that
    // presenting also wiped the canvas.
    EXPECT_EQ(PixelAt(graphics_test::ReadFrame(), 320, 240), 0x000050u) << "cleared for the next frame";
    std::vector<u8> shown;
    ASSERT_TRUE(platform::ReadPresentedFrame(&shown));
    EXPECT_EQ(PixelAt(shown, 320, 240), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(shown, 0, 0), 0x000050u);
    // The switch belongs to the platform and not to the device, so it is turned off here for the
    // tests that follow.
    platform::KeepPresentedFrame(false);
}

} // namespace

namespace {

// Without a choice of the user's, the software renderer gets the few
// rasteriser threads the game's small picture wants (not one a processor),
// and a hardware renderer no variable at all. The device sets the variable
// once a process, so the test runs in one of its own, where nobody set it.
TEST(RasteriserThreads, TheSoftwareRendererGetsAFewUnlessTheUserChose) {
    // The test named here has the DISABLED_ prefix, so gtest leaves it out of an ordinary run. The
    // child starts without the variable, even if the user has set it for this process.
    test_support::RunInOwnProcess(
        "DISABLED_RasteriserThreadsAlone.TheSoftwareRendererGetsAFewUnlessTheUserChose",
        {.unset = {"LP_NUM_THREADS"}});
}

TEST(DISABLED_RasteriserThreadsAlone, TheSoftwareRendererGetsAFewUnlessTheUserChose) {
    // Confirms the starting state, since a value already present would be taken for the user's
    // choice and prove nothing about the device.
    ASSERT_EQ(std::getenv("LP_NUM_THREADS"), nullptr);
    ASSERT_TRUE(graphics_test::EnsureDevice()) << "no OpenGL";
    const std::string renderer = platform::GpuRendererName();
    // Read after the device is up, since creating it is what may set the variable.
    const char* threads = std::getenv("LP_NUM_THREADS");
    // llvmpipe and softpipe are Mesa's software rasterisers; any other name is treated as
    // hardware.
    if (renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos) {
        ASSERT_NE(threads, nullptr) << renderer;
        EXPECT_STREQ(threads, "2") << renderer;
    } else {
        EXPECT_EQ(threads, nullptr) << renderer;
    }
}

} // namespace
