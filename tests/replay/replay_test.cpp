// Replays: the script format, the stick values a recorded run replays, and
// whole runs of the title from a fresh start, checked against their stored
// digests and one stored frame trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/input_devices.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "screens/title.h"
#include "shell/message_loop.h"
#include "stored_replay.h"
#include "support/full_disk.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/own_process.h"
#include "support/replay.h"
#include "support/replay_recorder.h"
#include "support/story_route.h"
#include "support/temp_dir.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::ReplayInput;
using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;

// A disk that takes no more while the game's folder is made ready: the
// message names the file that could not be written and the system's
// reason, where a folder left short would have the game refuse it and the
// run be blamed on its recording.
TEST(ReplayFolder, AFullDiskIsToldAsTheFileAndTheSystemsReason) {
    test_support::TempDir source("vostrelane-replay-source");
    ASSERT_TRUE(source.Write("save.vls", std::string(300, 's')));
    const struct {
        const char* what;
        bool identityThere;
        std::string expected; // with the folder in front of the names
    } cases[] = {
        {"the identity file", false, "cannot write {}Vostrelane.vls: "},
        {"a save brought in", true, "cannot copy the save save.vls to {}Vostrelane_data_3.vls: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir folder("vostrelane-replay-folder");
        if (c.identityThere) {
            ASSERT_TRUE(folder.Write("Vostrelane.vls", "ID=\"Vostrelane\""));
        }
        ReplayScript script;
        script.saves.push_back({3, "save.vls"});
        std::string said;
        int result = test_support::ExitCodeOnFullDisk(
            0,
            [&] {
                std::string error;
                bool ready = test_support::PrepareReplayFolder(script, source.path(), folder.path(), &error);
                std::fputs(error.c_str(), stderr);
                return ready ? 1 : 0;
            },
            &said);
        EXPECT_EQ(result, 0);
        std::string expected = c.expected;
        expected.replace(expected.find("{}"), 2, folder.path());
        EXPECT_EQ(said, expected + std::strerror(EFBIG));
    }
}

TEST(ReplayScriptFormat, ReadsWhatAPersonWrites) {
    const char* text = "# hold Right for 40 ticks, then tap the confirm key\n"
                       "seed 77\n"
                       "data demo   # the demo data\n"
                       "system start sys.vls\n"
                       "pad Test Pad\n"
                       "100 right\n"
                       "+40\n"
                       "+5 Space B3 HatUp X=-10 Y=4\n"
                       "+1\n"
                       "200 Escape\n"
                       "digest 150 100 150\n"
                       "expect scene FieldFrame map dm_10_7 flag 20 flag 3\n";
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript(text, &script, &error)) << error;
    EXPECT_EQ(script.seed, 77u);
    EXPECT_EQ(script.StartTime(), 77u) << "the calendar follows the seed unless given";
    EXPECT_EQ(script.data, "demo");
    EXPECT_EQ(script.system, "start sys.vls");
    EXPECT_EQ(script.padName, "Test Pad");
    ASSERT_EQ(script.changes.size(), 5u);
    EXPECT_EQ(script.EndTick(), 200u);
    EXPECT_EQ(script.digestTicks, (std::vector<u32>{100, 150}));
    EXPECT_EQ(script.expect.scene, "FieldFrame");
    EXPECT_EQ(script.expect.map, "dm_10_7");
    EXPECT_EQ(script.expect.flags, (std::vector<u8>{20, 3}));
    EXPECT_FALSE(script.expect.ended);

    struct Case {
        u32 tick;
        const char* held;
    };
    const Case cases[] = {{1, ""},        {99, ""},        {100, "Right"},
                          {139, "Right"}, {140, ""},       {145, "Space B3 HatUp X=-10 Y=4"},
                          {146, ""},      {200, "Escape"}, {201, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(test_support::FormatReplayInput(script.InputAt(c.tick)), c.held) << "tick " << c.tick;
}

TEST(ReplayScriptFormat, RefusesWhatIsNotAScript) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"seed\n", "line 1: seed needs one number"},
        {"seed 99999999999\n", "line 1: seed needs one number"},
        {"0 Right\n", "line 1: ticks count from 1"},
        {"5\n5 Right\n", "line 2: ticks must increase"},
        {"5 Rigth\n", "line 1: unknown input \"Rigth\""},
        {"5 B1\n", "line 1: \"B1\" needs a pad line first"},
        {"pad P\n5 B33\n", "line 2: bad controller input \"B33\""},
        {"pad P\n5 X=11\n", "line 2: bad controller input \"X=11\""},
        {"hold 5\n", "line 1: unknown line \"hold\""},
        {"digest 0\n", "line 1: bad digest tick \"0\""},
        {"end 0\n", "line 1: end counts ticks from 1"},
        {"data\n", "line 1: data needs a name"},
        {"save 0\n", "line 1: save needs a slot below 15 and a file"},
        {"save 15 a.vls\n", "line 1: save needs a slot below 15 and a file"},
        {"save x a.vls\n", "line 1: save needs a slot below 15 and a file"},
        {"expect\n", "line 1: expect needs what the run ends on"},
        {"expect scene\n", "line 1: scene needs a value"},
        {"expect room 3\n", "line 1: unknown expectation \"room\""},
        {"expect flag 256\n", "line 1: bad flag \"256\""},
    };
    for (const Case& c : cases) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(test_support::ParseReplayScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ReplayScriptFormat, WritesScriptsThatReadBackTheSame) {
    ReplayScript script;
    script.seed = 1700000123;
    script.timeGiven = true;
    script.time = 1700000124;
    script.data = "demo";
    script.saves = {{3, "slot three.vls"}, {0, "walk.vls"}};
    script.pad = true;
    script.padName = "Recorded Pad";
    ReplayInput a;
    a.keys.set(platform::DIK_UP);
    a.keys.set(platform::DIK_LEFT);
    a.buttons = 0x80000001u;
    a.stickX = 7;
    ReplayInput b;
    b.close = true;
    script.changes = {{3, a}, {9, ReplayInput{}}, {12, b}};
    script.digestTicks = {4, 10};
    script.end = 20;
    script.expect = {.scene = "TitleFrame", .map = "dm_21", .flags = {23, 0}, .ended = true};
    std::string text = test_support::FormatReplayScript(script);
    ReplayScript back;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript(text, &back, &error)) << error << "\n" << text;
    EXPECT_EQ(test_support::FormatReplayScript(back), text);
    EXPECT_TRUE(back.InputAt(5).SameHeld(a));
    EXPECT_TRUE(back.InputAt(12).close);
    ASSERT_EQ(back.saves.size(), 2u);
    EXPECT_EQ(back.saves[0].file, "slot three.vls");
    EXPECT_EQ(back.saves[1].slot, 0u);
    EXPECT_EQ(back.expect.flags, (std::vector<u8>{23, 0}));
    EXPECT_TRUE(back.expect.ended);
}

