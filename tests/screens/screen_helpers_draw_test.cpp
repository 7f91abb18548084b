// The drawing helpers on the real device: each atlas cell is one texel of its
// own colour, so the colour under a point of the frame tells which cell the
// helper chose and where it put it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/actor.h"
#include "graphics/graphics_device.h"
#include "platform/image.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"

namespace {

constexpr u16 QUAD_ELEMENTS = 2;
constexpr u16 QUAD_MARKS = 3;
constexpr u16 QUAD_GAUGES = 4;
constexpr u16 QUAD_MEMBER0 = 5;
constexpr u16 QUAD_MEMBER1 = 6;

struct Colour {
    int r, g, b;
};
// The colour of cell (column, row) in every atlas of this test.
Colour CellColour(u32 column, u32 row) {
    return {static_cast<int>(column * 16 + 8), static_cast<int>(row * 16 + 8), 200};
}
const Colour BLACK{0, 0, 0};

std::vector<u8> Atlas(u32 columns, u32 rows) {
    std::vector<u8> rgba(columns * rows * 4);
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            Colour k = CellColour(c, r);
            u8* p = &rgba[(r * columns + c) * 4];
            p[0] = static_cast<u8>(k.r);
            p[1] = static_cast<u8>(k.g);
            p[2] = static_cast<u8>(k.b);
            p[3] = 255;
        }
    }
    std::vector<u8> png;
    platform::EncodePng(columns, rows, rgba.data(), &png);
    return png;
}

void Load(u16 quad, u32 columns, u32 rows) {
    std::vector<u8> png = Atlas(columns, rows);
    graphicsDevice.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), quad);
}

Actor statusActor;
i8 elementsPlain[9];
i8 elementsLow[9];
i8 elementsHigh[9];

void HelperScene() {
    ReleaseSceneGraphics();
    graphicsDevice.AllocQuads(7);
    Load(QUAD_ELEMENTS, 4, 4);
    Load(QUAD_MARKS, 4, 2);
    Load(QUAD_GAUGES, 16, 16);
    Load(QUAD_MEMBER0, 16, 4);
    Load(QUAD_MEMBER1, 16, 4);

    graphicsDevice.BeginScene();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawGauge(100, 40, 200, 16, 1, 4, QUAD_GAUGES);
    DrawExpGauge(100, 80, 200, 16, 3, 4, QUAD_GAUGES);
    DrawProgressGauge(100, 120, 200, 16, 5, 0, QUAD_GAUGES);
    DrawProgressGauge(100, 160, 200, 16, 0, 10, QUAD_GAUGES);
    DrawStatusIcons(100, 220, 16, 20, &statusActor, QUAD_GAUGES);
    DrawAttributeIcons(100, 300, 16, 20, elementsPlain, 0, QUAD_ELEMENTS);
    DrawAttributeIcons(100, 340, 16, 20, elementsLow, 1, QUAD_ELEMENTS);
    DrawAttributeIcons(100, 380, 16, 20, elementsHigh, 1, QUAD_ELEMENTS);
    DrawProgressMarkIcons(100, 440, 0x45, QUAD_MARKS);
    campState.blinkCounter = 4; // second step of the walk: sheet row 1
    DrawMemberIcon(400, 40, 32, 32, 1, 2, QUAD_MEMBER0);
    campState.blinkCounter = 12; // row 2
    DrawMemberIcon(450, 40, 32, 32, 1, 3, QUAD_MEMBER1);
    graphicsDevice.EndScene();
    gameLoop.currentScene = nullptr;
}

