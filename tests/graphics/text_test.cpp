/*
 * Measures strings and draws them through the shared graphicsDevice, then judges the result by the
 * bounding box of the lit pixels in the frame read back. The fixture makes an 8 by 16 font in slot
 * 0 before each test and resets the device afterwards. Strings with Japanese characters go through
 * platform::Sjis first, since the text calls take Shift-JIS bytes. DrawString queues its text
 * between BeginText and EndText, so the frame is read after both EndText and EndScene. The last
 * test stands outside the fixture because it tears down the device and window itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/shell_globals.h"
#include "graphics_fixture.h"
#include "platform/encoding.h"
#include "platform/font.h"
#include "platform/window.h"

namespace {

// The start values are sentinels: the first lit pixel replaces all four, and a region with nothing
// lit keeps right and bottom at -1, which the tests use as the sign of an empty result.
struct Box {
    i32 left = 10000, top = 10000, right = -1, bottom = -1; // inclusive pixels
};

// The bounds of the lit pixels inside a region of the frame.
Box LitBounds(const std::vector<u8>& frame, i32 x0, i32 y0, i32 x1, i32 y1) {
    // The region's x1 and y1 are exclusive, unlike the edges of the box returned.
    Box b;
    for (i32 y = y0; y < y1; ++y)
        for (i32 x = x0; x < x1; ++x)
            if (graphics_test::PixelAt(frame, static_cast<u32>(x), static_cast<u32>(y)) != 0) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
        g.AllocFontSlots(2);
        g.SetFontSize(8, 16, 25);
        g.CreateFontSlot(0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use this
        // font without checking it again.
        ASSERT_NE(g.fonts.At(0)->font, nullptr);
    }
    void TearDown() override { graphics_test::ResetDevice(); }

    // The rectangle is taken by value because DrawString wants a pointer, and callers pass
    // temporaries.
    std::vector<u8> Draw(const char* text, Rect r, u32 format) {
        g.Clear();
        g.BeginScene();
        g.SetDrawMode(DRAW_MODE_2D);
        g.BeginText();
        g.DrawString(text, &r, format, 0);
        g.EndText();
        g.EndScene();
        return graphics_test::ReadFrame();
    }

    GraphicsDevice& g = graphicsDevice;
};

TEST_F(TextTest, HalfWidthAdvancesOneCellFullWidthTwo) {
    platform::Font* font = g.fonts.At(0)->font;
    // Half-width katakana take one cell and full-width characters two, so "Ａa" is 16 + 8. In
    // Shift-JIS the second byte of 表 and ソ is 0x5C, the backslash, so measuring must step over
    // whole characters rather than bytes.
    struct Case {
        const char* utf8;
        i32 width;
    } cases[] = {{"a", 8}, {"Ａa", 24}, {"あいう", 48}, {"ｱｲ", 16}, {"表ソ①", 48}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::MeasureLine(font, platform::Sjis(c.utf8), -1), c.width) << c.utf8;
    g.SetFontSize(10, 20, 25);
    g.CreateFontSlot(1);
    EXPECT_EQ(platform::MeasureLine(g.fonts.At(1)->font, platform::Sjis("Ａa"), -1), 30);
}

TEST_F(TextTest, DefaultFaceResolvesToAJapaneseGothic) {
    std::string file = platform::ResolveFontFile(platform::Sjis("ＭＳ ゴシック"));
    // The path is resolved through symbolic links so that the name searched is that of the real
    // font file.
    std::string real = std::filesystem::canonical(file).string();
    EXPECT_NE(real.find("ipag"), std::string::npos) << real;
    EXPECT_EQ(platform::ResolveFontFile("No Such Face At All"), file);
    // Kana draw as glyphs, not as empty boxes.
    auto f = Draw(platform::Sjis("あ"), Rect{100, 100, 300, 200}, TEXT_LEFT);
    // The region starts four pixels outside the rectangle, so ink that spills to the left or above
    // is found too.
    Box b = LitBounds(f, 96, 96, 130, 130);
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.right, 116);
    EXPECT_GT(b.right - b.left, 8);
}

TEST_F(TextTest, AlignmentPlacesLinesInTheRectangle) {
    struct Case {
        u32 format;
        i32 left, right; // where the 24-pixel line must lie
    } cases[] = {
        {TEXT_LEFT, 200, 224},
        {TEXT_CENTER, 200 + (100 - 24) / 2, 200 + (100 - 24) / 2 + 24},
        {TEXT_RIGHT, 276, 300},
    };
    // Three cells of 8 make the 24-pixel line. Centred in 200 to 300 it starts at 200 + 38 = 238
    // and ends before 262. The slack of 2 allows for blank columns inside the first cell.
    for (const Case& c : cases) {
        auto f = Draw("HHH", Rect{200, 50, 300, 70}, c.format);
        Box b = LitBounds(f, 150, 40, 350, 80);
        EXPECT_GE(b.left, c.left) << c.format;
        EXPECT_LT(b.right, c.right) << c.format;
        EXPECT_LE(b.left, c.left + 2) << c.format;
        EXPECT_GE(b.top, 50);
        EXPECT_LT(b.bottom, 66);
    }
}

TEST_F(TextTest, NewlineStartsTheNextCellRow) {
    auto f = Draw("H\nH", Rect{100, 100, 200, 140}, TEXT_LEFT);
    // The two regions meet at 116, the rectangle's top plus one 16-pixel cell, so each holds one
    // line.
    Box first = LitBounds(f, 90, 95, 120, 116);
    Box second = LitBounds(f, 90, 116, 120, 140);
    ASSERT_GE(first.right, 0);
    ASSERT_GE(second.right, 0);
    EXPECT_EQ(second.top - first.top, 16);
    EXPECT_EQ(second.left, first.left);
}

TEST_F(TextTest, GlyphsAreRasterisedOnce) {
    const char* text = platform::Sjis("同じ文字列 same text");
    Draw(text, Rect{0, 0, 640, 20}, TEXT_LEFT);
    u32 glyphs = platform::FontGlyphCount(g.fonts.At(0)->font);
    // The string has eleven different visible characters, so a count above 10 shows that each got
    // a glyph of its own. The later draws must add none, even though centring moves them.
    EXPECT_GT(glyphs, 10u);
    for (int frame = 0; frame < 3; ++frame)
        Draw(text, Rect{0, 0, 640, 20}, TEXT_CENTER);
    EXPECT_EQ(platform::FontGlyphCount(g.fonts.At(0)->font), glyphs);
}

TEST_F(TextTest, TextIsDrawnInItsColourOverEarlierDrawing) {
    g.AllocQuads(1);
    auto png = graphics_test::SolidPng(4, 4, 0x0000FFFF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    g.SetFontColor(255, 255, 0, 0, 0);
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.BeginText();
    Rect r{100, 100, 200, 120};
    g.DrawString(platform::Sjis("■"), &r, TEXT_LEFT, 0);
    // Drawn after the string but inside the text bracket: still under it.
    g.PlaceQuad(120, 110, 80, 40, 0, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.EndText();
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    Box b = LitBounds(f, 100, 100, 116, 116);
    u32 centre = graphics_test::PixelAt(f, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(centre, 0xFF0000u);
    EXPECT_EQ(graphics_test::PixelAt(f, 150, 110), 0x0000FFu);
}

} // namespace

namespace {

TEST_F(TextTest, ReleasingAFontDropsItsQueuedText) {
    g.BeginText();
    Rect r{10, 10, 200, 30};
    g.DrawString("queued", &r, TEXT_LEFT, 0);
    // The font goes while its string still waits for EndText, which must then find nothing queued
    // for it.
    g.ReleaseFontSlot(0);
    g.EndText();
    g.EndScene();
    auto f = graphics_test::ReadFrame();
    Box b = LitBounds(f, 0, 0, 220, 40);
    EXPECT_EQ(b.right, -1) << "nothing drawn, nothing read after release";
}

// Text measured while no device is there (its glyphs have no atlas to go
// to) and a font of the same settings made once a device is: that font draws.
TEST(TextWithoutDevice, AFontOfTheSameSettingsDrawsOnceADeviceIsThere) {
    if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
    GraphicsDevice& g = graphicsDevice;
    graphics_test::ResetDevice();
    g.Destroy();
    platform::DestroyWindow(mainWindow);
    // The pointer is cleared with the window so that nothing keeps using the destroyed one.
    mainWindow = nullptr;
    g.AllocFontSlots(1);
    g.SetFontSize(8, 16, 25);
    g.CreateFontSlot(0);
    ASSERT_NE(g.fonts.At(0)->font, nullptr);
    EXPECT_GT(platform::MeasureLine(g.fonts.At(0)->font, "Ab", -1), 0);
    g.ReleaseFontSlots();

    ASSERT_TRUE(graphics_test::EnsureDevice()) << "a new device";
    graphics_test::ResetDevice();
    g.AllocFontSlots(1);
    // The size settings must match the earlier ones exactly, or the test would no longer cover
    // glyphs kept from the time without a device.
    g.SetFontSize(8, 16, 25);
    g.CreateFontSlot(0);
    Rect r{100, 100, 300, 130};
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.BeginText();
    g.DrawString("Ab", &r, TEXT_LEFT, 0);
    g.EndText();
    g.EndScene();
    Box b = LitBounds(graphics_test::ReadFrame(), 90, 90, 320, 140);
    EXPECT_GE(b.right, 100) << "the text is drawn";
    graphics_test::ResetDevice();
}

} // namespace