TEST(ReplayTraceFormat, StillPicturesTakeOneLineAndDamagedTracesAreRefused) {
    std::vector<test_support::FrameHash> trace = {{1, 7}, {2, 7}, {3, 7}, {4, 9}, {5, 9}};
    std::string text = test_support::FormatTrace(trace);
    EXPECT_EQ(text, "1 0000000000000007\n4 0000000000000009\n5 0000000000000009\n");
    std::vector<test_support::FrameHash> back;
    ASSERT_TRUE(test_support::ParseTrace(text, &back));
    EXPECT_EQ(test_support::FirstTraceDifference(trace, back), 0u);
    back[2].hash = 8;
    EXPECT_EQ(test_support::FirstTraceDifference(trace, back), 3u);
    back.pop_back();
    back[2].hash = 7;
    EXPECT_EQ(test_support::FirstTraceDifference(trace, back), 5u) << "a trace that ends early";

    const char* damaged[] = {
        "1 00000000000000zz\n",
        "1 -000000000000001\n",
        "1 000000000000001\n",
        "0 0000000000000001\n",
        "5 0000000000000001\n3 0000000000000001\n",
        "1 0000000000000001\n99999999 0000000000000001\n", // past the limit: never expanded
    };
    for (const char* t : damaged)
        EXPECT_FALSE(test_support::ParseTrace(t, &back)) << t;
}

test_support::FrameWords Words(std::vector<std::string> words) {
    return std::make_shared<const std::vector<std::string>>(std::move(words));
}

// The words a frame draws ride on its trace line when they change, and read
// back exactly, whatever bytes they hold.
TEST(ReplayTraceFormat, WordsAreWrittenWhereTheyChangeAndReadBackExactly) {
    const test_support::FrameWords menu = Words({"New Game", "Continue"});
    const test_support::FrameWords odd =
        Words({"say \"hi\"", "back\\slash", "two\nlines", "tab\there", "", "Päärl"});
    std::vector<test_support::FrameHash> trace = {{1, 7, nullptr}, {2, 7, menu},      {3, 8, menu},
                                                  {4, 8, odd},     {5, 8, Words({})}, {6, 9, Words({})}};
    std::string text = test_support::FormatTrace(trace);
    EXPECT_EQ(text, "1 0000000000000007\n"
                    "2 0000000000000007 words \"New Game\" \"Continue\"\n"
                    "3 0000000000000008\n"
                    "4 0000000000000008 words \"say \\\"hi\\\"\" \"back\\\\slash\" \"two\\nlines\" "
                    "\"tab\\x09here\" \"\" \"Päärl\"\n"
                    "5 0000000000000008 words\n"
                    "6 0000000000000009\n");
    std::vector<test_support::FrameHash> back;
    ASSERT_TRUE(test_support::ParseTrace(text, &back));
    ASSERT_EQ(back.size(), trace.size());
    for (size_t i = 0; i < trace.size(); ++i)
        EXPECT_TRUE(test_support::SameWords(back[i].words, trace[i].words)) << "tick " << trace[i].tick;
    // The ticks between two lines draw the words of the first.
    ASSERT_TRUE(test_support::ParseTrace("1 0000000000000001 words \"a\"\n4 0000000000000002\n", &back));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(*back[2].words, std::vector<std::string>{"a"});
    EXPECT_EQ(*back[3].words, std::vector<std::string>{"a"});

    const char* damaged[] = {
        "1 0000000000000001 junk\n",
        "1 0000000000000001 words \"open\n",
        "1 0000000000000001 words \"a\"\"b\"\n",
        "1 0000000000000001 words\"a\"\n",
        "1 0000000000000001 words \"\\q\"\n",
        "1 0000000000000001 words \"\\x4\"\n",
        "1 0000000000000001 words bare\n",
    };
    for (const char* t : damaged)
        EXPECT_FALSE(test_support::ParseTrace(t, &back)) << t;
}

