// The four meet at the open plain's ring of old stones whoever is brought
// there and however they step in: Alden walking on from the shrine's east
// door, or one of the other three taken up with the camp's travel and
// walked from where they wait. The route player brings the one played to a
// cell beside the ring; from there the arrows are held as a player holds
// them, first aside (off the middle of the road in), then toward the ring.
// The meeting must run to its end, the four together and the field the
// player's again, within a bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/save_file_writer.h"
#include "field/event_interpreter.h"
#include "gamedata/actor.h"
#include "mkdemo/field_world.h"
#include "platform/input.h"
#include "screens/title.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/story_route.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReplayInput;
using test_support::RouteAct;
using test_support::RouteStep;

constexpr u8 ALDEN = 0, SERA = 1, ROWAN = 2, MIRA = 3;
constexpr const char* MEADOW = "dm_01_0";
constexpr const char* CELLAR = "dm_15";
constexpr const char* SHRINE = "dm_21";
constexpr const char* PLAIN = "fm_1";

// The game as the README's way leaves it at the split: Alden has just come
// out of the shrine's east door onto the plain, the other three wait where
// a new game puts them.
std::string SplitSave() {
    datakit::SaveFileDesc d;
    d.currentMember = ALDEN;
    d.playFrames = 20000;
    // The middle of the cell by the door (a plain's cells are 64 units).
    const f32 doorX = 1 * 64.0f + 32.0f, doorZ = 5 * 64.0f + 32.0f;
    d.position = {doorX, 0.0f, doorZ};
    const std::vector<SaveInventoryItem> bag = {{0, 0, 4, 0}, {0, 8, 4, 1}};
    d.groups[ALDEN] = {30, PLAIN, doorX, doorZ, 0, bag};
    d.groups[SERA] = {30, MEADOW, 592.0f, 624.0f, 0, bag};
    d.groups[ROWAN] = {30, CELLAR, 432.0f, 240.0f, 0, bag};
    d.groups[MIRA] = {30, SHRINE, 368.0f, 176.0f, 0, bag};
    const u8 weapon[4] = {0, 0, 1, 2};
    for (u8 i = 0; i < 4; ++i) {
        datakit::SaveMemberDesc& m = d.members[i];
        m.equipment = {weapon[i], 0, 255, 255};
        // Filled: the load keeps a gauge within its maximum.
        m.hp = 9999;
        m.ap = 9999;
        m.en = 100;
    }
    // The plain's word on the camp's travel was read as Alden came out.
    d.flagsOn = {mkdemo::FLAG_SHRINE_FROM_PLAIN, mkdemo::FLAG_PLAIN_HINT};
    datakit::FillSaveHeader(d);
    test_support::TempDir dir;
    EXPECT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));
    return dir.Read(datakit::SaveFileName(0));
}

// The way from where each waits to the plain's door; Alden is there.
std::vector<RouteStep> WayToThePlain(u8 who) {
    std::vector<RouteStep> way = {{.act = RouteAct::Title, .value = TITLE_CONTINUE}, {.act = RouteAct::Load}};
    if (who != ALDEN) way.push_back({.act = RouteAct::Travel, .value = who});
    if (who == ROWAN) way.push_back({.act = RouteAct::Touch, .map = CELLAR, .x = 2, .z = 11});
    if (who == ROWAN || who == SERA) way.push_back({.act = RouteAct::Touch, .map = MEADOW, .x = 20, .z = 11});
    if (who != ALDEN) way.push_back({.act = RouteAct::Touch, .map = SHRINE, .x = 13, .z = 5});
    return way;
}

struct Arrival {
    const char* name;
    u8 who;
    u8 fromX, fromZ; // the cell beside the ring the route player stops on
    u8 aside;        // the arrow held first, for asideTicks
    u32 asideTicks;
    u8 toward; // then this arrow, into the ring
};

constexpr u8 UP = platform::DIK_UP, DOWN = platform::DIK_DOWN, LEFT = platform::DIK_LEFT,
             RIGHT = platform::DIK_RIGHT;

