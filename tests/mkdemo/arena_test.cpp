// The arenas as a battle shows them: backdrops whose six faces meet without
// seams, the cellar's a room of stone, and an opening sweep that looks
// round from inside the meadow's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_camera.h"
#include "battle/battle_state.h"
#include "gamedata/game_data_loader.h"
#include "graphics/screen.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/field_world.h"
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

f32 Luminance(const mkdemo::Colour& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// The rows of face's texels, from fy0 to fy1 down it, whose mean brightness
// across the strip fx0..fx1 dips well below that of the rows round them: the
// joints of stones laid in courses, seen along a line up or across a face.
// Each joint counts once, at its darkest row.
std::vector<u32> JointRows(const mkdemo::Canvas& sheet, u32 face, f32 fx0, f32 fx1, f32 fy0, f32 fy1) {
    const f32 w = static_cast<f32>(sheet.Width()) / 3.0f, h = static_cast<f32>(sheet.Height()) / 2.0f;
    const f32 left = static_cast<f32>(face % 3) * w, top = static_cast<f32>(face / 3) * h;
    const u32 x0 = static_cast<u32>(left + fx0 * w), x1 = static_cast<u32>(left + fx1 * w);
    const u32 y0 = static_cast<u32>(top + fy0 * h), y1 = static_cast<u32>(top + fy1 * h);
    std::vector<f32> mean;
    for (u32 y = y0; y < y1; ++y) {
        f32 sum = 0;
        for (u32 x = x0; x < x1; ++x)
            sum += Luminance(sheet.At(x, y));
        mean.push_back(sum / static_cast<f32>(x1 - x0));
    }
    constexpr u32 AROUND = 12;
    std::vector<u32> joints;
    bool inJoint = false;
    for (u32 i = AROUND; i + AROUND < mean.size(); ++i) {
        f32 brightest = 0;
        for (u32 j = i - AROUND; j <= i + AROUND; ++j)
            brightest = std::max(brightest, mean[j]);
        bool dark = mean[i] < 0.7f * brightest;
        if (dark && !inJoint) joints.push_back(i);
        if (dark && inJoint && mean[i] < mean[joints.back()]) joints.back() = i;
        inJoint = dark;
    }
    return joints;
}

// The cellar's warden is fought in the cellar: the walls are stone laid in
// courses that run level all round the room up to the vault, the floor is
// flagged, and nothing above the walls' middle is the blue of a sky: the
// vault and the stone are grey and the light is the torches'.
TEST(CellarArena, ItIsARoomOfStoneNotHillsUnderASky) {
    const mkdemo::Canvas sheet = mkdemo::CellarArena();
    const u32 SKY = 0, FLOOR = 3;
    const u32 WALLS[4] = {4, 2, 1, 5};
    // Up the middle of each bay between the piers, which stand at each
    // corner and at every quarter of a wall.
    std::vector<u32> firstCourses;
    for (u32 wall : WALLS)
        for (f32 bay : {0.125f, 0.375f, 0.625f, 0.875f}) {
            SCOPED_TRACE(std::to_string(wall) + " at " + std::to_string(bay));
            // Between the vault's shadow and the frost at the foot.
            std::vector<u32> joints = JointRows(sheet, wall, bay - 0.04f, bay + 0.04f, 0.1f, 0.85f);
            EXPECT_GE(joints.size(), 8u) << "the wall is not laid in courses of stone";
            EXPECT_TRUE(!joints.empty() && joints.front() < sheet.Height() / 8) << "nor up under the vault";
            if (firstCourses.empty()) firstCourses = joints;
            ASSERT_EQ(joints.size(), firstCourses.size()) << "the courses do not run level round the room";
            for (size_t i = 0; i < joints.size(); ++i)
                EXPECT_NEAR(joints[i], firstCourses[i], 3.0) << "the courses do not run level round the room";
        }
    std::vector<u32> flags = JointRows(sheet, FLOOR, 0.3f, 0.7f, 0.0f, 1.0f);
    EXPECT_GE(flags.size(), 10u) << "the floor is not flagged";

    const f32 w = static_cast<f32>(sheet.Width()) / 3.0f, h = static_cast<f32>(sheet.Height()) / 2.0f;
    auto expectNoSky = [&](u32 face, f32 fy1) {
        const u32 left = static_cast<u32>(std::ceil(static_cast<f32>(face % 3) * w));
        const u32 top = static_cast<u32>(static_cast<f32>(face / 3) * h);
        u32 sky = 0;
        for (u32 y = top; y < top + static_cast<u32>(fy1 * h); ++y)
            for (u32 x = left; x < left + static_cast<u32>(w) - 1; ++x) {
                const mkdemo::Colour& c = sheet.At(x, y);
                if (c.b > c.r + 0.03f) ++sky;
            }
        EXPECT_EQ(sky, 0u) << "texels of sky blue in face " << face;
    };
    expectNoSky(SKY, 1.0f);
    for (u32 wall : WALLS)
        expectNoSky(wall, 0.5f);
}

// A battle takes its arena from the cell the party stands on as it starts:
// the warden, spoken to from any cell beside it, and every other battle
// down in the cellar, is fought in the cellar's arena.
TEST(CellarArena, EveryBattleInTheCellarIsFoughtInIt) {
    const std::vector<mkdemo::DemoMap> world = mkdemo::BuildDemoWorld();
    const auto cellar =
        std::find_if(world.begin(), world.end(), [](const mkdemo::DemoMap& d) { return d.name == "dm_15"; });
    ASSERT_NE(cellar, world.end());
    const datakit::MapDesc& m = cellar->map;
    u32 floors = 0;
    for (u32 i = 0; i < m.cells.size(); ++i) {
        const datakit::CellDesc& c = m.cells[i];
        if (c.shapes.empty()) continue;
        ++floors;
        SCOPED_TRACE("cell " + std::to_string(i / m.sizeZ) + ", " + std::to_string(i % m.sizeZ));
        ASSERT_GE(c.background, 1) << "a battle started here has no arena";
        ASSERT_LE(c.background, m.groundVariants.size());
        EXPECT_EQ(m.groundVariants[c.background - 1], "bg_15");
    }
    EXPECT_GT(floors, 0u);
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

// Textures are sampled without mipmaps: a fine pattern of sharp steps on the
// floor, seen at a slant in the foreground, shimmers as the camera moves.
// The floor's flags, joints and frost change gently from one texel to the
// next; a joint still reads as a line across it.
TEST(CellarArena, TheFloorChangesGentlyFromTexelToTexel) {
    const mkdemo::Canvas sheet = mkdemo::CellarArena();
    const u32 w = sheet.Width() / 3, top = sheet.Height() / 2;
    std::vector<f32> steps;
    for (u32 y = top + 1; y + 2 < sheet.Height(); ++y)
        for (u32 x = 1; x + 2 < w; ++x) {
            const f32 here = Luminance(sheet.At(x, y));
            steps.push_back(std::abs(here - Luminance(sheet.At(x + 1, y))));
            steps.push_back(std::abs(here - Luminance(sheet.At(x, y + 1))));
        }
    std::sort(steps.begin(), steps.end());
    // The joints' soft edges are the steepest the floor has.
    const f32 most = steps.back(), rare = steps[steps.size() * 99 / 100];
    std::printf("the floor's steps between neighbouring texels: at most %.3f, 99%% within %.3f\n", most,
                rare);
    EXPECT_LE(most, 0.12f) << "a sharp step between two texels of the floor";
    EXPECT_LE(rare, 0.08f) << "fine detail of high contrast all over the floor";
}