// Where the pictures first differ, the message says what the words drawn
// there and after say of it.
TEST(ReplayTraceFormat, TheWordsOfTheTickThatDiffersNameWhatMoved) {
    const auto menu = Words({"New Game", "Continue", "Quit"});
    const std::vector<test_support::FrameHash> recorded = {
        {1, 1, menu}, {2, 2, menu}, {3, 3, menu}, {4, 4, menu}};
    struct Case {
        const char* what;
        std::vector<test_support::FrameHash> now;
        u32 tick;
        std::string says;
    };
    const Case cases[] = {
        {"a word replaced",
         {{1, 1, menu}, {2, 5, Words({"New Game", "Load", "Quit"})}},
         2,
         "\n  the frame draws other words than recorded:\n    recorded, not drawn now: \"Continue\"\n"
         "    drawn now, not recorded: \"Load\""},
        {"a word gone",
         {{1, 1, menu}, {2, 5, Words({"New Game", "Quit"})}},
         2,
         "\n  the frame draws other words than recorded:\n    recorded, not drawn now: \"Continue\""},
        {"the same words in another order",
         {{1, 5, Words({"Quit", "New Game", "Continue"})}},
         1,
         "\n  the frame draws other words than recorded:\n    the same words in another order:\n"
         "      recorded \"New Game\" \"Continue\" \"Quit\"\n      now      \"Quit\" \"New Game\" "
         "\"Continue\""},
        {"the same words, other words later",
         {{1, 1, menu}, {2, 5, menu}, {3, 6, menu}, {4, 7, Words({"New Game", "Continue"})}},
         2,
         "\n  the frame draws the words \"New Game\" \"Continue\" \"Quit\", as recorded: what differs is not "
         "text\n  the words first differ at tick 4:\n    recorded, not drawn now: \"Quit\""},
        {"the run ended early",
         {{1, 1, menu}},
         2,
         "\n  the run ended before this tick; the frame recorded draws the words \"New Game\" \"Continue\" "
         "\"Quit\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test_support::TraceWordsDifference(recorded, c.now, c.tick), c.says) << c.what;
    // A trace written before words were taken.
    const std::vector<test_support::FrameHash> bare = {{1, 1, nullptr}, {2, 2, nullptr}};
    EXPECT_EQ(test_support::TraceWordsDifference(bare, {{1, 1, menu}, {2, 5, menu}}, 2),
              "\n  the stored trace holds no words; now the frame draws the words \"New Game\" \"Continue\" "
              "\"Quit\"");
    EXPECT_EQ(test_support::TraceWordsDifference(bare, {{1, 1, nullptr}, {2, 5, nullptr}}, 2), "");
}

// A stored trace that differs from the run names the tick and the words that
// moved in the message of the check.
TEST(ReplayTraceFormat, AStoredTraceThatDiffersSaysWhichWordsMoved) {
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    if (update && std::string(update) == "1")
        GTEST_SKIP() << "under VOSTRELANE_UPDATE_GOLDENS=1 a stored trace is written, not compared";
    test_support::TempDir dir;
    const std::vector<test_support::FrameHash> stored = {
        {1, 1, Words({"HP 132/132"})}, {2, 2, Words({"HP 132/132"})}, {3, 3, Words({"HP 120/132"})}};
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    ASSERT_TRUE(dir.Write("run.trace", test_support::FormatTrace(stored)));
    ReplayResult run;
    run.ok = true;
    run.trace = {{1, 1, Words({"HP 132/132"})}, {2, 2, Words({"HP 132/132"})}, {3, 9, Words({"HP 110/132"})}};
    std::string message;
    EXPECT_FALSE(test_support::MatchesStoredTrace(folder, "run", run, run.trace, &message));
    EXPECT_NE(message.find("run.trace: the picture differs first at tick 3\n"), std::string::npos) << message;
    EXPECT_NE(
        message.find("recorded, not drawn now: \"HP 120/132\"\n    drawn now, not recorded: \"HP 110/132\""),
        std::string::npos)
        << message;
}

// A stored digest that differs names its first differing line, then every
// other record of that digest that differs (a hash's values beside it, a
// record only one side has), and nothing of the digests after it.
TEST(DigestFormat, ADifferenceListsTheDifferingValuesOfItsDigestFirstDifferenceFirst) {
    const std::string expected =
        "@ tick 10\nmember0: hp 90/132\nbattle: combatants 1111\n"
        "@ tick 20\nmember0: hp 80/132\nmember1: hp 132/132\nbattle: combatants 2222\n"
        "combatant0: hp 80/132 at 403.000\ncombatant4: hp 150/190 at 420.000\n"
        "@ end 30\nmember0: hp 70/132\n";
    const std::string actual = "@ tick 10\nmember0: hp 90/132\nbattle: combatants 1111\n"
                               "@ tick 20\nmember0: hp 76/132\nmember1: hp 132/132\nbattle: combatants 3333\n"
                               "combatant0: hp 76/132 at 403.000\ncombatant4: hp 140/190 at 420.000\n"
                               "shop: level 1\n@ end 30\nmember0: hp 60/132\n";
    EXPECT_EQ(test_support::FirstDifference(expected, actual),
              "line 5 (@ tick 20):\n"
              "  expected member0: hp 80/132\n  actual   member0: hp 76/132\n"
              " and further in the same digest:\n"
              "  expected battle: combatants 2222\n  actual   battle: combatants 3333\n"
              "  expected combatant0: hp 80/132 at 403.000\n  actual   combatant0: hp 76/132 at 403.000\n"
              "  expected combatant4: hp 150/190 at 420.000\n  actual   combatant4: hp 140/190 at 420.000\n"
              "  expected (nothing)\n  actual   shop: level 1");
    EXPECT_EQ(test_support::FirstDifference(expected, expected), "");
    // A moment recorded at another tick: the records of both say what moved.
    EXPECT_EQ(test_support::FirstDifference("@ tick 670 battle\nbattlemenu: sub 1\n@ end 700\na: 1\n",
                                            "@ tick 673 battle\nbattlemenu: sub 0\n@ end 700\na: 1\n"),
              "line 1:\n  expected @ tick 670 battle\n  actual   @ tick 673 battle\n"
              " the expected digest holds:\n  battlemenu: sub 1\n the actual one:\n  battlemenu: sub 0");
    // One digest ending early: the missing line is the difference.
    EXPECT_EQ(test_support::FirstDifference("a: 1\n", "a: 1\nb: 2\n"),
              "line 2:\n  expected (nothing)\n  actual   b: 2");
}

// A recorded stick value goes back in as raw travel: through the devices'
// dead zone and saturation it must read as the very value recorded.
// A stored run that differs says how a change meant to move it is carried
// through: its program's update, once, however many of its files differ.
TEST(DigestFormat, AStoredRunThatDiffersNamesTheUpdateThatWritesItAnewOnce) {
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    if (update && std::string(update) == "1")
        GTEST_SKIP() << "under the update the made-up run would be written over the stored title_ring";
    const std::string advice = "from build/ci/tests run env $(cat test_environment.txt) "
                               "VOSTRELANE_UPDATE_GOLDENS=1 ../bin/test_replay twice";
    ReplayResult run;
    run.ok = true;
    run.digests = {{1, "scene: nowhere\n"}};
    run.finalDigest = "scene: nowhere\n";
    run.trace = {{1, 0x1234, nullptr}};
    std::string message;
    ASSERT_FALSE(test_support::MatchesStoredDigests("replay", "title_ring", run, &message));
    EXPECT_NE(message.find(advice), std::string::npos) << message;
    ASSERT_FALSE(test_support::MatchesStoredTrace("replay", "title_ring", run, run.trace, &message));
    EXPECT_NE(message.find(advice), std::string::npos) << message;
    ASSERT_FALSE(test_support::MatchesStoredRun("replay", "title_ring", run, &message));
    const size_t first = message.find(advice);
    ASSERT_NE(first, std::string::npos) << message;
    EXPECT_EQ(message.find(advice, first + 1), std::string::npos) << "said once\n" << message;
    EXPECT_LT(message.find(".digest differs"), first) << message;
    EXPECT_LT(message.find(".trace: the picture differs"), first) << message;
}

TEST(ReplayStick, EveryValueReadsBackThroughTheDevices) {
    platform::ClearInjectedInput();
    u32 pad = platform::AttachFakeJoystick("Stick Pad");
    {
        InputDevices devices;
        ASSERT_TRUE(devices.EnumJoysticks());
        devices.OpenJoystick(0);
        ASSERT_NE(devices.joystick, nullptr);
        for (i32 v = -JOYSTICK_AXIS_RANGE; v <= JOYSTICK_AXIS_RANGE; ++v) {
            platform::FakeJoystickInput input;
            input.axes[0] = test_support::StickTravel(static_cast<i8>(v));
            input.axes[1] = test_support::StickTravel(static_cast<i8>(-v));
            platform::SetFakeJoystickInput(pad, input);
            devices.ResetState();
            devices.Poll();
            EXPECT_EQ(devices.GetAxisX(), v);
            EXPECT_EQ(devices.GetAxisY(), -v);
        }
        // What a tick read goes back in as the same held input.
        const u8 hats[] = {0,
                           platform::HAT_UP,
                           platform::HAT_UP | platform::HAT_RIGHT,
                           platform::HAT_RIGHT,
                           platform::HAT_DOWN | platform::HAT_RIGHT,
                           platform::HAT_DOWN,
                           platform::HAT_DOWN | platform::HAT_LEFT,
                           platform::HAT_LEFT,
                           platform::HAT_UP | platform::HAT_LEFT};
        for (u8 hat : hats) {
            ReplayInput held;
            held.hat = hat;
            held.buttons = 0x80000005u | (static_cast<u32>(hat) << 8);
            held.stickX = static_cast<i8>(hat % 21 - 10);
            held.stickY = 3;
            platform::FakeJoystickInput input;
            input.hats[0] = held.hat;
            input.buttons = held.buttons;
            input.axes[0] = test_support::StickTravel(held.stickX);
            input.axes[1] = test_support::StickTravel(held.stickY);
            platform::SetFakeJoystickInput(pad, input);
            devices.ResetState();
            devices.Poll();
            ReplayInput read = test_support::InputFromDevices(devices);
            EXPECT_TRUE(read.SameHeld(held))
                << test_support::FormatReplayInput(read) << " for " << test_support::FormatReplayInput(held);
        }
    }
    platform::ClearInjectedInput();
}

// The demo started in game's folder as a replay starts it, recorded from
// its first tick.
void StartRecordedDemo(test_support::GameFixture& game, test_support::ReplayRecorder& recorder) {
    ReplayScript start;
    start.data = "demo";
    std::string error;
    ASSERT_TRUE(test_support::PrepareReplayFolder(start, "", game.dir.path(), &error)) << error;
    platform::SetInputInjection(true);
    game.Start();
    recorder.Install();
}

// A run played live with keys tapped and held between ticks, recorded, and
// played again from its script: the same ticks, the same state.
TEST(ReplayRecording, ARecordedRunReplaysToTheSameState) {
    std::string liveDigest;
    u32 liveTicks = 0;
    test_support::ReplayScript recorded;
    {
        test_support::GameFixture game;
        test_support::ReplayRecorder recorder(1700000000);
        ASSERT_NO_FATAL_FAILURE(StartRecordedDemo(game, recorder));
        game.Tick(9);
        game.TapKey(platform::DIK_SPACE); // skips the opening
        game.Tick(30);
        game.HoldKey(platform::DIK_RIGHT, true);
        game.Tick(20);
        game.HoldKey(platform::DIK_UP, true); // a diagonal
        game.Tick(3);
        game.HoldKey(platform::DIK_RIGHT, false);
        game.HoldKey(platform::DIK_UP, false);
        game.Tick(9);
        game.HoldKey(platform::DIK_LEFT, true);
        game.HoldKey(platform::DIK_X, true); // shares its bit with Back
        game.Tick(4);
        game.HoldKey(platform::DIK_X, false);
        game.Tick(40);
        game.HoldKey(platform::DIK_LEFT, false);
        game.TapKey(platform::DIK_RETURN);
        game.Tick(5);
        platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
        game.Tick(1);
        ASSERT_TRUE(game.shell.Ended());
        liveTicks = recorder.Ticks();
        liveDigest = test_support::GameDigest();
        recorded = recorder.Finish();
    }
    recorded.data = "demo";
    ASSERT_EQ(recorded.seed, 1700000000u);
    ASSERT_GE(recorded.changes.size(), 8u);
    EXPECT_TRUE(recorded.changes.back().input.escape);
    // Through the text of the script, as the tool writes and reads it.
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript(test_support::FormatReplayScript(recorded), &script, &error))
        << error;
    ReplayResult replayed = test_support::PlayReplay(script);
    ASSERT_TRUE(replayed.ok) << replayed.error;
    EXPECT_TRUE(replayed.ended);
    EXPECT_EQ(replayed.ticks, liveTicks);
    EXPECT_EQ(test_support::FirstDifference(liveDigest, replayed.finalDigest), "");
}

// The quit chosen on the title, recorded as a person plays it: the game
// closes itself in the tick that runs the quit, the recording ends with
// that tick, and the script plays back to the game ended there, through
// the recorder's own end and the text the tool writes.
TEST(ReplayRecording, AGameThatClosesItselfPlaysBackToTheTickItEndedOn) {
    u32 liveTicks = 0;
    test_support::ReplayScript recorded;
    {
        test_support::GameFixture game;
        test_support::ReplayRecorder recorder(12345);
        ASSERT_NO_FATAL_FAILURE(StartRecordedDemo(game, recorder));
        game.Tick(9);
        game.TapKey(platform::DIK_SPACE); // skips the opening
        game.Tick(29);
        game.TapKey(platform::DIK_LEFT); // new game to quit
        game.Tick(19);
        game.TapKey(platform::DIK_SPACE);
        for (u32 n = 0; n < 300 && !game.shell.Ended(); ++n)
            game.Tick(1);
        ASSERT_TRUE(game.shell.Ended()) << "the quit closes the game";
        liveTicks = recorder.Ticks();
        recorded = recorder.Finish();
    }
    recorded.data = "demo";
    recorded.expect.ended = true;
    EXPECT_EQ(recorded.EndTick(), liveTicks) << "the game's own close is no input of the script";
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript(test_support::FormatReplayScript(recorded), &script, &error))
        << error;
    ReplayResult replayed = test_support::PlayReplay(script);
    ASSERT_TRUE(replayed.ok) << replayed.error;
    EXPECT_EQ(replayed.offRecord, "");
    EXPECT_TRUE(replayed.ended);
    EXPECT_EQ(replayed.ticks, liveTicks);
}

