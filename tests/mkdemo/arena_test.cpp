// The meadow's arena as a battle shows it: a backdrop whose six faces meet
// without seams, and an opening sweep that looks round from inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/battle_camera.h"
#include "battle/battle_state.h"
#include "gamedata/game_data_loader.h"
#include "graphics/screen.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/painter.h"
#include "support/temp_dir.h"

namespace {

// A face's texel at (fx, fy) across it, 0..1, the sheet being cut at thirds
// and halves as the arena's quads cut it.
const mkdemo::Colour& FaceAt(const mkdemo::Canvas& sheet, u32 face, f32 fx, f32 fy) {
    const f32 w = static_cast<f32>(sheet.Width()) / 3.0f, h = static_cast<f32>(sheet.Height()) / 2.0f;
    const f32 left = static_cast<f32>(face % 3) * w, top = static_cast<f32>(face / 3) * h;
    // Texels wholly inside the face: its edges fall inside texels.
    f32 x = std::clamp(left + fx * w, std::ceil(left), std::floor(left + w) - 1.0f);
    f32 y = std::clamp(top + fy * h, top, top + h - 1.0f);
    return sheet.At(static_cast<u32>(x), static_cast<u32>(y));
}

f32 Difference(const mkdemo::Colour& a, const mkdemo::Colour& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

TEST(ArenaBackdrops, TheirFacesMeetWithoutSeams) {
    for (auto [name, paint] : {std::pair{"meadow", &mkdemo::MeadowArena}, {"cellar", &mkdemo::CellarArena}}) {
        SCOPED_TRACE(name);
        const mkdemo::Canvas sheet = paint();
        constexpr f32 CLOSE = 0.05f;
        const u32 SKY = 0, FLOOR = 3;
        // The walls in the order they stand round the arena.
        const u32 WALLS[4] = {4, 2, 1, 5};
        for (u32 k = 0; k < 4; ++k) {
            const u32 wall = WALLS[k], next = WALLS[(k + 1) % 4];
            SCOPED_TRACE(wall);
            for (u32 i = 0; i <= 16; ++i) {
                f32 t = static_cast<f32>(i) / 16.0f;
                // Their tops are the ceiling's rim, their feet the ground's rim.
                EXPECT_LT(Difference(FaceAt(sheet, wall, t, 0.0f), FaceAt(sheet, SKY, t, 0.0f)), CLOSE) << t;
                EXPECT_LT(Difference(FaceAt(sheet, wall, t, 1.0f), FaceAt(sheet, FLOOR, t, 0.0f)), CLOSE)
                    << t;
                // A wall's right end is the next one's left end, the walls'
                // ridge going on round the corner.
                EXPECT_LT(Difference(FaceAt(sheet, wall, 1.0f, t), FaceAt(sheet, next, 0.0f, t)), CLOSE)
                    << "corner towards " << next << " at height " << t;
            }
        }
        // The ceiling's and the ground's rims are one colour all round.
        for (u32 face : {SKY, FLOOR})
            for (u32 i = 0; i <= 16; ++i) {
                f32 t = static_cast<f32>(i) / 16.0f;
                for (auto [x, y] : {std::pair{t, 0.0f}, {t, 1.0f}, {0.0f, t}, {1.0f, t}})
                    EXPECT_LT(Difference(FaceAt(sheet, face, x, y), FaceAt(sheet, face, 0.0f, 0.0f)), CLOSE)
                        << face << " at " << x << ", " << y;
            }
    }
}

// The battle opens with the camera gliding round the arena from the arena
// map's own eye height and distance: every eye of the sweep stands inside
// the backdrop's box (1280 square, 256 high), so the sweep shows no edge of
// it and nothing beyond.
TEST(MeadowArena, TheOpeningSweepLooksRoundFromInsideTheBackdrop) {
    test_support::TempDir dir;
    for (const char* sub : {"map", "grp", "chara", "monster", "mon_pos", "polygon", "sound", "music", "item"})
        ASSERT_TRUE(dir.Write(std::string(sub) + "/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteBattleWorld(dir.path()));
    GameDataLoader loader;
    loader.SetMapDir(dir.File("map").c_str());
    MapRecord arena{};
    ASSERT_TRUE(loader.LoadMapFile("btl_base", &arena));
    ASSERT_EQ(battleState.battleMap, nullptr) << "no battle runs";
    battleState.battleMap = &arena;
    screen.SetMapRecord(&arena);
    battleState.cameraTarget[0] = 1024;
    battleState.cameraTarget[1] = 0;
    battleState.cameraTarget[2] = 1024;
    for (u32 counter = 0; counter <= 768; counter += 16) {
        f32 angle = (static_cast<f32>(counter) / 8.533334f + 45.0f) * 0.017453292f;
        MoveBattleCamera(80, 180, static_cast<f32>(1024 - counter), 0, 1024,
                         static_cast<i8>(std::cos(angle) * 100.0f),
                         static_cast<i8>(std::sin(angle) * 100.0f));
        i16 distance = static_cast<i16>(arena.cameraValues[2]);
        i16 height = static_cast<i16>(arena.cameraValues[1]);
        f32 dx = std::trunc(std::cos(angle) * 100.0f), dz = std::trunc(std::sin(angle) * 100.0f);
        f32 length = std::sqrt(dx * dx + dz * dz);
        f32 eyeX = battleState.cameraTarget[0] + distance * dx / length;
        f32 eyeZ = battleState.cameraTarget[2] + distance * dz / length;
        EXPECT_TRUE(eyeX >= 0 && eyeX <= 1280 && eyeZ >= 0 && eyeZ <= 1280)
            << "frame " << counter / 16 << ": eye at " << eyeX << ", " << eyeZ;
        EXPECT_LT(height, 256) << "frame " << counter / 16;
    }
    screen.SetMapRecord(nullptr);
    battleState.battleMap = nullptr;
    for (f32& c : battleState.cameraTarget)
        c = 0;
    battleState.cameraDirection[0] = battleState.cameraDirection[1] = 0;
    arena = {};
}

} // namespace
