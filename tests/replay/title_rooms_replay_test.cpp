// Replays of the title's music room and controller screen on the demo, with
// their stored digests: the room plays, pauses and steps over the heard
// tracks only, and the controller screen's choices reach the pad once they
// are taken.
#include <gtest/gtest.h>

#include <string>

#include "base/controller_config.h"
#include "base/file_stream.h"
#include "battle/battle_setup.h"
#include "battle/result_phases.h"
#include "input/controller.h"
#include "mkdemo/field_world.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::ReplayResult;

std::string Field(const std::string& line, const std::string& name) {
    size_t at = line.find(name + " ");
    if (at == std::string::npos) return "";
    size_t from = at + name.size() + 1;
    return line.substr(from, line.find(' ', from) - from);
}

// The tracks the room's system file has heard: the title's, the town's,
// the cellar's, the battle's and the victory's (not the meadow's).
constexpr u8 TITLE_TRACK = 0;
constexpr u32 HEARD = 1u << TITLE_TRACK | 1u << mkdemo::TUNE_MORNING | 1u << mkdemo::TUNE_CELLAR |
                      1u << BATTLE_MUSIC | 1u << VICTORY_MUSIC;

// The system file the music room's replay starts from: those tracks heard,
// no save, no controller and the default assignment.
void WriteHeardSystemFile(const std::string& path) {
    ControllerConfig config;
    FileStream file;
    ASSERT_TRUE(file.Create(path.c_str()));
    bool ok = file.WriteU8(0) && file.WriteU32(HEARD) && file.WriteVarU32(0) &&
              file.WriteU8(config.axisForX) && file.WriteU8(config.axisForZ) && file.WriteU8(config.hatIndex);
    for (u16 bits : config.buttonMap)
        ok = file.WriteU16(bits) && ok;
    ASSERT_TRUE(file.FlushWrite() && ok);
}

u32 Position(const std::string& musicroom) {
    return static_cast<u32>(std::stoul(Field(musicroom, "position")));
}

TEST(TitleRoomsReplay, TheMusicRoomPlaysPausesAndStepsOverTheHeardTracks) {
    // The system file the replay starts from is stored beside it, so that
    // the replay tool plays it alone; it is what the code above writes.
    test_support::TempDir dir;
    WriteHeardSystemFile(dir.path() + "heard.vls");
    std::string bytes, message;
    ASSERT_TRUE(test_support::ReadTextFile(dir.path() + "heard.vls", &bytes));
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", "heard.vls", bytes, nullptr, &message))
        << message;

    ReplayResult r = Play("music_room");
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "music_room", r, &message)) << message;
    // Its moments, in the order of its digest line: the room open, playing,
    // the tick before the pause and after it, the tick before play again
    // and after it, the next track, the one after it, stopped, the fade, the
    // room's last tick and the title's set-up.
    enum {
        OPENED,
        PLAYING,
        BEFORE_PAUSE,
        PAUSED,
        BEFORE_PLAY,
        RESUMED,
        NEXT,
        NEXT_AGAIN,
        STOPPED,
        FADING,
        LAST,
        TITLE,
        MOMENTS
    };
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(MOMENTS));
    auto at = [&r](size_t n) { return r.digests[n].digest; };
    auto room = [&r](size_t n) { return DigestLine(r.digests[n].digest, "musicroom"); };

    EXPECT_EQ(DigestLine(at(OPENED), "scene"), "MusicRoomFrame");
    EXPECT_EQ(Field(room(OPENED), "track"), "0");
    EXPECT_EQ(Field(room(OPENED), "playing"), "0");
    EXPECT_EQ(DigestLine(at(OPENED), "music"), "current 255 map 0 heard " + std::to_string(HEARD));
    EXPECT_EQ(Field(room(PLAYING), "playing"), "1");
    // Paused and held there; play goes on from it.
    EXPECT_EQ(Field(room(BEFORE_PAUSE), "playing"), "1");
    EXPECT_EQ(Field(room(PAUSED), "playing"), "0");
    const u32 paused = Position(room(PAUSED));
    EXPECT_NE(paused, 0u);
    EXPECT_GE(paused, Position(room(BEFORE_PAUSE)));
    EXPECT_GT(r.digests[BEFORE_PLAY].tick, r.digests[PAUSED].tick + 1);
    EXPECT_EQ(Position(room(BEFORE_PLAY)), paused);
    EXPECT_EQ(Field(room(RESUMED), "playing"), "1");
    EXPECT_GT(Position(room(RESUMED)), paused);
    EXPECT_LT(Position(room(RESUMED)), paused + 200);
    // Next: the town's track, playing from its start; again: over the
    // meadow's, never heard, to the cellar's. Stop rewinds it.
    EXPECT_EQ(Field(room(NEXT), "track"), std::to_string(mkdemo::TUNE_MORNING));
    EXPECT_EQ(Field(room(NEXT), "playing"), "1");
    EXPECT_LT(Position(room(NEXT)), paused);
    EXPECT_EQ(HEARD >> mkdemo::TUNE_MEADOWS & 1u, 0u);
    EXPECT_EQ(Field(room(NEXT_AGAIN), "track"), std::to_string(mkdemo::TUNE_CELLAR));
    EXPECT_EQ(Field(room(NEXT_AGAIN), "playing"), "1");
    EXPECT_LT(Position(room(NEXT_AGAIN)), paused);
    EXPECT_EQ(Field(room(STOPPED), "playing"), "0");
    EXPECT_EQ(Field(room(STOPPED), "position"), "0");
    // The fade, then the title; nothing was marked heard.
    EXPECT_NE(Field(room(FADING), "fade"), "0");
    EXPECT_EQ(Field(room(LAST), "playing"), "0");
    EXPECT_EQ(DigestLine(at(LAST), "scene"), "MusicRoomFrame");
    EXPECT_EQ(r.digests[TITLE].tick, r.digests[LAST].tick + 1);
    EXPECT_EQ(DigestLine(at(TITLE), "scene"), "SetupTitleScene");
    EXPECT_EQ(DigestLine(r.finalDigest, "music"), "current 255 map 0 heard " + std::to_string(HEARD));
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "TitleFrame");
}

