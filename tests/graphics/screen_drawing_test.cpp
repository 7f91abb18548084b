// The screen drawing on the real device, headless: the device start-up, the
// skin and cursor loaders, the nine-piece frame checked pixel by pixel, the
// fades, the packed-file loaders, and a golden image of the message window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graphics_device.h"
#include "graphics/packed_file.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/golden.h"
#include "support/temp_dir.h"
#include "support/test_window.h"

namespace {

// Canvas size that EndFrame and Pixel count on. A read-back frame is 640 * 480 * 4 = 1,228,800
// bytes, and CANVAS_WIDTH is the row stride when a pixel is looked up.
constexpr u32 CANVAS_WIDTH = 640;
constexpr u32 CANVAS_HEIGHT = 480;

// One pixel in the byte order of the image and read-back buffers. Equality is exact and includes
// alpha, so a probe off by one in a single channel fails.
struct Rgba {
    u8 r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Lets gtest print a pixel in a failure message. The int casts matter: a u8 sent to a stream comes
// out as a character, not a number.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// An image of w x h whose pixel colour comes from a function of (x, y).
template <typename F> std::vector<u8> MakePng(u32 w, u32 h, F colorAt) {
    // Rows are packed without padding, top row first. Widening to size_t before multiplying keeps
    // the byte count out of 32-bit arithmetic.
    std::vector<u8> rgba(static_cast<size_t>(w) * h * 4);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            Rgba c = colorAt(x, y);
            u8* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    std::vector<u8> png;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // cannot stand in a function that returns the bytes.
    EXPECT_TRUE(platform::EncodePng(w, h, rgba.data(), &png));
    return png;
}

void WritePacked(const std::string& path, const std::vector<u8>& payload) {
    // The path needs a slash. Without one rfind gives npos, the substring is the whole path, and a
    // directory would be asked for under the file's own name.
    platform::MakeDirectory(path.substr(0, path.rfind('/')).c_str());
    // A failure here leaves this helper but not the test that called it, which then runs on
    // without the file.
    ASSERT_TRUE(PackedFileWriter::Write(path.c_str(), payload.data(), static_cast<u32>(payload.size())))
        << path;
}

// The nine regions of a skin: columns 0 | 1-2 | 3 and rows 0 | 1-2 | 3 of
// its 4 x 4 cells, each region one colour.
Rgba SkinRegionColor(u32 column, u32 row) {
    // k runs from 0 to 8 across the three by three regions, and red alone tells them apart because
    // it rises by 20 each time. The centre (1, 1) has k = 4 and gives (120, 120, 60); the bottom
    // right has k = 8 and gives (200, 40, 60).
    u8 k = static_cast<u8>(row * 3 + column);
    return {static_cast<u8>(40 + 20 * k), static_cast<u8>(200 - 20 * k), static_cast<u8>(k % 2 ? 255 : 60),
            255};
}

// Folds four cells into three regions: cell 0 is the near edge, cell 3 the far edge, and cells 1
// and 2 share the middle.
u32 RegionOf(u32 cell) {
    return cell == 0 ? 0 : cell == 3 ? 2 : 1;
}

std::vector<u8> NineRegionSkin(u32 size) {
    // The size must be a multiple of four and not zero, or the cells do not divide the image
    // evenly. With 64 a cell is 16 pixels, so x = 47 falls in cell 2 (middle) and x = 48 in cell 3
    // (far edge).
    u32 cell = size / 4;
    return MakePng(size, size,
                   [cell](u32 x, u32 y) { return SkinRegionColor(RegionOf(x / cell), RegionOf(y / cell)); });
}

// A framed skin that reads as a window: dark blue inside a light border.
std::vector<u8> WindowSkin() {
    return MakePng(64, 64, [](u32 x, u32 y) {
        // Distance to the nearest side, which makes the borders concentric. Both x = 0 and x = 63
        // give 0. x and y never exceed 63 here, so the unsigned subtraction cannot wrap.
        u32 edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
        if (edge < 2) return Rgba{230, 230, 240, 255};
        if (edge < 4) return Rgba{90, 90, 160, 255};
        return Rgba{20, 30, 90, 230};
    });
}

// Four 16 x 16 cursor images side by side: a triangle drawn lower in each.
std::vector<u8> CursorStrip() {
    return MakePng(64, 16, [](u32 x, u32 y) {
        u32 frame = x / 16, lx = x % 16;
        // Each image starts its triangle one row lower, at rows 3, 4, 5 and 6. The cursor test
        // reads these very numbers back to learn which image is on screen.
        i32 top = 3 + static_cast<i32>(frame);
        // Signed, so that pixels above the triangle get a negative row. The triangle loses a pixel
        // on each side per row: row 0 spans lx 2 to 13, row 5 just 7 and 8.
        i32 row = static_cast<i32>(y) - top;
        bool inside =
            row >= 0 && row < 7 && static_cast<i32>(lx) >= 2 + row && static_cast<i32>(lx) <= 13 - row;
        return inside ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
    });
}

// Gives each test a new window, an initialised device and its own temporary directory. The screen,
// device and game loop are globals that outlive a test, so SetUp puts back the values the tests
// depend on. A test writes its packed files, loads them, draws between BeginFrame and EndFrame,
// and probes the returned pixels.
class ScreenDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before the window is created, since SDL picks its video driver when video
        // starts. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::SetExeDirectory(dir.path().c_str());
        gameLoop.fullScreen = 0;
        window = test_support::CreateTestWindow();
        ASSERT_NE(window, nullptr);
        mainWindow = window;
        // The screen reaches the device through this pointer, so it is set before InitDevice.
        screen.SetGraphicsDevice(&graphicsDevice);
        ASSERT_TRUE(screen.InitDevice(window));
        // Quad slots are 0 to 7. The skin takes 0 and the cursor 4 below, which leaves 2 and 3
        // free for the loader test.
        graphicsDevice.AllocQuads(8);
        graphicsDevice.AllocTargetQuads(4);
        graphicsDevice.AllocFontSlots(2);
        screen.SetGrpDir((dir.path() + "grp").c_str());
        screen.SetWindowSkinQuad(0);
        screen.SetCursorQuad(4);
        screen.SetFontSlot(0);
        // Left over from an earlier test, these would mislead: the skin tests compare sizes, and
        // the cursor test expects the animation to start at its first image.
        screen.skinWidth = 0;
        screen.skinHeight = 0;
        screen.cursorFrame = 0;
    }
    void TearDown() override {
        // The device goes while its window still exists. gtest also runs TearDown after a fatal
        // failure in SetUp, so the window may be null by then.
        graphicsDevice.Destroy();
        if (window) platform::DestroyWindow(window);
        mainWindow = nullptr;
    }

