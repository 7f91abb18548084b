// Replays of the title's music room and controller screen on the demo, with
// their stored digests: the room plays, pauses and steps over the heard
// tracks only, and the controller screen's choices reach the pad once they
// are taken.
#include <gtest/gtest.h>

#include <string>

#include "input/controller.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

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

TEST(TitleRoomsReplay, TheMusicRoomPlaysPausesAndStepsOverTheHeardTracks) {
    ReplayResult r = Play("music_room");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "music_room", r, &message)) << message;

    std::string opened = DigestLine(r.DigestAt(77), "musicroom");
    EXPECT_EQ(DigestLine(r.DigestAt(77), "scene"), "MusicRoomFrame");
    EXPECT_EQ(Field(opened, "track"), "0");
    EXPECT_EQ(Field(opened, "playing"), "0");
    EXPECT_EQ(DigestLine(r.DigestAt(77), "music"), "current 255 map 0 heard 2162699");
    // Paused at 120 and held there; play at 140 goes on from it.
    std::string paused = Field(DigestLine(r.DigestAt(121), "musicroom"), "position");
    EXPECT_NE(paused, "0");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(139), "musicroom"), "position"), paused);
    u32 resumed = static_cast<u32>(std::stoul(Field(DigestLine(r.DigestAt(141), "musicroom"), "position")));
    EXPECT_GT(resumed, std::stoul(paused));
    EXPECT_LT(resumed, std::stoul(paused) + 200);
    // Next: the town's track, playing from its start; stop rewinds it.
    std::string next = DigestLine(r.DigestAt(161), "musicroom");
    EXPECT_EQ(Field(next, "track"), "1");
    EXPECT_EQ(Field(next, "playing"), "1");
    std::string stopped = DigestLine(r.DigestAt(181), "musicroom");
    EXPECT_EQ(Field(stopped, "playing"), "0");
    EXPECT_EQ(Field(stopped, "position"), "0");
    // The fade, then the title; nothing was marked heard.
    EXPECT_NE(Field(DigestLine(r.DigestAt(201), "musicroom"), "fade"), "0");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(214), "musicroom"), "playing"), "0");
    EXPECT_EQ(DigestLine(r.DigestAt(214), "scene"), "MusicRoomFrame");
    EXPECT_EQ(DigestLine(r.DigestAt(215), "scene"), "SetupTitleScene");
    EXPECT_EQ(DigestLine(r.finalDigest, "music").substr(0, 11), "current 255");
}

TEST(TitleRoomsReplay, TheControllerScreensChoicesReachThePadWhenTaken) {
    ControllerConfig taken;
    test_support::ReplayOptions options;
    options.afterTick = [&taken](u32 tick) {
        if (tick == 160) controller.GetConfig(&taken);
    };
    ReplayResult r = Play("pad_config", options);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "pad_config", r, &message)) << message;

    EXPECT_EQ(DigestLine(r.DigestAt(87), "scene"), "PadConfigFrame");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(91), "padconfig"), "mode"), "1");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(97), "padconfig"), "device"), "\"Test");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(110), "padconfig"), "axes"), "1/0");
    EXPECT_EQ(Field(DigestLine(r.DigestAt(131), "padconfig"), "mode"), "4");
    EXPECT_EQ(DigestLine(r.DigestAt(147), "scene"), "PadConfigFrame");
    EXPECT_EQ(DigestLine(r.DigestAt(148), "scene"), "SetupTitleScene");
    EXPECT_EQ(taken.axisForX, 1);
    EXPECT_EQ(taken.axisForZ, 0);
    EXPECT_EQ(taken.buttonMap[5], 0x0002);
    EXPECT_EQ(taken.buttonMap[1], 0x0020);
}

} // namespace
