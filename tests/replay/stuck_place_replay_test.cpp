// Saves of the demo made where a body's footprint cannot stand, though its
// centre is on a floor: next to a wall, a tree or a house, and inside a
// townsperson who pushes the player out towards a house. Each is continued
// from the title, and the player then tries every direction in turn.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "base/game_globals.h"
#include "datakit/save_file_writer.h"
#include "field/field_object_layer.h"
#include "platform/input.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using test_support::ReplayInput;
using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;

// Each direction held for this many ticks, then let go for two.
constexpr u32 HOLD_TICKS = 6;
constexpr u32 DIRECTION_TICKS = HOLD_TICKS + 2;

const u8 DIRECTIONS[8][2] = {
    {platform::DIK_UP, 0},    {platform::DIK_UP, platform::DIK_RIGHT},
    {platform::DIK_RIGHT, 0}, {platform::DIK_DOWN, platform::DIK_RIGHT},
    {platform::DIK_DOWN, 0},  {platform::DIK_DOWN, platform::DIK_LEFT},
    {platform::DIK_LEFT, 0},  {platform::DIK_UP, platform::DIK_LEFT},
};

struct Outcome {
    std::string scene;      // after the load, before the first step
    f32 x = 0, z = 0;       // where the player stood then
    bool canStand = false;  // the walk's test of its footprint there
    u32 directionsWalk = 0; // of the eight, those that moved the player
};

// Continues a save made at (x, z) of map, then holds each direction.
Outcome ContinueAndWalk(const char* map, f32 x, f32 z) {
    datakit::SaveFileDesc d;
    d.united = true;
    d.playFrames = 90000;
    d.position = {x, 0.0f, z};
    d.groups[0] = {1234, map, x, z, 0, {}};
    for (auto& m : d.members)
        m.hp = 77;
    // The town's story begun, so its start script does not run again.
    d.flagsOn = {20};
    d.variables = {{0, 1}};
    datakit::FillSaveHeader(d);

    ReplayScript script;
    ReplayOptions options;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", "continue_from_title", &script, &options, &message))
        << message;
    // Where continue_from_title leaves the player on the field, able to
    // walk; played on past it until the walks are done.
    const u32 resumedTick = script.EndTick();
    script.end = 0;
    options.prepare = [&](const std::string& folder) {
        ASSERT_TRUE(datakit::WriteSaveFileInto(folder, 0, d));
    };
    Outcome out;
    bool stop = false;
    f32 fromX = 0, fromZ = 0;
    options.stop = &stop;
    options.liveInput = [&](u32 tick) {
        if (tick <= resumedTick) return script.InputAt(tick);
        ReplayInput in;
        u32 t = tick - resumedTick - 1;
        // The input of the tick after the last walk is asked for before the
        // stop is seen: nothing is held then.
        if (t / DIRECTION_TICKS < std::size(DIRECTIONS) && t % DIRECTION_TICKS < HOLD_TICKS)
            for (u8 key : DIRECTIONS[t / DIRECTION_TICKS])
                if (key) in.keys.set(key);
        return in;
    };
    options.afterTick = [&](u32 tick) {
        const platform::Vec3& p = gameGlobals.playerPosition;
        if (tick == resumedTick) {
            out.scene = test_support::CurrentSceneName();
            out.x = p.x;
            out.z = p.z;
            out.canStand = fieldObjectLayer.CanStandAt(0, p.x, p.z);
        }
        if (tick < resumedTick) return;
        u32 t = tick - resumedTick;
        if (t % DIRECTION_TICKS != 0) return;
        if (t > 0 && (p.x != fromX || p.z != fromZ)) out.directionsWalk |= 1u << (t / DIRECTION_TICKS - 1);
        fromX = p.x;
        fromZ = p.z;
        if (t == 8 * DIRECTION_TICKS) stop = true;
    };
    ReplayResult r = test_support::PlayReplay(script, options);
    EXPECT_TRUE(r.ok) << r.error;
    return out;
}

TEST(StuckPlaceReplay, APlaceThePlayerCouldNotLeaveIsMovedToTheNearestOneItCanWalkFrom) {
    const struct {
        const char* map;
        f32 x, z;
        // Where the player stands after the load: the nearest place its
        // footprint can stand, in whole units.
        f32 standX, standZ;
    } cases[] = {
        // A place it can stand on stays as it was.
        {"dm_10_7", 208, 400, 208, 400},
        // A wall to the west.
        {"dm_10_7", 33, 48, 40, 48},
        {"dm_10_7", 36, 48, 40, 48},
        // Shrubs to the west.
        {"dm_10_7", 160, 48, 168, 48},
        {"dm_10_7", 161, 48, 168, 48},
        // Inside the child who runs about the square, next to a house west
        // of it: pushed out east, not onto the house's edge.
        {"dm_10_7", 176, 112, 192, 112},
        // A wall to the east: the footprint's east side may reach the
        // wall's cell but not enter it.
        {"dm_15", 95, 112, 87, 112},
        // A tree to the east on the wrapping plain; the same place one
        // map's width east, which the first step brings back onto the map.
        {"fm_01", 250, 32, 247, 32},
        {"fm_01", 1530, 32, 247, 32},
    };
    for (const auto& c : cases) {
        std::string where = std::string(c.map) + " (" + std::to_string(static_cast<i32>(c.x)) + ", " +
                            std::to_string(static_cast<i32>(c.z)) + ")";
        Outcome o = ContinueAndWalk(c.map, c.x, c.z);
        ASSERT_EQ(o.scene, "FieldFrame") << where;
        EXPECT_TRUE(o.canStand) << where << " stands at " << o.x << ", " << o.z;
        EXPECT_EQ(o.x, c.standX) << where;
        EXPECT_EQ(o.z, c.standZ) << where;
        EXPECT_NE(o.directionsWalk, 0u) << where << ": no direction walks";
    }
}

} // namespace