// A run whose input a callback gives tick by tick, seeing the state the
// tick before left: what it played is a script that replays to the same
// ticks and state. One run stops itself on a state it sees; one ends on
// the Escape press it gave, kept on its tick.
TEST(ReplayLiveInput, ARunPlayedLiveIsTheScriptItGivesBack) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "ended by Escape" : "stopped by the caller");
        ReplayScript start;
        start.seed = 4242;
        start.data = "demo";
        bool stop = false;
        u32 fieldAt = 0;
        test_support::ReplayOptions live;
        live.stop = &stop;
        live.liveInput = [&](u32 tick) {
            test_support::ReplayInput in;
            const std::string scene = test_support::CurrentSceneName();
            if (scene == "TitleFrame" && tick % 10 == 0) in.keys.set(platform::DIK_SPACE);
            if (scene == "FieldFrame") {
                if (!fieldAt) fieldAt = tick;
                // A walk with a diagonal in it, west, away from the
                // waystone, then Escape or the stop.
                if (tick < fieldAt + 12) in.keys.set(platform::DIK_LEFT);
                if (tick > fieldAt + 8 && tick < fieldAt + 16) in.keys.set(platform::DIK_UP);
                if (tick == fieldAt + 20) {
                    in.escape = escape;
                    stop = !escape;
                }
            }
            return in;
        };
        ReplayResult played = test_support::PlayReplay(start, live);
        ASSERT_TRUE(played.ok) << played.error;
        ASSERT_NE(fieldAt, 0u) << "the new game's field was never reached";
        EXPECT_EQ(played.ended, escape);
        if (!escape) {
            EXPECT_EQ(played.ticks, fieldAt + 19) << "the tick that saw the stop was the last";
        }
        // Escape is taken before the tick it was given for, which never runs:
        // the script holds that tick as its end, as a written one would.
        const u32 end = escape ? played.ticks + 1 : played.ticks;
        EXPECT_EQ(played.played.end, end);
        EXPECT_EQ(played.played.seed, 4242u);
        ASSERT_FALSE(played.played.changes.empty());
        EXPECT_LE(played.played.changes.back().tick, end) << "nothing past the last tick played";
        EXPECT_EQ(played.played.changes.back().input.escape, escape);

        ReplayScript script;
        std::string error;
        ASSERT_TRUE(
            test_support::ParseReplayScript(test_support::FormatReplayScript(played.played), &script, &error))
            << error;
        ReplayResult replayed = test_support::PlayReplay(script);
        ASSERT_TRUE(replayed.ok) << replayed.error;
        EXPECT_EQ(replayed.ticks, played.ticks);
        EXPECT_EQ(replayed.ended, played.ended);
        EXPECT_EQ(test_support::FirstDifference(played.finalDigest, replayed.finalDigest), "");
    }
}