const Arrival ARRIVALS[] = {
    {"AldenFromTheSouthOnTheRoadsMiddle", ALDEN, 5, 4, LEFT, 0, UP},
    {"AldenFromTheSouthWestOfItsMiddle", ALDEN, 5, 4, LEFT, 7, UP},
    {"AldenFromTheWestNorthOfItsMiddle", ALDEN, 4, 3, UP, 7, RIGHT},
    {"MiraFromTheSouthWestOfItsMiddle", MIRA, 5, 4, LEFT, 7, UP},
    {"MiraFromTheSouthEastOfItsMiddle", MIRA, 5, 4, RIGHT, 7, UP},
    {"MiraFromTheNorthWestOfItsMiddle", MIRA, 5, 2, LEFT, 7, DOWN},
    {"SeraFromTheEastNorthOfItsMiddle", SERA, 6, 3, UP, 7, LEFT},
    {"RowanFromTheNorthEastOfItsMiddle", ROWAN, 5, 2, RIGHT, 7, DOWN},
};

// From the touch on the ring to the field given back: the messages read
// one press every eight ticks.
constexpr u32 MEETING_BOUND = 600;
// The walks there, with the battles on the way.
constexpr u32 RUN_BOUND = 40000;

class RingMeeting : public ::testing::TestWithParam<Arrival> {};

TEST_P(RingMeeting, RunsToItsEndWithTheFourTogetherAndTheFieldGivenBack) {
    const Arrival& a = GetParam();
    test_support::TempDir folder;
    ASSERT_TRUE(folder.Write("split.vls", SplitSave()));
    test_support::ReplayScript script;
    script.seed = 11;
    script.data = "demo";
    script.saves.push_back({0, "split.vls"});

    std::vector<RouteStep> route = WayToThePlain(a.who);
    route.push_back({.act = RouteAct::Walk, .map = PLAIN, .x = a.fromX, .z = a.fromZ});
    test_support::RoutePlayer player(route);

    // What each tick left: the hand's input reads it, as a player reads the
    // screen.
    u32 handFrom = 0, touched = 0, givenBack = 0;
    u8 memberAtTheRing = 255, heldAtCommand = 255;
    bool united = false, met = false, walkedAfter = false, stop = false;
    f32 zGivenBack = 0;
    test_support::ReplayOptions options;
    options.scriptFolder = folder.path();
    options.stop = &stop;
    options.liveInput = [&](u32 tick) {
        if (!player.Finished()) return player.Next(tick);
        ReplayInput in;
        if (!handFrom) {
            handFrom = tick;
            memberAtTheRing = partyBlock.currentMember & 3;
        }
        if (givenBack)
            // The field is the player's: a step south, off the ring.
            in.keys.set(DOWN);
        else if (touched)
            // The messages, one press every eight ticks.
            in.keys.set(platform::DIK_SPACE, tick % 8 == 0);
        else
            in.keys.set(tick - handFrom < a.asideTicks ? a.aside : a.toward);
        return in;
    };
    options.afterTick = [&](u32 tick) {
        if (tick > RUN_BOUND) stop = true;
        if (!handFrom) return;
        const std::string scene = test_support::CurrentSceneName();
        if (!touched) {
            if (scene == "FieldEventFrame") touched = tick;
        } else if (!givenBack) {
            if (scene == "FieldFrame") {
                givenBack = tick;
                zGivenBack = gameGlobals.playerPosition.z;
                united = partyBlock.partyUnited != 0;
                met = eventInterpreter.TestFlag(mkdemo::FLAG_PARTY_MET);
            } else if (tick - touched > MEETING_BOUND) {
                heldAtCommand = eventInterpreter.GetCommandIndex();
                stop = true;
            }
        } else if (tick - givenBack >= 16) {
            walkedAfter = gameGlobals.playerPosition.z > zGivenBack + 8.0f;
            stop = true;
        }
    };
    test_support::ReplayResult r = test_support::PlayReplay(script, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(player.Finished()) << player.Failure();
    EXPECT_EQ(memberAtTheRing, a.who) << "the one brought to the ring";
    ASSERT_NE(touched, 0u) << "the ring's script never started";
    ASSERT_NE(givenBack, 0u) << "the meeting still ran " << MEETING_BOUND
                             << " ticks after it began, held at its command "
                             << static_cast<int>(heldAtCommand);
    EXPECT_TRUE(united);
    EXPECT_TRUE(met);
    EXPECT_TRUE(walkedAfter) << "the field was given back, but the arrows walk nobody";
}

std::string ArrivalName(const ::testing::TestParamInfo<Arrival>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Arrivals, RingMeeting, ::testing::ValuesIn(ARRIVALS), ArrivalName);

} // namespace