    void BeginFrame() {
        // Clearing first means a pixel nothing draws on keeps the clear colour. The checks for
        // "nothing drawn here" rest on that.
        graphicsDevice.Clear();
        graphicsDevice.BeginScene();
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    }
    std::vector<u8> EndFrame() {
        graphicsDevice.EndScene();
        std::vector<u8> rgba;
        EXPECT_TRUE(platform::ReadFrame(&rgba));
        // Pixel indexes without a bounds check, so a short buffer is reported here first.
        EXPECT_EQ(rgba.size(), static_cast<size_t>(CANVAS_WIDTH) * CANVAS_HEIGHT * 4);
        return rgba;
    }
    static Rgba Pixel(const std::vector<u8>& rgba, u32 x, u32 y) {
        const u8* p = &rgba[(static_cast<size_t>(y) * CANVAS_WIDTH + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    test_support::TempDir dir;
    HWND window = nullptr;
};

TEST_F(ScreenDrawing, InitDeviceSetsTheGameViewAndStates) {
    // 60-degree vertical field of view, far plane 3000, black clear colour.
    EXPECT_NEAR(graphicsDevice.projection.m[1][1], 1.0f / std::tan(3.14159265f / 6.0f), 1e-4f);
    // far / (far - near) with a near plane of 1 is 3000 / 2999, about 1.00033. The tolerance of
    // 1e-4 is still fine enough to tell that from 1.
    EXPECT_NEAR(graphicsDevice.projection.m[2][2], 3000.0f / (3000.0f - 1.0f), 1e-4f);
    EXPECT_EQ(graphicsDevice.clearColor, 0xFF000000u);
    EXPECT_EQ(graphicsDevice.light.type, 3u);
    EXPECT_FLOAT_EQ(graphicsDevice.lightDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(graphicsDevice.lightDirection.y, -1.0f);
    EXPECT_FLOAT_EQ(graphicsDevice.lightDirection.z, 1.0f);
}

TEST_F(ScreenDrawing, WindowFrameDrawsNinePiecesFromTheSkinQuarters) {
    WritePacked(dir.File("grp/mt_01.kgf"), NineRegionSkin(64));
    screen.LoadWindowSkin("mt_01.kgf");
    ASSERT_EQ(screen.skinWidth, 64u);
    ASSERT_EQ(screen.skinHeight, 64u);

    BeginFrame();
    screen.DrawWindowFrame(0, 392, 640, 88);
    std::vector<u8> frame = EndFrame();

    // The text box is inset by 18 at the left and top and by 36 at the right and bottom: 392 + 18
    // = 410, 640 - 36 = 604, 480 - 36 = 444.
    EXPECT_EQ(screen.textLeft, 18);
    EXPECT_EQ(screen.textTop, 410);
    EXPECT_EQ(screen.textRight, 604);
    EXPECT_EQ(screen.textBottom, 444);

    // Corners are 16-pixel cells centred at x 8 and 632, y 400 and 472; the
    // edges and centre stretch the middle half of the skin.
    struct Probe {
        // The first nine probes sit well inside each piece; the rest lie near the outer corners
        // and the seams. The middle column starts at x = 16 and the middle row at y = 408, so (17,
        // 409) must be centre, while (15, 440) is still left edge and (100, 407) still top edge.
        u32 x, y, column, row;
    } probes[] = {
        {8, 400, 0, 0},   {632, 400, 2, 0}, {8, 472, 0, 2},   {632, 472, 2, 2}, {320, 400, 1, 0},
        {320, 472, 1, 2}, {8, 436, 0, 1},   {632, 436, 2, 1}, {320, 436, 1, 1}, {1, 393, 0, 0},
        {638, 478, 2, 2}, {17, 409, 1, 1},  {622, 462, 1, 1}, {15, 440, 0, 1},  {100, 407, 1, 0},
    };
    for (const Probe& p : probes) {
        Rgba want = SkinRegionColor(p.column, p.row);
        want.a = 255;
        EXPECT_EQ(Pixel(frame, p.x, p.y), want) << "at " << p.x << "," << p.y;
    }
    EXPECT_EQ(Pixel(frame, 320, 391), (Rgba{0, 0, 0, 255})) << "nothing above the frame";
}

TEST_F(ScreenDrawing, FrameSmallerThanTwoCornersDrawsOnlyItsCorners) {
    WritePacked(dir.File("grp/mt_01.kgf"), NineRegionSkin(64));
    screen.LoadWindowSkin("mt_01.kgf");
    BeginFrame();
    // Two 16-pixel corners need 32 pixels, so the inner size would be 20 - 32 = -12.
    screen.DrawWindowFrame(100, 100, 20, 20);
    std::vector<u8> frame = EndFrame();
    // Nothing far from the frame: an inner size that wrapped would cover the screen.
    EXPECT_EQ(Pixel(frame, 400, 300), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(frame, 10, 10), (Rgba{0, 0, 0, 255}));
    // The right and bottom corners start at 100 + 20 - 16 = 104 and overlap the first one from
    // there on. (102, 102) is covered by the top-left corner alone.
    EXPECT_EQ(Pixel(frame, 102, 102), SkinRegionColor(0, 0));
}

TEST_F(ScreenDrawing, MissingSkinKeepsTheSizeAndLeavesTheQuadEmpty) {
    WritePacked(dir.File("grp/mt_01.kgf"), NineRegionSkin(32));
    screen.LoadWindowSkin("mt_01.kgf");
    ASSERT_EQ(screen.skinWidth, 32u);
    ASSERT_NE(graphicsDevice.quads.At(0)->texture, nullptr);
    // The quad held a texture a moment ago, so the null below shows that a failed load still drops
    // the old skin. The size stays that of the last skin read.
    screen.LoadWindowSkin("mt_99.kgf");
    EXPECT_EQ(graphicsDevice.quads.At(0)->texture, nullptr);
    EXPECT_EQ(screen.skinWidth, 32u);
    EXPECT_EQ(screen.skinHeight, 32u);
    // A payload that is no image: the quad stays empty and the size is 0.
    WritePacked(dir.File("grp/bad.kgf"), std::vector<u8>(100, 7));
    screen.LoadWindowSkin("bad.kgf");
    EXPECT_EQ(graphicsDevice.quads.At(0)->texture, nullptr);
    EXPECT_EQ(screen.skinWidth, 0u);
}

TEST_F(ScreenDrawing, KgfLoaderFillsAnEmptyQuadOnlyAndRefusesPathNames) {
    WritePacked(dir.File("grp/pic.kgf"), NineRegionSkin(32));
    WritePacked(dir.File("grp/big.kgf"), NineRegionSkin(64));
    // A valid image just outside grp. A refusal of "../outside" therefore comes from the name and
    // not from a missing file.
    WritePacked(dir.File("outside.kgf"), NineRegionSkin(64));
    LoadKgfToQuad("pic", 2);
    // The two pictures differ in size, so the width tells which one the quad holds.
    u32 w = 0, h = 0;
    graphicsDevice.GetQuadTextureSize(&w, &h, 2);
    EXPECT_EQ(w, 32u);
    // An occupied quad keeps its image.
    LoadKgfToQuad("big", 2);
    graphicsDevice.GetQuadTextureSize(&w, &h, 2);
    EXPECT_EQ(w, 32u);
    for (const char* name : {"../outside", "..\\outside", "sub/pic", "", "missing"}) {
        LoadKgfToQuad(name, 3);
        EXPECT_EQ(graphicsDevice.quads.At(3)->texture, nullptr) << name;
    }
}

TEST_F(ScreenDrawing, KpfLoaderHandsTheModelToTheMeshSlot) {
    const char* model = "xof 0303txt 0032\n"
                        "Mesh {\n 3;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,\n 0.0; 1.0; 0.0;;\n"
                        " 1;\n 3; 0, 1, 2;;\n}\n";
    std::string text = model;
    WritePacked(dir.File("polygon/tri.kpf"), std::vector<u8>(text.begin(), text.end()));
    // SetUp allocates no mesh slots, so this test makes its own.
    graphicsDevice.AllocMeshSlots(2);
    LoadKpfToMesh("tri", 1);
    EXPECT_NE(graphicsDevice.meshes.At(1)->mesh, nullptr);
    // This path leads back to the file that loaded a moment ago, so slot 0 stays empty because of
    // the name.
    LoadKpfToMesh("../polygon/tri", 0);
    EXPECT_EQ(graphicsDevice.meshes.At(0)->mesh, nullptr);
}

TEST_F(ScreenDrawing, FadeOverlayDarkensTheScreenAndZeroDrawsNothing) {
    ASSERT_TRUE(graphicsDevice.CreateTargetQuad(1, 1, FADE_TARGET_QUAD));
    graphicsDevice.PlaceTargetQuad(320, 240, 640, 480, 0, FADE_TARGET_QUAD);
    // A marker colour that no fade would set. It shows below whether DrawFadeOverlay touched the
    // quad.
    graphicsDevice.SetTargetQuadColor(255, 1, 2, 3, FADE_TARGET_QUAD);
    graphicsDevice.SetClearColor(200, 200, 200);

    BeginFrame();
    DrawFadeOverlay(0);
    std::vector<u8> frame = EndFrame();
    EXPECT_EQ(Pixel(frame, 320, 240), (Rgba{200, 200, 200, 255}));
    // The marker is intact: a fade of zero leaves the quad's colour alone as well as the screen.
    EXPECT_EQ(graphicsDevice.targetQuads.At(FADE_TARGET_QUAD)->vertices[0].diffuse, 0xFF010203u);

    BeginFrame();
    DrawFadeOverlay(128);
    frame = EndFrame();
    EXPECT_EQ(graphicsDevice.targetQuads.At(FADE_TARGET_QUAD)->vertices[0].diffuse, 0x80000000u);
    Rgba mid = Pixel(frame, 320, 240);
    // 200 * (1 - 128 / 255) is about 99.6; the tolerance of 2 takes up the rounding of the blend.
    EXPECT_NEAR(mid.r, 99, 2);
    EXPECT_EQ(mid.r, mid.g);

    BeginFrame();
    DrawFadeQuad(255, FADE_TARGET_QUAD);
    frame = EndFrame();
    // A pixel near the corner, to show that the 1 x 1 target is stretched over the whole canvas
    // and not just its middle.
    EXPECT_EQ(Pixel(frame, 5, 5), (Rgba{0, 0, 0, 255}));
}

TEST_F(ScreenDrawing, FontHelpersSetTheMessageFontAndColours) {
    screen.CreateMessageFont();
    EXPECT_EQ(graphicsDevice.fontSettings.width, 8);
    EXPECT_EQ(graphicsDevice.fontSettings.height, 16);
    EXPECT_EQ(graphicsDevice.fontSettings.weight, 25);
    EXPECT_NE(graphicsDevice.fonts.At(0)->font, nullptr);
    SetFontColorArgb(0x80A0B0C0u, 1);
    EXPECT_EQ(graphicsDevice.fonts.At(1)->color, 0x80A0B0C0u);
}

TEST_F(ScreenDrawing, FaceCodeKeepsTheMessageFontSize) {
    screen.CreateMessageFont();
    // Another screen's font settings are current (the battle status font).
    graphicsDevice.SetFontSize(4, 8, 100);
    // Needed for the text box it sets, which the message text is laid out in; no skin has been
    // loaded.
    screen.DrawWindowFrame(0, 392, 640, 88);
    std::string text = platform::Utf8ToCp932("f\"IPAGothic\"あい");
    u16 reveal = 0;
    BeginFrame();
    // The reveal position is carried from call to call, so the second call goes on where the first
    // stopped.
    screen.DrawMessageText(text.c_str(), &reveal, 0);
    screen.DrawMessageText(text.c_str(), &reveal, 0);
    EndFrame();
    // The current settings were 4 x 8 before the text was drawn. 8 x 16 shows that the face code
    // rebuilt the font at the message size.
    EXPECT_EQ(graphicsDevice.fontSettings.width, 8);
    EXPECT_EQ(graphicsDevice.fontSettings.height, 16);
    EXPECT_STREQ(graphicsDevice.fontSettings.faceName, "IPAGothic");
    EXPECT_NE(graphicsDevice.fonts.At(0)->font, nullptr);
    EXPECT_EQ(graphicsDevice.fonts.At(0)->color, 0xFFFFFFFFu);
}

TEST_F(ScreenDrawing, WaitingCursorBlinksBelowTheTextUntilTheKey) {
    WritePacked(dir.File("grp/mt_04.kgf"), CursorStrip());
    screen.LoadCursor("mt_04.kgf");
    screen.CreateMessageFont();
    // The same box that DrawWindowFrame(0, 392, 640, 88) sets, given as position and size: 18 +
    // 586 = 604 and 410 + 34 = 444.
    screen.SetTextRect(18, 410, 586, 34);
    std::string text = platform::Utf8ToCp932("あ-い");
    u16 reveal = 0;
    // The first white row of the cursor in the 16 x 16 box centred at
    // (608, 448), or -1 when no cursor is drawn.
    auto cursorTop = [&](u16 keys) {
        // Each call is one whole frame and moves both the reveal and the cursor animation on, so
        // the number and order of calls decide the results below.
        BeginFrame();
        screen.DrawMessageText(text.c_str(), &reveal, keys);
        std::vector<u8> frame = EndFrame();
        for (u32 y = 440; y < 456; ++y)
            for (u32 x = 600; x < 616; ++x)
                if (Pixel(frame, x, y) == (Rgba{255, 255, 255, 255})) return static_cast<i32>(y - 440);
        return -1;
    };
    EXPECT_EQ(cursorTop(0), -1);
    // Each of the four images is shown for two frames, the triangle lower in each.
    std::vector<i32> tops;
    for (int f = 0; f < 9; ++f)
        tops.push_back(cursorTop(0));
    // Four images of two frames each make a cycle of eight, so the ninth frame is back at 3.
    EXPECT_EQ(tops, (std::vector<i32>{3, 3, 4, 4, 5, 5, 6, 6, 3}));
    // The cursor is gone in the very frame that receives the key, not in the one after.
    EXPECT_EQ(cursorTop(MESSAGE_CONFIRM_BUTTON), -1);
}

TEST_F(ScreenDrawing, MessageWindowHalfRevealedMatchesGolden) {
    WritePacked(dir.File("grp/mt_01.kgf"), WindowSkin());
    WritePacked(dir.File("grp/mt_04.kgf"), CursorStrip());
    screen.LoadWindowSkin("mt_01.kgf");
    screen.LoadCursor("mt_04.kgf");
    screen.CreateMessageFont();

    // Two lines; the second is half revealed when the picture is taken.
    std::string text = platform::Utf8ToCp932("旅の者よ、よくぞ参った。r"
                                             "c\"ffd040\"北の洞窟c には魔物が棲むという・・・-");
    u16 reveal = 0;
    std::vector<u8> frame;
    for (int f = 0; f < 22; ++f) {
        // The clear wipes the previous frame, so the window and the text shown so far are drawn
        // anew each time. Only the picture of the last frame is kept.
        BeginFrame();
        screen.DrawWindowFrame(0, 392, 640, 88);
        screen.DrawMessageText(text.c_str(), &reveal, 0);
        frame = EndFrame();
    }
    // Guards the golden comparison: if the text were finished or waiting after 22 frames, this
    // names the cause before the pixels differ.
    EXPECT_EQ(screen.messageState, MESSAGE_REVEALING);
    // A character more or less is some 40 pixels; rasteriser noise is a few.
    std::string message;
    EXPECT_TRUE(test_support::MatchesGolden("graphics", "message_window", frame, &message, 20)) << message;
}

} // namespace