// A replay with a controller, then a run without one: the second finds
// none, whether it is recorded live or played from a script.
TEST(ReplayRecording, AControllerOfAnEarlierReplayIsGoneFromTheNextGame) {
    ReplayScript withPad;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript("seed 5\ndata demo\npad Test Pad\n3 B2\n+1\nend 6\n",
                                                &withPad, &error))
        << error;
    ReplayResult padded = test_support::PlayReplay(withPad);
    ASSERT_TRUE(padded.ok) << padded.error;
    EXPECT_EQ(inputDevices.GetJoystickCount(), 0u) << "the controller list of the replay is gone with it";

    test_support::GameFixture game;
    test_support::ReplayRecorder recorder(1700000000);
    ASSERT_NO_FATAL_FAILURE(StartRecordedDemo(game, recorder));
    game.Tick(3);
    ReplayScript recorded = recorder.Finish();
    EXPECT_FALSE(recorded.pad) << recorded.padName;
}

// Where a run ends is checked against its expect line: the scene, the map,
// each flag, and whether the game went on to the end tick or closed itself.
TEST(ReplayEnd, ARunOffItsRecordSaysWhereItEndedAndHowToPlayItAgain) {
    // The title left alone until tick 30; the quit chosen, which closes the
    // game at tick 85 of 150.
    const std::string title = "seed 12345\ndata demo\nend 30\n";
    const std::string quit = "seed 12345\ndata demo\n10 Space\n+1\n40 Left\n+1\n60 Space\n+1\nend 150\n";
    struct Case {
        std::string script;
        const char* ended; // "" as recorded, else the end the message gives
    };
    const Case cases[] = {
        {title + "expect scene TitleFrame", ""},
        {title + "expect scene FieldFrame map dm_10_7",
         "it was to end on scene FieldFrame, map dm_10_7, the game running at tick 30, and ended on scene "
         "TitleFrame, map (none), the game running at tick 30."},
        {title + "expect scene TitleFrame flag 20 flag 0",
         "ended on scene TitleFrame, the game running at tick 30, flag 20 not set, flag 0 not set."},
        {title + "expect ended", "it was to end on the game ended at tick 30, and ended on the game running"},
        {quit + "expect ended", ""},
        {quit + "expect scene TitleFrame",
         "the game running at tick 150, and ended on scene TitleFrame, the game ended at tick 85."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ReplayScript script;
        std::string error;
        ASSERT_TRUE(test_support::ParseReplayScript(c.script, &script, &error)) << error;
        ReplayResult r = test_support::PlayReplay(script);
        ASSERT_TRUE(r.ok) << r.error;
        if (!*c.ended) {
            EXPECT_EQ(r.offRecord, "");
            continue;
        }
        EXPECT_NE(r.offRecord.find(c.ended), std::string::npos) << r.offRecord;
        EXPECT_EQ(r.offRecord.rfind("the replay made by the test did not end as it was recorded: ", 0), 0u)
            << r.offRecord;
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "the test's script has to be changed", r.offRecord);
    }
}