TEST(ScreenHelpersDrawn, GaugesIconsAndMarksUseTheirCellsAndPlaces) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture game;
    game.Start();
    ASSERT_FALSE(game.shell.Ended());

    statusActor = Actor{};
    statusActor.ailments = 0x01 | 0x04 | 0x10 | 0x20; // poison, bind, hidden, stun
    statusActor.attackKind = 2;
    statusActor.ammoKind = 0x40;
    statusActor.gb = 1;
    for (i8* values : {elementsPlain, elementsLow, elementsHigh})
        for (int i = 0; i < 9; ++i)
            values[i] = 0;
    elementsPlain[2] = 30;
    elementsPlain[7] = 30;
    elementsLow[2] = -5;
    elementsLow[7] = 100;
    elementsHigh[0] = 50;
    elementsHigh[8] = 120;
    partyBlock.members[0].hp = 10;
    partyBlock.members[0].ailments = 0x02; // paralysed: tinted yellow
    partyBlock.members[1].hp = 0;
    partyBlock.members[1].ailments = 0x01; // down: grey wins over poison

    gameLoop.currentScene = HelperScene;
    const std::vector<u8> frame = game.CaptureNextFrame();
    ASSERT_EQ(frame.size(), 640u * 480u * 4u);
    auto at = [&](int x, int y) {
        const u8* p = &frame[(static_cast<size_t>(y) * 640 + x) * 4];
        return Colour{p[0], p[1], p[2]};
    };
    auto tinted = [](Colour c, int r, int g, int b) {
        return Colour{c.r * r / 255, c.g * g / 255, c.b * b / 255};
    };

    struct Probe {
        const char* what;
        int x, y;
        Colour expected;
    };
    const Probe probes[] = {
        // A quarter full: filled cell to 150, empty cell beyond.
        {"gauge filled", 110, 40, CellColour(0, 0)},
        {"gauge filled end", 148, 40, CellColour(0, 0)},
        {"gauge empty start", 152, 40, CellColour(1, 0)},
        {"gauge empty", 290, 40, CellColour(1, 0)},
        {"exp filled", 240, 80, CellColour(3, 0)},
        {"exp empty", 260, 80, CellColour(4, 0)},
        {"max 0 is full", 290, 120, CellColour(6, 0)},
        {"value 0 is empty", 110, 160, CellColour(7, 0)},
        {"gauge height", 200, 30, BLACK},
        // Status: weapon at x, ailment bit b at x + pitch (b + 1), stun at x + 5 pitch.
        {"gun with GB", 100, 220, CellColour(2, 2)},
        {"poison", 120, 220, CellColour(0, 1)},
        {"no paralysis", 140, 220, BLACK},
        {"bind", 160, 220, CellColour(2, 1)},
        {"no slow", 180, 220, BLACK},
        {"stun", 200, 220, CellColour(4, 1)},
        // Elements packed from x in element order.
        {"element 2", 100, 300, CellColour(2, 0)},
        {"element 7", 120, 300, CellColour(3, 1)},
        {"nothing third", 140, 300, BLACK},
        {"negative marker", 100, 340, CellColour(1, 2)},
        {"100 marker", 120, 340, CellColour(3, 2)},
        {"1..99 marker", 100, 380, CellColour(2, 2)},
        {"above 100 marker", 120, 380, CellColour(0, 3)},
        // Marks 0, 2 and 6, 24 pixels apart, from the 4 x 2 image.
        {"mark 0", 100, 440, CellColour(0, 0)},
        {"no mark 1", 124, 440, BLACK},
        {"mark 2", 148, 440, CellColour(2, 0)},
        {"mark 6", 244, 440, CellColour(2, 1)},
        // Member icons: column and blink row; paralysis tints yellow, 0 HP grey.
        {"paralysed member", 400, 40, tinted(CellColour(2, 1), 255, 255, 0)},
        {"fallen member", 450, 40, tinted(CellColour(3, 2), 96, 96, 96)},
    };
    for (const auto& p : probes) {
        Colour c = at(p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 3) << p.what;
        EXPECT_NEAR(c.g, p.expected.g, 3) << p.what;
        EXPECT_NEAR(c.b, p.expected.b, 3) << p.what;
    }
    // The tint is taken off again after the icon.
    EXPECT_EQ(graphicsDevice.quads.At(QUAD_MEMBER0)->vertices[0].diffuse, 0xFFFFFFFFu);
}

} // namespace