TEST(TitleRoomsReplay, TheControllerScreensChoicesReachThePadWhenTaken) {
    ControllerConfig taken;
    test_support::ReplayOptions options;
    // The assignment in use as the run ends, on the title.
    options.afterTick = [&taken](u32) { controller.GetConfig(&taken); };
    ReplayResult r = Play("pad_config", options);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "pad_config", r, &message)) << message;
    // Its moments, in the order of its digest line: the screen open, its
    // device list, the pad marked, the pad chosen, the X row's axis list,
    // the Y axis given, the confirm row's button list, button 6 marked and
    // given, the question on leaving, yes and the fade, the screen's last
    // tick and the title's set-up.
    enum {
        OPENED,
        LISTED,
        MARKED,
        CHOSEN,
        AXES_LISTED,
        AXES_GIVEN,
        BUTTONS_LISTED,
        BUTTON_MARKED,
        BUTTON_GIVEN,
        ASKED,
        FADING,
        LAST,
        TITLE,
        MOMENTS
    };
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(MOMENTS));
    auto pad = [&r](size_t n) { return DigestLine(r.digests[n].digest, "padconfig"); };

    EXPECT_EQ(DigestLine(r.digests[OPENED].digest, "scene"), "PadConfigFrame");
    EXPECT_EQ(Field(pad(LISTED), "mode"), "1");
    EXPECT_EQ(Field(pad(CHOSEN), "device"), "\"Test");
    EXPECT_EQ(Field(pad(AXES_LISTED), "axes"), "0/1");
    EXPECT_EQ(Field(pad(AXES_GIVEN), "axes"), "1/0");
    EXPECT_EQ(Field(pad(BUTTON_MARKED), "buttons"), "0001") << "a button marked is not yet given";
    EXPECT_EQ(pad(BUTTON_GIVEN).substr(pad(BUTTON_GIVEN).find("buttons")).substr(0, 37),
              "buttons 0001 0020 0004 0008 0010 0002");
    EXPECT_EQ(Field(pad(ASKED), "mode"), "4");
    EXPECT_NE(Field(pad(FADING), "fade"), "0");
    EXPECT_EQ(DigestLine(r.digests[LAST].digest, "scene"), "PadConfigFrame");
    EXPECT_EQ(r.digests[TITLE].tick, r.digests[LAST].tick + 1);
    EXPECT_EQ(DigestLine(r.digests[TITLE].digest, "scene"), "SetupTitleScene");
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "TitleFrame");
    EXPECT_EQ(taken.axisForX, 1);
    EXPECT_EQ(taken.axisForZ, 0);
    EXPECT_EQ(taken.buttonMap[5], 0x0002);
    EXPECT_EQ(taken.buttonMap[1], 0x0020);
}

} // namespace