// The advice a run off its record gives is the way its kind of input is
// made again: a stored replay played by hand is played again in a window,
// one the route player wrote is written anew by its test's update, and one
// a test wrote in code is changed there. Each says only its own way.
TEST(ReplayEnd, EachKindOfReplayIsToldHowItsInputIsMadeAgain) {
    const std::string stored = std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/replay/replays/";
    const char* const HAND = "in a window (build/ci/bin/replay record tests/replay/replays/by_hand.replay";
    const char* const ROUTE = "run WholePathReplay.TheWardensFightIsDrawnFrameByFrameAsItWasRecorded with "
                              "VOSTRELANE_UPDATE_GOLDENS=1";
    const char* const CODE = "the test's script has to be changed";
    struct Case {
        std::string file;
        const char* advice;
    };
    const Case cases[] = {
        {stored + "by_hand.replay", HAND},
        {stored + "../replays/whole_path_boss.replay", ROUTE},
        {"", CODE},
    };
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript("seed 12345\ndata demo\nend 30\n", &script, &error)) << error;
    const test_support::ReplayEnd ended = {.ended = true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        script.file = c.file;
        const std::string message = test_support::CheckReplayEnd(script, ended, 30, false);
        for (const char* advice : {HAND, ROUTE, CODE})
            if (advice == c.advice)
                EXPECT_PRED_FORMAT2(::testing::IsSubstring, advice, message);
            else
                EXPECT_PRED_FORMAT2(::testing::IsNotSubstring, advice, message);
        EXPECT_EQ(c.advice == ROUTE, message.find("no update can repair") == std::string::npos) << message;
    }

    // The route player's replays are the stored ones it says it wrote, and
    // each names a test of this program that writes it.
    const std::filesystem::path folder(stored);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".replay") continue;
        std::string text;
        ASSERT_TRUE(test_support::ReadTextFile(entry.path().string(), &text));
        EXPECT_EQ(text.find("# Recorded by the route player") != std::string::npos,
                  test_support::RouteReplayAt(entry.path().string()) != nullptr)
            << entry.path().filename();
    }
    for (const test_support::RouteReplay& r : test_support::RouteReplays()) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(std::filesystem::exists(folder / (std::string(r.name) + ".replay")));
        bool found = false;
        const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
        for (int i = 0; i < program.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *program.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j)
                found = found || std::string(suite.name()) + "." + suite.GetTestInfo(j)->name() == r.madeBy;
        }
        EXPECT_TRUE(found) << r.madeBy << " is no test of this program";
    }
}

// A route replay's advice is the test that writes it: each test the table
// names, run as an update that only notes what it would write, writes the
// replays that name it, so following the advice of one replay rewrites
// that replay and not another's.
TEST(ReplayEnd, EachRouteReplaysAdviceNamesTheTestThatWritesIt) {
    std::vector<std::string> tests;
    for (const test_support::RouteReplay& r : test_support::RouteReplays())
        if (std::find(tests.begin(), tests.end(), r.madeBy) == tests.end()) tests.push_back(r.madeBy);
    for (const std::string& test : tests) {
        SCOPED_TRACE(test);
        test_support::TempDir dir;
        const std::string note = dir.File("writes.txt");
        test_support::OwnProcess process;
        process.set = {{"VOSTRELANE_ROUTE_WRITES", note}};
        process.unset = {"VOSTRELANE_UPDATE_GOLDENS"};
        process.seconds = 600;
        test_support::RunInOwnProcess(test.c_str(), process);
        std::string text;
        test_support::ReadTextFile(note, &text);
        for (const test_support::RouteReplay& r : test_support::RouteReplays()) {
            if (r.madeBy != test) continue;
            EXPECT_NE(("\n" + text).find("\n" + std::string(r.name) + "\n"), std::string::npos)
                << r.name << ".replay names " << test << ", which writes only:\n"
                << text;
        }
    }
}

// Every stored replay, played from its file as the replay tool plays it
// (its data, system file and saves named by the script and stored beside
// it), ends where it was recorded to and gives its stored digests.
TEST(StoredReplays, EachPlaysFromItsFileAloneAndGivesItsStoredDigests) {
    const std::filesystem::path folder = std::filesystem::path(VOSTRELANE_TEST_SOURCE_DIR) / "replay/replays";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".replay") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 9u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ReplayScript script;
        ReplayOptions options;
        std::string message;
        ASSERT_TRUE(
            test_support::LoadReplayFile((folder / (name + ".replay")).string(), &script, &options, &message))
            << message;
        // Without it, an update could write the digests of a run gone astray.
        EXPECT_TRUE(script.expect.Given()) << "no expect line: where was the run recorded to end?";
        ReplayResult r = test_support::PlayReplay(script, options);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(test_support::MatchesStoredDigests("replay", name, r, &message)) << message;
    }
}

class TitleReplay : public ::testing::Test {
  protected:
    void ExpectStored(const std::string& name, const ReplayResult& result) {
        std::string message;
        EXPECT_TRUE(test_support::MatchesStoredDigests("replay", name, result, &message)) << message;
    }
    // The stored title_ring as an update leaves it, for a test that changes
    // it before playing it.
    void LoadRing(ReplayScript* script, ReplayOptions* options) {
        std::string message;
        ASSERT_TRUE(test_support::LoadTestReplay("replay", "title_ring", script, options, &message))
            << message;
        replay_test::RewriteRouteReplay("title_ring", *script);
        ASSERT_TRUE(test_support::LoadTestReplay("replay", "title_ring", script, options, &message))
            << message;
    }
};

std::string TitleLine(u8 page, u8 entry, u8 target, i8 step, u32 counter) {
    return "page " + std::to_string(page) + " entry " + std::to_string(entry) + " target " +
           std::to_string(target) + " step " + std::to_string(step) + " counter " + std::to_string(counter) +
           " saves 0 pad 0";
}

// The play time the digest's time line gives.
u32 PlayTime(const std::string& digest) {
    const std::string time = DigestLine(digest, "time");
    return static_cast<u32>(std::stoul(time.substr(std::string("play ").size())));
}

TEST_F(TitleReplay, OpeningPagesLeftAloneUntilTheRingShows) {
    ReplayResult r = Play("title_opening");
    ExpectStored("title_opening", r);
    // Its moments, in the order of its digest line: the notice's first two
    // ticks, its last, the address's first and last, the menu's first, and
    // the menu's fade-in's last tick.
    enum { NOTICE, NOTICE_ON, NOTICE_LAST, ADDRESS, ADDRESS_LAST, MENU, FADED_IN, MOMENTS };
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(MOMENTS));
    auto title = [&r](size_t n) { return DigestLine(r.digests[n].digest, "title"); };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(DigestLine(r.digests[NOTICE].digest, "scene"), "TitleFrame")
        << "the set-up tick hands over to the title's frame";
    EXPECT_EQ(tick(NOTICE), 1u);
    EXPECT_EQ(title(NOTICE), TitleLine(TITLE_PAGE_NOTICE, 0, 0, 0, 0));
    EXPECT_EQ(tick(NOTICE_ON), tick(NOTICE) + 1);
    EXPECT_EQ(title(NOTICE_ON), TitleLine(TITLE_PAGE_NOTICE, 0, 0, 0, 1));
    // Each page counts its own ticks from 0 and hands over the tick after
    // its last; both pages run as long.
    const u32 page = tick(ADDRESS) - tick(NOTICE);
    EXPECT_GT(page, 1u);
    EXPECT_EQ(tick(NOTICE_LAST) + 1, tick(ADDRESS));
    EXPECT_EQ(title(NOTICE_LAST), TitleLine(TITLE_PAGE_NOTICE, 0, 0, 0, page - 1));
    EXPECT_EQ(title(ADDRESS), TitleLine(TITLE_PAGE_ADDRESS, 0, 0, 0, 0));
    EXPECT_EQ(tick(MENU) - tick(ADDRESS), page);
    EXPECT_EQ(tick(ADDRESS_LAST) + 1, tick(MENU));
    EXPECT_EQ(title(ADDRESS_LAST), TitleLine(TITLE_PAGE_ADDRESS, 0, 0, 0, page - 1));
    EXPECT_EQ(title(MENU), TitleLine(TITLE_PAGE_MENU, 0, 0, 0, 0));
    // The menu fades in a tick at a time and then stands, the ring still on
    // new game, to the end.
    const u32 fade = tick(FADED_IN) - tick(MENU);
    EXPECT_GT(fade, 1u);
    EXPECT_EQ(title(FADED_IN), TitleLine(TITLE_PAGE_MENU, 0, 0, 0, fade));
    EXPECT_GT(r.ticks, tick(FADED_IN) + 1);
    EXPECT_EQ(DigestLine(r.finalDigest, "title"), TitleLine(TITLE_PAGE_MENU, 0, 0, 0, fade + 1));
    EXPECT_EQ(PlayTime(r.finalDigest), r.ticks);
}

// title_ring's moments, in the order of its digest line: Right's first two
// ticks held, its first turn's end, the repeat's turn under way, the tick
// Right is let go; Left's first tick held, the tick it is let go.
enum RingMoment { RIGHT, RIGHT_TURNING, TURNED, REPEATING, RIGHT_GONE, LEFT, LEFT_GONE, RING_MOMENTS };

TEST_F(TitleReplay, RingTurnsBothWaysWithTheMenuRepeat) {
    struct Ring {
        u8 entry = 0, target = 0;
        i8 step = 0;
    };
    std::vector<Ring> ring; // by tick
    ReplayOptions options;
    options.afterTick = [&ring](u32 tick) {
        if (ring.size() <= tick) ring.resize(tick + 1);
        ring[tick] = {titleState.RingEntry(), titleState.TargetEntry(), titleState.RotationStep()};
    };
    ReplayResult r = Play("title_ring", options);
    ExpectStored("title_ring", r);
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(RING_MOMENTS));
    ASSERT_EQ(ring.size(), r.ticks + 1);
    auto at = [&r](size_t n) { return DigestLine(r.digests[n].digest, "title").substr(7, 24); };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };
    // Right from new game turns to the music room (no save, no controller),
    // the tick it is pressed; Left turns back the tick it is pressed.
    EXPECT_EQ(at(RIGHT), "entry 0 target 2 step 1 ");
    EXPECT_EQ(at(RIGHT_TURNING), "entry 0 target 2 step 2 ");
    EXPECT_EQ(tick(RIGHT_TURNING), tick(RIGHT) + 1);
    EXPECT_EQ(at(LEFT).substr(at(LEFT).find("step")), "step -1");

    // The turns each key starts while it is held: each to the next entry
    // there is (new game, the music room, quit), the first at once, the
    // second once the repeat's delay is over, the rest a repeat's period
    // apart; none once the key is let go.
    struct Turn {
        u32 start, end; // the tick of its first step and of its arrival
        u8 from, to;
    };
    auto turnsIn = [&ring](u32 from, u32 to) {
        std::vector<Turn> turns;
        for (u32 t = from; t < to && t < ring.size(); ++t) {
            if (ring[t].step == 0 || ring[t - 1].step != 0) continue;
            u32 end = t;
            while (end < ring.size() && ring[end].step != 0)
                ++end;
            turns.push_back({t, end, ring[t].entry, ring[t].target});
        }
        return turns;
    };
    const u8 ENTRIES[] = {TITLE_NEW_GAME, TITLE_MUSIC_ROOM, TITLE_QUIT};
    auto expectRepeat = [&](const std::vector<Turn>& turns, int way) {
        ASSERT_GE(turns.size(), 3u) << "held long enough for the repeat to turn the ring twice";
        for (size_t i = 0; i < turns.size(); ++i) {
            SCOPED_TRACE(turns[i].start);
            size_t from =
                std::find(std::begin(ENTRIES), std::end(ENTRIES), turns[i].from) - std::begin(ENTRIES);
            ASSERT_LT(from, std::size(ENTRIES));
            EXPECT_EQ(turns[i].to, ENTRIES[(from + std::size(ENTRIES) + way) % std::size(ENTRIES)]);
            if (i > 0) {
                EXPECT_EQ(turns[i].from, turns[i - 1].to);
            }
            if (turns[i].end < ring.size()) {
                EXPECT_EQ(ring[turns[i].end].entry, turns[i].to);
            }
            for (u32 t = turns[i].start; t < turns[i].end; ++t)
                EXPECT_EQ(ring[t].step, way * static_cast<i32>(t - turns[i].start + 1)) << t;
        }
        const u32 delay = turns[1].start - turns[0].end;
        for (size_t i = 2; i < turns.size(); ++i)
            EXPECT_LT(turns[i].start - turns[i - 1].end, delay) << i;
        for (size_t i = 3; i < turns.size(); ++i)
            EXPECT_EQ(turns[i].start - turns[i - 1].end, turns[2].start - turns[1].end) << i;
    };
    const std::vector<Turn> right = turnsIn(tick(RIGHT), tick(RIGHT_GONE));
    const std::vector<Turn> left = turnsIn(tick(LEFT), tick(LEFT_GONE));
    ASSERT_FALSE(right.empty());
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(right[0].start, tick(RIGHT));
    EXPECT_EQ(left[0].start, tick(LEFT));
    expectRepeat(right, 1);
    expectRepeat(left, -1);
    // Both ways wait as long before the repeat.
    if (right.size() > 1 && left.size() > 1) {
        EXPECT_EQ(right[1].start - right[0].end, left[1].start - left[0].end);
    }
    EXPECT_TRUE(turnsIn(tick(RIGHT_GONE), tick(LEFT)).empty()) << "let go, the ring only ends its turn";
    EXPECT_TRUE(turnsIn(tick(LEFT_GONE), r.ticks + 1).empty());
    // Left turns on from where Right left the ring, which stands where Left
    // left it.
    EXPECT_EQ(left[0].from, right.back().to);
    EXPECT_EQ(DigestLine(r.finalDigest, "title").substr(0, 30),
              "page 2 entry " + std::to_string(left.back().to) + " target " + std::to_string(left.back().to) +
                  " step 0");
}

TEST_F(TitleReplay, QuitChosenClosesTheGame) {
    ReplayResult r = Play("title_quit");
    ExpectStored("title_quit", r);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exitCode, 0);
    // Its moments, in the order of its digest line: the confirm on quit,
    // the fade out's last tick, which the tick that closes follows.
    enum { CONFIRMED, FADED, MOMENTS };
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(MOMENTS));
    const std::string confirmed = DigestLine(r.digests[CONFIRMED].digest, "title");
    EXPECT_EQ(confirmed.substr(0, 30), "page 2 entry 4 target 4 step 0");
    // The confirm starts the fade: the counter past the ring's live value.
    const u32 live = static_cast<u32>(std::stoul(confirmed.substr(confirmed.find("counter ") + 8))) - 1;
    const u32 fade = r.digests[FADED].tick - r.digests[CONFIRMED].tick;
    EXPECT_GT(fade, 1u);
    EXPECT_EQ(DigestLine(r.digests[FADED].digest, "title"),
              TitleLine(TITLE_PAGE_MENU, 4, 4, 0, live + 1 + fade));
    EXPECT_EQ(r.ticks, r.digests[FADED].tick + 1);
    EXPECT_EQ(DigestLine(r.finalDigest, "title"), DigestLine(r.digests[FADED].digest, "title"));
}

TEST_F(TitleReplay, SameDigestsOnEveryRunWithDrawingOnOrOff) {
    u32 drawCalls = platform::GpuDrawCalls();
    ReplayResult first = Play("title_ring");
    ReplayResult second = Play("title_ring");
    EXPECT_EQ(platform::GpuDrawCalls(), drawCalls) << "logic-only runs draw nothing";
    ReplayOptions drawing;
    drawing.drawing = true;
    ReplayResult drawn = Play("title_ring", drawing);
    EXPECT_GT(platform::GpuDrawCalls(), drawCalls);
    EXPECT_EQ(test_support::FormatDigests(first), test_support::FormatDigests(second));
    EXPECT_EQ(test_support::FormatDigests(first), test_support::FormatDigests(drawn));
}

TEST_F(TitleReplay, DigestSeesTheSeedAndAnInputMovedByOneTick) {
    ReplayScript script;
    ReplayOptions options;
    LoadRing(&script, &options);
    ReplayResult base = test_support::PlayReplay(script, options);

    ReplayScript seeded = script;
    seeded.seed = script.seed + 1;
    seeded.timeGiven = true;
    seeded.time = script.StartTime(); // only the generator changes
    ReplayResult other = test_support::PlayReplay(seeded, options);
    // The title draws no random numbers: the generator's state is all that differs.
    EXPECT_NE(DigestLine(base.finalDigest, "rand"), DigestLine(other.finalDigest, "rand"));
    std::string difference = test_support::FirstDifference(base.finalDigest, other.finalDigest);
    EXPECT_NE(difference.find("expected rand: "), std::string::npos) << difference;

    // Right pressed one tick later: the turn starts a tick later.
    ASSERT_EQ(base.digests.size(), static_cast<size_t>(RING_MOMENTS));
    const u32 press = base.digests[RIGHT].tick;
    ReplayScript later = script;
    auto right =
        std::find_if(later.changes.begin(), later.changes.end(), [](const test_support::ReplayChange& c) {
            return c.input.keys.test(platform::DIK_RIGHT);
        });
    ASSERT_NE(right, later.changes.end());
    ASSERT_EQ(right->tick, press);
    right->tick = press + 1;
    ReplayResult moved = test_support::PlayReplay(later, options);
    EXPECT_EQ(DigestLine(base.DigestAt(press), "title").substr(0, 30), "page 2 entry 0 target 2 step 1");
    EXPECT_EQ(DigestLine(moved.DigestAt(press), "title").substr(0, 30), "page 2 entry 0 target 0 step 0");
    EXPECT_EQ(DigestLine(moved.DigestAt(press + 1), "title").substr(0, 30), "page 2 entry 0 target 2 step 1");
}

TEST_F(TitleReplay, FrameTraceMatchesTheStoredTraceAndNamesTheTickOfAChange) {
    ReplayScript script;
    ReplayOptions options;
    std::string message;
    LoadRing(&script, &options);
    // The opening is skipped with the script's first press.
    ASSERT_FALSE(script.changes.empty());
    ASSERT_TRUE(script.changes[0].input.keys.test(platform::DIK_SPACE));
    const u32 skip = script.changes[0].tick;
    // The title's own small pictures instead of the demo's, so the trace
    // follows the drawing code, not the art.
    script.data.clear();
    options.drawing = true;
    options.trace = true;
    options.prepare = [](const std::string& folder) { test_support::WriteTitleImages(folder); };
    ReplayResult r = test_support::PlayReplay(script, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.trace.size(), r.ticks);
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "title_ring", r, r.trace, &message)) << message;

    // Another emblem colour: the notice page shows the emblem from the
    // first drawn tick, and only until the skip.
    options.prepare = [](const std::string& folder) { test_support::WriteTitleImages(folder, 0xC04040FF); };
    ReplayResult changed = test_support::PlayReplay(script, options);
    EXPECT_EQ(test_support::FirstTraceDifference(r.trace, changed.trace), 2u);
    std::vector<test_support::FrameHash> menuOnly(r.trace.begin() + skip, r.trace.end());
    std::vector<test_support::FrameHash> changedMenu(changed.trace.begin() + skip, changed.trace.end());
    EXPECT_EQ(test_support::FirstTraceDifference(menuOnly, changedMenu), 0u) << "the menu shows no emblem";
    // The emblem is no text: what the words say of it is that they are
    // those recorded.
    EXPECT_EQ(
        test_support::TraceWordsDifference(r.trace, changed.trace, 2),
        "\n  the frame draws the words \"(C) 2026 Vostrelane Project\", as recorded: what differs is not "
        "text");
}

} // namespace
