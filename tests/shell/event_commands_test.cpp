// The event commands run through the game's own interpreter on a generated
// map, headless: the result of every call frame by frame and what each
// command changed, over their sub-codes, their operands and damaged blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "datakit/gamedata_writer.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "graphics/graphics_device.h"
#include "input/controller.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"

namespace {

using datakit::CommandDesc;
using datakit::EventBlock;
using datakit::ScriptDesc;

// The command id goes in the high byte and the sub-code in the low one: id 8 with sub-code 2 gives
// 0x0802.
u16 Code(u8 id, u8 sub) {
    return static_cast<u16>(id << 8 | sub);
}

// Every registered handler is wrapped so the test sees each result.
EventCommandHandler realHandlers[EVENT_HANDLER_COUNT];
// Filled by the probes in the order the commands run and emptied at the start of each Frame.
std::vector<u8> results;

// A handler is given nothing but its block, so it cannot tell which command it stands for. The
// template makes one probe per id, with the id built in, and each finds its real handler by it.
template <size_t ID> u8 Probe(const u8* block) {
    u8 r = realHandlers[ID](block);
    results.push_back(r);
    return r;
}

template <size_t I> void WrapHandler() {
    EventCommandHandler h = eventInterpreter.GetHandler(static_cast<u8>(I));
    // Enter wraps again for each map, so a handler may already be a probe. Storing that probe as
    // its own real handler would make it call itself without end. Ids without a handler are left
    // empty, which is why the flag and variable commands, and so the marks, add nothing to the
    // results.
    if (!h || h == Probe<I>) return;
    realHandlers[I] = h;
    eventInterpreter.SetHandler(Probe<I>, static_cast<u8>(I));
}
// Expands to one WrapHandler call per id, because the id has to be known when compiling and a
// plain loop could not supply it.
template <size_t... I> void WrapHandlers(std::index_sequence<I...>) {
    (WrapHandler<I>(), ...);
}

// Command k of a marked script adds bit k to variable 10, so the lowest
// bit set tells where a branch went and the bits which commands ran.
constexpr u8 TRACE_VARIABLE = 10;
// k must stay below 32, the number of bits in the variable. Each mark adds its own bit, so marks
// that run once each do not disturb one another's.
CommandDesc Mark(u8 k) {
    return {Code(EVCMD_VARIABLE, VARIABLE_ADD), EventBlock({}, {TRACE_VARIABLE}, {}, {1u << k})};
}
// A command followed by marks 1..count-1.
ScriptDesc Marked(const CommandDesc& first, u8 count = 10) {
    // The tested command sits at index 0 and mark k at index k, so a label and the mark it leads
    // to have the same number. With the default count a jump to label 6 runs marks 6 to 9 and
    // leaves 0x3C0, whose lowest bit is 6; a command that just goes on leaves bit 1 as the lowest.
    ScriptDesc s{0, {first}};
    for (u8 k = 1; k < count; ++k)
        s.commands.push_back(Mark(k));
    return s;
}
// Returns 99 when no mark has run, a number no label in these tests uses.
u32 FirstMark() {
    u32 v = eventInterpreter.GetVariable(TRACE_VARIABLE);
    for (u32 k = 0; k < 32; ++k)
        if (v & (1u << k)) return k;
    return 99;
}

// The script stays where it is and goes on in the next frame, either because the command still has
// work to do or because it has jumped and waits. Of the other results seen here, 0 runs the next
// command in the same frame, 1 runs it in the next frame, and 0x80 jumps and goes on in the same
// frame.
constexpr u8 NOT_DONE = 0x81;

class EventCommands : public ::testing::Test {
  protected:
    // The sheets and music tracks are written before the game starts, so they are in place by the
    // time a map names them.
    void SetUp() override {
        game = std::make_unique<test_support::GameFixture>();
        root = game->dir.path();
        ASSERT_TRUE(datakit::UseGameDataFolder(root));
        datakit::SpriteSheetBuilder builder(16, 32);
        // Four bytes to a pixel: 16 * 32 * 4 is 2048 bytes, all 255 in the first frame and all 128
        // in the second.
        builder.AddFrame(datakit::SpritePicture{16, 32, std::vector<u8>(16 * 32 * 4, 255)});
        builder.AddFrame(datakit::SpritePicture{16, 32, std::vector<u8>(16 * 32 * 4, 128)});
        // All 16 animations alternate the same two frames, so no facing or step is left without a
        // picture.
        for (u8 a = 0; a < 16; ++a)
            builder.SetAnimation(a, {{0, 0}, {1, 0}, {0, 0}, {1, 0}});
        datakit::SpriteSheetDesc sheet;
        ASSERT_TRUE(builder.Build(&sheet));
        game->dir.Write("chara/.keep", "");
        for (const char* name : {"pc_0", "pc_1", "pc_2", "pc_3", "c_npc", "c_npc2"})
            ASSERT_TRUE(datakit::WriteSpriteSheet(root + "chara/" + name + ".krc", sheet));
        datakit::MidiBuilder midi;
        midi.AddTrack();
        midi.Note(0, 0, 768, 0, 60, 100);
        game->dir.Write("music/.keep", "");
        // 05 is the music of the base map; 07 and 40 are the tracks the music commands change to.
        for (const char* track : {"05", "07", "40"})
            ASSERT_TRUE(datakit::WriteKmpFile(root + "music/" + track + ".kmp", midi.Build(1), "test"));
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
        game->Tick(1);
        // The interpreter is a global that outlives the fixture, so its flags and variables are
        // cleared here and again in TearDown.
        eventInterpreter.ClearFlagsAndVariables();
        // A fixed seed gives each test the same random numbers on every run.
        platform::SeedRandom(77);
    }
    void TearDown() override {
        game.reset();
        eventInterpreter.ClearFlagsAndVariables();
    }

    datakit::MapDesc BaseMap(size_t scriptCount) {
        datakit::MapDesc m;
        m.sizeX = 8;
        m.sizeZ = 8;
        // 255 stands for no start event: entering the map runs no script by itself, and the tests
        // start theirs through Frame.
        m.startEvent = 255;
        m.cameraType = 2;
        // The words hold signed values: 0xFF38 is -200.
        m.cameraValues = {0, 160, 0xFF38, 0, 0, 0};
        m.musicNumber = "05";
        m.sheets = {"c_npc", "c_npc2"};
        m.groundTexture = "g_0";
        m.groundVariants = {"g_1"};
        // The names must match the files Enter writes, c_e0 for script 0 and so on.
        for (size_t i = 0; i < scriptCount; ++i)
            m.eventFiles.push_back("c_e" + std::to_string(i));
        // 8 * 8 equal flat cells, as many as sizeX and sizeZ promise. Being all alike, they do not
        // depend on the order of the two loops.
        for (u32 x = 0; x < 8; ++x)
            for (u32 z = 0; z < 8; ++z) {
                datakit::CellDesc c;
                c.shapes = {{0, {0, 0, 0, 0}}};
                m.cells.push_back(c);
            }
        // Event i runs script i + 1; the person stands by the player.
        for (size_t i = 0; i < scriptCount; ++i)
            m.events.push_back({{static_cast<u8>(i + 1), 1, 0, {}}});
        // The person's event is the first one: a map without events has
        // nobody standing there.
        if (scriptCount) m.npcs = {datakit::NpcDesc{112, 0, 48, 0, {}, 0}};
        return m;
    }

    // Enters a map holding the scripts with the player at (48, 48) facing
    // +x, and starts script 0.
    void Enter(const std::vector<ScriptDesc>& scripts, datakit::MapDesc map) {
        // The scripts and maps have to be on disk before EnterMap reads them. A failed ASSERT in
        // here leaves Enter alone, not the test that called it, so the test runs on and reports
        // failures of its own.
        for (size_t i = 0; i < scripts.size(); ++i)
            ASSERT_TRUE(datakit::WriteScriptInto(root, "c_e" + std::to_string(i), scripts[i]));
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_map", map));
        // The target for transfers to another map. It has no scripts, so an event file count of 0
        // shows that it was really entered.
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_next", BaseMap(0)));
        ASSERT_TRUE(EnterMap("c_map"));
        SelectMember(0);
        // The player's place and facing are kept in the object layer and again in the globals and
        // the field state. All of them are set alike, or a command would start from one place and
        // be checked against another.
        fieldObjectLayer.SetPositionOnFloor(48.0f, 48.0f, 0, 0);
        fieldObjectLayer.SetFacing(1.0f, 0.0f, 0);
        gameGlobals.playerPosition = {48.0f, 0.0f, 48.0f};
        fieldState.playerFacingX = 1.0f;
        fieldState.playerFacingZ = 0.0f;
        WrapHandlers(std::make_index_sequence<EVENT_HANDLER_COUNT>{});
        // Drops what an unfinished command of the script before had kept, so that a test calling
        // Enter in a loop starts each command as a first call.
        eventInterpreter.ResetCommandState();
        // The marks add to the variable rather than set it, so bits left from the last case would
        // give a wrong first mark.
        eventInterpreter.SetVariable(TRACE_VARIABLE, 0);
        script = 0;
        ended = false;
    }
    void Enter(const std::vector<ScriptDesc>& scripts) { Enter(scripts, BaseMap(scripts.size())); }

    // One frame of the running script: the results of the commands that
    // ran, the newly pressed buttons and menu direction as given.
    std::vector<u8> Frame(u16 pressed = 0, i8 z = 0) {
        // Empty afterwards if the frame ran no wrapped command, as happens when nothing but marks
        // is left.
        results.clear();
        controller.pressedButtons = pressed;
        controller.pressedZ = z;
        // The menu direction is kept in two places, the controller and the globals, and both get
        // the same value.
        gameGlobals.padDirection.z = z;
        // The script runs inside an open scene, since commands such as the message draw while they
        // run.
        graphicsDevice.BeginScene();
        ended = eventInterpreter.RunScript(script);
        graphicsDevice.EndScene();
        return results;
    }
    // The result of the first command on each of n frames.
    std::vector<u8> Results(u32 n) {
        std::vector<u8> out;
        for (u32 i = 0; i < n; ++i) {
            std::vector<u8> r = Frame();
            // 0xEE marks a frame in which no wrapped command ran. No expected list holds it, so
            // such a frame fails the comparison instead of shortening the list.
            out.push_back(r.empty() ? 0xEE : r[0]);
        }
        return out;
    }

    // A pointer, so that a test can end the game and start another, as the last one does.
    std::unique_ptr<test_support::GameFixture> game;
    std::string root;
    // The script Frame runs. Enter sets it to 0, and a test that follows a hand-over changes it
    // itself.
    u8 script = 0;
    // What RunScript returned for the last Frame: true once the script has run out or a command
    // has ended it.
    bool ended = false;
};

// ---- Messages and choices -------------------------------------------------

TEST_F(EventCommands, AMessageShowsUntilConfirmedThenWaitsOneFrame) {
    Enter({Marked({Code(EVCMD_MESSAGE, MESSAGE_SHOW), EventBlock({"Hi"}, {}, {16, 320, 608, 144})}, 2)});
    EXPECT_EQ(Frame(PAD_CONFIRM), std::vector<u8>{NOT_DONE}) << "the key that opened it does not confirm it";
    u32 frames = 1;
    std::vector<u8> r;
    // Confirm is pressed on every frame until the result changes. The limit of 200 makes a message
    // that cannot be confirmed fail the test rather than hang it.
    while (frames < 200) {
        ++frames;
        r = Frame(PAD_CONFIRM);
        if (r != std::vector<u8>{NOT_DONE}) break;
    }
    EXPECT_EQ(r, std::vector<u8>{1}) << "confirmed: done, wait a frame";
    // The count includes the opening frame, so the message also outlasts the first press after it.
    EXPECT_GT(frames, 2u);
    EXPECT_EQ(eventInterpreter.GetVariable(TRACE_VARIABLE), 0u)
        << "the next command waits for the next frame";
    EXPECT_FALSE(ended);
    // The result 1 put the mark off to this frame, which runs it and comes to the end of the
    // script.
    Frame();
    EXPECT_TRUE(ended);
    EXPECT_EQ(FirstMark(), 1u);
}

TEST_F(EventCommands, AMessageItCannotShowEndsAtOnceInsteadOfHoldingTheScript) {
    // Each row breaks one thing the message needs: a known sub-code, a text, and four window
    // words. The empty block lacks both of the last two.
    const std::vector<std::pair<const char*, CommandDesc>> cases = {
        {"unknown sub-code",
         {Code(EVCMD_MESSAGE, MESSAGE_SHOW_ALIKE + 1), EventBlock({"Hi"}, {}, {16, 320, 608, 144})}},
        {"no text", {Code(EVCMD_MESSAGE, MESSAGE_SHOW), EventBlock({}, {}, {16, 320, 608, 144})}},
        {"three window words",
         {Code(EVCMD_MESSAGE, MESSAGE_SHOW_ALIKE), EventBlock({"Hi"}, {}, {16, 320, 608})}},
        {"empty block", {Code(EVCMD_MESSAGE, MESSAGE_SHOW), {}}},
    };
    for (const auto& [name, command] : cases) {
        Enter({Marked(command, 2)});
        // No button is pressed, so a message that was shown after all would give NOT_DONE here.
        EXPECT_EQ(Frame(), std::vector<u8>{1}) << name;
        Frame();
        EXPECT_TRUE(ended) << name;
        EXPECT_EQ(FirstMark(), 1u) << name;
    }
}

TEST_F(EventCommands, AChoiceMenuWrapsBothWaysAndJumpsToTheConfirmedChoice) {
    // Three lines of text and three label bytes, one per choice: confirming the first goes to mark
    // 4, the second to 6 and the third to 8.
    CommandDesc choice{Code(EVCMD_BRANCH, BRANCH_CHOICE),
                       EventBlock({"One\nTwo\nThree"}, {4, 6, 8}, {32, 64, 200, 80})};
    struct Case {
        const char* name;
        // One move a frame; positive is up and negative is down. Up twice then down goes from the
        // first choice to the third, the second and back to the third, which is label 8.
        std::vector<i8> moves;
        u32 label;
    };
    const std::vector<Case> cases = {
        {"confirmed at once", {}, 4},          {"up from the first is the last", {1}, 8},
        {"down twice", {-1, -1}, 8},           {"down from the last is the first", {-1, -1, -1}, 4},
        {"up twice then down", {1, 1, -1}, 8},
    };
    for (const Case& c : cases) {
        Enter({Marked(choice)});
        EXPECT_EQ(Frame(), std::vector<u8>{NOT_DONE}) << c.name;
        for (i8 z : c.moves)
            EXPECT_EQ(Frame(0, z), std::vector<u8>{NOT_DONE}) << c.name;
        std::vector<u8> r = Frame(PAD_CONFIRM);
        ASSERT_FALSE(r.empty()) << c.name;
        EXPECT_EQ(r[0], NOT_DONE) << c.name << ": jumped, wait a frame";
        // The jump is made but no mark has run yet: the script goes on from the label in the next
        // frame.
        EXPECT_EQ(eventInterpreter.GetVariable(TRACE_VARIABLE), 0u) << c.name;
        Frame();
        EXPECT_EQ(FirstMark(), c.label) << c.name;
    }
    // No choices: nothing to choose, the script goes on.
    Enter({Marked({Code(EVCMD_BRANCH, BRANCH_CHOICE), EventBlock({"None"}, {}, {32, 64, 200, 80})})});
    EXPECT_EQ(Frame(), (std::vector<u8>{0}));
    // With no label bytes the command gives 0 at once, so the marks and the end of the script all
    // fall into this one frame.
    EXPECT_TRUE(ended);
}

// ---- Branches --------------------------------------------------------------------

struct BranchCase {
    const char* name;
    CommandDesc branch;
    u8 result;
    u32 firstMark; // 99: the script ended
};

TEST_F(EventCommands, BranchesJumpWhereTheirTestSays) {
    datakit::ItemDesc potion;
    ASSERT_TRUE(datakit::WriteItemInto(root, 3, 0, potion));
    // A flag test holds the first and last flag, 0 for all or 1 for any, and the labels for yes
    // and no. A variable test holds first, last, all or any, the comparison, whether the reference
    // is itself a variable, and the two labels. Variables 1 and 2 are 20 and 7, so "all at least
    // 20" is false and goes to 3, while "any" is true and goes to 2. A range that runs backwards
    // has nothing to fail on, so "all" holds for it.
    const std::vector<BranchCase> cases = {
        {"all weights 0: no jump", {Code(EVCMD_BRANCH, BRANCH_RANDOM), EventBlock({}, {0, 5, 0, 9})}, 0, 1},
        {"no pairs: no jump", {Code(EVCMD_BRANCH, BRANCH_RANDOM), EventBlock({})}, 0, 1},
        {"flags all set", {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {3, 5, 0, 6, 7})}, 0x80, 6},
        {"flags one clear", {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {3, 6, 0, 6, 7})}, 0x80, 7},
        {"flags any of a range",
         {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {5, 9, 1, 6, 7})},
         0x80,
         6},
        {"flags any of none set",
         {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {6, 9, 1, 6, 7})},
         0x80,
         7},
        {"flags all of an empty range",
         {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {9, 2, 0, 6, 7})},
         0x80,
         6},
        {"variable equal",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {1, 1, 0, COMPARE_EQUAL, 0, 2, 3}, {}, {20})},
         0x80,
         2},
        {"variables all >= ",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES),
          EventBlock({}, {1, 2, 0, COMPARE_AT_LEAST, 0, 2, 3}, {}, {20})},
         0x80,
         3},
        {"variables any >= ",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES),
          EventBlock({}, {1, 2, 1, COMPARE_AT_LEAST, 0, 2, 3}, {}, {20})},
         0x80,
         2},
        {"variable <= another",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {2, 2, 0, COMPARE_AT_MOST, 1, 2, 3}, {}, {1})},
         0x80,
         2},
        {"variable > unsigned",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {4, 4, 0, COMPARE_ABOVE, 0, 2, 3}, {}, {5})},
         0x80,
         2},
        {"variable < ",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {2, 2, 0, COMPARE_BELOW, 0, 2, 3}, {}, {5})},
         0x80,
         3},
        {"reference variable 255 is 0",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {3, 3, 0, COMPARE_EQUAL, 1, 2, 3}, {}, {255})},
         0x80,
         2},
        {"no such comparison",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {1, 1, 0, 9, 0, 2, 3}, {}, {20})},
         0x80,
         3},
        {"fewer items than 3",
         {Code(EVCMD_BRANCH, BRANCH_ITEM_COUNT), EventBlock({}, {3, 0, COMPARE_BELOW, 3, 4, 5})},
         0x80,
         4},
        {"enough items",
         {Code(EVCMD_BRANCH, BRANCH_ITEM_COUNT), EventBlock({}, {3, 0, COMPARE_BELOW, 2, 4, 5})},
         0x80,
         5},
        {"item test other than 4 ends",
         {Code(EVCMD_BRANCH, BRANCH_ITEM_COUNT), EventBlock({}, {3, 0, 1, 2, 4, 5})},
         0x80,
         99},
        {"money: a price equal to the purse goes on",
         {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_PRICE, 6}, {500})},
         0,
         1},
        {"money: too dear jumps",
         {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_PRICE, 6}, {501})},
         0x80,
         6},
        {"shields: not all six",
         {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS + 2), EventBlock({}, {BRANCH_ON_SHIELDS, 6})},
         0,
         1},
        {"no such test goes on",
         {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_SHIELDS + 1, 6})},
         0,
         1},
    };
    for (const BranchCase& c : cases) {
        Enter({Marked(c.branch)});
        // Sets flags 3 to 5: the range 3 to 5 is all set, 3 to 6 has one clear, 5 to 9 has one set
        // and 6 to 9 has none.
        eventInterpreter.SetFlagRange(3, 5, true);
        eventInterpreter.SetVariable(1, 20);
        eventInterpreter.SetVariable(2, 7);
        eventInterpreter.SetVariable(3, 0);
        // As a signed number this would be -1 and not above 5, so the row goes to label 2 just
        // when the comparison is unsigned.
        eventInterpreter.SetVariable(4, 0xFFFFFFFFu);
        // Two potions in hand: 2 is below 3 and goes to label 4, but 2 is not below 2 and goes to
        // label 5.
        ChangeItemCount(3, 0, 2);
        partyBlock.money[0] = 500;
        std::vector<u8> r = Frame();
        ASSERT_FALSE(r.empty()) << c.name;
        EXPECT_EQ(r[0], c.result) << c.name;
        // One frame is enough for each row, because 0 and 0x80 both let the script run on to its
        // end.
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(FirstMark(), c.firstMark) << c.name;
        // Takes the potions away again; otherwise the 2 added per case would pile up and the item
        // rows would compare another count.
        ChangeItemCount(3, 0, -15);
    }
}

TEST_F(EventCommands, AWeightedBranchDrawsItsLabelByWeight) {
    // Pairs (1, label 5) and (3, label 9): a draw of 1 goes to 5, 2 to 4 to 9.
    CommandDesc weighted{Code(EVCMD_BRANCH, BRANCH_RANDOM), EventBlock({}, {1, 5, 3, 9})};
    u32 seen5 = 0, seen9 = 0;
    for (u32 seed = 1; seed <= 12; ++seed) {
        // The seed is set twice. The first time the test draws the number itself to learn which
        // label to expect; the second time the command gets that same number. The second seeding
        // has to follow Enter, so that no draw made while entering can shift the sequence.
        platform::SeedRandom(seed);
        // The weights add up to 4, so the remainder plus 1 is a draw from 1 to 4.
        u32 draw = static_cast<u32>(platform::Random()) % 4 + 1;
        Enter({Marked(weighted)});
        platform::SeedRandom(seed);
        EXPECT_EQ(Frame()[0], 0x80);
        u32 expected = draw == 1 ? 5 : 9;
        EXPECT_EQ(FirstMark(), expected) << "draw " << draw;
        (expected == 5 ? seen5 : seen9)++;
    }
    // Makes sure the twelve seeds reached both labels; a test that saw only one would prove little
    // about the weights.
    EXPECT_GT(seen5, 0u);
    EXPECT_GT(seen9, 0u);
}

TEST_F(EventCommands, TheShieldTestCountsEquippedAndHeldShields) {
    Enter({Marked({Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_SHIELDS, 6})})});
    // The six shields are ids 12 to 17. The four members wear 12 to 15 here, and 16 and 17 go into
    // the bag below, so neither place alone would pass the test.
    for (u8 i = 0; i < 4; ++i)
        partyBlock.members[i].equipment[1] = static_cast<u8>(12 + i);
    datakit::ItemDesc shield;
    ASSERT_TRUE(datakit::WriteItemInto(root, ITEM_SHIELD, 16, shield));
    ASSERT_TRUE(datakit::WriteItemInto(root, ITEM_SHIELD, 17, shield));
    ChangeItemCount(ITEM_SHIELD, 16, 1);
    ChangeItemCount(ITEM_SHIELD, 17, 2);
    EXPECT_EQ(Frame()[0], 0x80);
    EXPECT_EQ(FirstMark(), 6u);
}

// ---- Transfers ----------------------------------------------------------------------

TEST_F(EventCommands, ATransferFadesEightFramesThenMovesThePlayerAndEnds) {
    Enter({Marked({Code(EVCMD_TRANSFER, TRANSFER_WITHIN_MAP), EventBlock({}, {1, 0, 6}, {80, 144})})});
    // Not 0, so that the transfer's reset of both counters can be seen.
    partyBlock.encounterSteps = 9;
    partyBlock.poisonSteps = 9;
    // Eight frames of fading, then the move on the ninth call. 0xC2 also ends the script, so no
    // mark runs.
    EXPECT_EQ(Results(9), (std::vector<u8>{NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE,
                                           NOT_DONE, NOT_DONE, 0xC2}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(eventInterpreter.GetVariable(TRACE_VARIABLE), 0u) << "the script ended with the transfer";
    EXPECT_EQ(gameGlobals.playerPosition.x, 80.0f);
    EXPECT_EQ(gameGlobals.playerPosition.z, 144.0f);
    EXPECT_EQ(fieldState.playerFacingX, 1.0f) << "placement facing 6";
    EXPECT_EQ(fieldState.playerFacingZ, 0.0f);
    EXPECT_EQ(partyBlock.encounterSteps, 0);
    EXPECT_EQ(partyBlock.poisonSteps, 0);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame) << "the map has no start script";
}

TEST_F(EventCommands, ATransferToAnotherMapEntersItAndAFacingPastTheTableIsRefused) {
    Enter({Marked({Code(EVCMD_TRANSFER, TRANSFER_TO_MAP), EventBlock({"c_next"}, {0, 0, 9}, {112, 80})})});
    // Turned away from the +x that Enter sets, so that a facing kept by the transfer differs from
    // the one the test began with.
    fieldState.playerFacingX = 0.0f;
    fieldState.playerFacingZ = -1.0f;
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(Frame(), std::vector<u8>{NOT_DONE});
    EXPECT_EQ(Frame(), std::vector<u8>{0xC2});
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "c_next");
    // c_map had one event file and c_next has none, so the new map's data was loaded and not just
    // its name.
    EXPECT_EQ(fieldMap.eventFiles.Count(), 0);
    EXPECT_EQ(gameGlobals.playerPosition.x, 112.0f);
    EXPECT_EQ(fieldState.playerFacingX, 0.0f) << "facing 9 kept the facing the player had";
    EXPECT_EQ(fieldState.playerFacingZ, -1.0f);
}

// A gate to a map that cannot be read: the fade runs, then the script ends
// with the party on its own map where it stood, and the terminal names the
// file and why, instead of a black screen on no map at all.
TEST_F(EventCommands, ATransferToAMapThatCannotBeReadIsRefusedAndSaysWhy) {
    struct Case {
        const char* name;
        const char* map;
        std::string fileBytes; // empty: no file at all
        const char* why;
    };
    ASSERT_TRUE(datakit::WriteMapInto(root, "c_whole", BaseMap(0)));
    const std::string whole = game->dir.Read("map/c_whole.rmd");
    // Half of the file must still be a real piece of a map, not a few bytes or nothing.
    ASSERT_GT(whole.size(), 16u);
    const std::vector<Case> cases = {
        {"missing", "c_gone", "", "the file is missing or cannot be read"},
        {"cut short", "c_short", whole.substr(0, whole.size() / 2), "the file is cut short"},
    };
    for (const Case& c : cases) {
        // The missing map gets no file; the short one is the first half of a whole map.
        if (!c.fileBytes.empty()) {
            ASSERT_TRUE(game->dir.Write(std::string("map/") + c.map + ".rmd", c.fileBytes));
        }
        Enter({Marked({Code(EVCMD_TRANSFER, TRANSFER_TO_MAP), EventBlock({c.map}, {0, 0, 4}, {112, 80})})});
        // The capture starts after Enter, so it holds just what the nine frames print. The text is
        // compared whole below, and a second line would fail as well.
        testing::internal::CaptureStderr();
        // The refusal comes on the ninth call, after the same fade as a transfer that succeeds.
        // The result then ends the script without the move.
        std::vector<u8> seen = Results(9);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen, (std::vector<u8>{NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE, NOT_DONE,
                                         NOT_DONE, EVENT_RESULT_END}))
            << c.name;
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(eventInterpreter.GetVariable(TRACE_VARIABLE), 0u)
            << c.name << ": the rest of the script did not run";
        EXPECT_STREQ(partyBlock.mapName[0].Get(), "c_map") << c.name;
        EXPECT_EQ(fieldMap.sizeX, 8) << c.name << ": the map is still there";
        EXPECT_EQ(fieldMap.eventFiles.Count(), 1) << c.name;
        // The script asked for (112, 80), but the player still stands where Enter put it.
        EXPECT_EQ(gameGlobals.playerPosition.x, 48.0f) << c.name;
        EXPECT_EQ(gameGlobals.playerPosition.z, 48.0f) << c.name;
        EXPECT_EQ(fieldState.playerFacingX, 1.0f) << c.name << ": the facing was kept";
        EXPECT_EQ(said, std::string("Vostrelane: the map \"") + c.map + "\" (map/" + c.map +
                            ".rmd) cannot be entered: " + c.why + "\n")
            << c.name;
    }
}

// ---- Items, money, camera, waits, music, sound, encounters ------------------------

TEST_F(EventCommands, ItemsMoneyCameraMusicAndEncountersChangeWhatTheySay) {
    datakit::ItemDesc potion;
    ASSERT_TRUE(datakit::WriteItemInto(root, 3, 2, potion));
    // Eight commands that each finish at once with 0, so one frame runs the whole script. The
    // counts and amounts are signed: 0xFFFFFF9C is -100 as a 32-bit number.
    Enter({{0,
            {{Code(EVCMD_ITEM, SUB_CODE_NONE), EventBlock({}, {3, 2}, {5})},
             {Code(EVCMD_ITEM, SUB_CODE_NONE), EventBlock({}, {3, 2}, {0xFFFE})},
             {Code(EVCMD_MONEY, SUB_CODE_NONE), EventBlock({}, {}, {}, {250})},
             {Code(EVCMD_MONEY, SUB_CODE_NONE), EventBlock({}, {}, {}, {0xFFFFFF9Cu})},
             {Code(EVCMD_CAMERA, SUB_CODE_NONE), EventBlock({}, {7}, {1, 2, 3, 4, 5, 6})},
             {Code(EVCMD_MUSIC, SUB_CODE_NONE), EventBlock({}, {7})},
             {Code(EVCMD_SOUND, SUB_CODE_NONE), EventBlock({}, {}, {3})},
             {Code(EVCMD_ENCOUNTER, ENCOUNTER_OVERRIDE), EventBlock({}, {5, 9, 40})}}}});
    partyBlock.money[0] = 30;
    EXPECT_EQ(Frame(), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(GetItemQuantity(3, 2), 3) << "5, then the low byte 0xFE as -2";
    EXPECT_EQ(partyBlock.money[0], 180u) << "30 + 250 - 100";
    EXPECT_EQ(fieldMap.cameraType, 3) << "7 & 3";
    EXPECT_EQ(fieldMap.cameraValues[5], 6);
    EXPECT_EQ(gameGlobals.mapMusic, 7);
    EXPECT_STREQ(fieldMap.musicNumber.Get(), "07");
    EXPECT_EQ(gameGlobals.currentMusicTrack, 7);
    // The mask has one bit per track, so track 7 is bit 7.
    EXPECT_TRUE(gameGlobals.heardMusicMask & (1u << 7));
    EXPECT_EQ(fieldObjectLayer.encounterOverride.enabled, 1);
    EXPECT_EQ(fieldObjectLayer.encounterOverride.minSteps, 5);
    EXPECT_EQ(fieldObjectLayer.encounterOverride.maxSteps, 9);
    EXPECT_EQ(fieldObjectLayer.encounterOverride.chance, 40);

    // The first command takes back the encounter override that the script above turned on.
    Enter({{0,
            {{Code(EVCMD_ENCOUNTER, ENCOUNTER_OF_MAP), EventBlock({})},
             {Code(EVCMD_MUSIC, SUB_CODE_NONE), EventBlock({}, {40})}}}});
    // Read after Enter, so that anything the map's own music adds to the mask is already in it and
    // the comparison sees the command's effect alone.
    u32 heard = gameGlobals.heardMusicMask;
    Frame();
    EXPECT_EQ(fieldObjectLayer.encounterOverride.enabled, 0);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 40);
    // The mask has 32 bits, and shifting a 32-bit 1 by 40 is undefined in C++. Tracks that high
    // must be left out before the shift.
    EXPECT_EQ(gameGlobals.heardMusicMask, heard) << "track 40 has no heard bit";
}

TEST_F(EventCommands, AWaitOfNFramesTakesNPlusOne) {
    for (u16 n : {0, 1, 3}) {
        Enter({Marked({Code(EVCMD_WAIT, SUB_CODE_NONE), EventBlock({}, {}, {n})}, 2)});
        // n unfinished calls and then one with result 1: a wait of 3 gives NOT_DONE three times
        // and is done on the fourth call, and a wait of 0 is done on the first.
        std::vector<u8> expected(n, NOT_DONE);
        expected.push_back(1);
        EXPECT_EQ(Results(n + 1u), expected) << n;
        // The mark after the wait needs one more frame, because result 1 holds it back.
        EXPECT_FALSE(ended);
        Frame();
        EXPECT_TRUE(ended);
    }
}

// ---- Walks --------------------------------------------------------------------------

TEST_F(EventCommands, WalksStepTowardTheirTargetsAndFinishWhenAllHaveArrived) {
    struct Case {
        const char* name;
        i16 tx, tz;
        u8 flags;
        u8 result;
        f32 x, z;
    };
    // The player starts at (48, 48) and walks 4 a frame, or 8 with WALK_FAST. Moving on both axes
    // halves each step, so the way to (58, 58) goes first to 48 + 4 / 2 = 50. For (51, 51) each
    // axis moves 3 / 2, to 49.5, and the walk counts as done although it stops short of the
    // target.
    const std::vector<Case> cases = {
        {"3 away at speed 4 arrives at once", 51, 48, 0, 1, 51, 48},
        {"toward (+10, +10): both halved", 58, 58, 0, NOT_DONE, 50, 50},
        {"3 away on both axes counts as arrived", 51, 51, 0, 1, 49.5f, 49.5f},
        {"fast", 68, 48, WALK_FAST, NOT_DONE, 56, 48},
        {"backwards", 38, 48, 0, NOT_DONE, 44, 48},
    };
    for (const Case& c : cases) {
        // Each walker takes four bytes, for who walks and how, and two words for the target x and
        // z.
        Enter({{0,
                {{Code(EVCMD_WALK, SUB_CODE_NONE),
                  EventBlock({}, {0, 0, c.flags, 0}, {static_cast<u16>(c.tx), static_cast<u16>(c.tz)})}}}});
        EXPECT_EQ(Frame(), std::vector<u8>{c.result}) << c.name;
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, 0);
        EXPECT_FLOAT_EQ(x, c.x) << c.name;
        EXPECT_FLOAT_EQ(z, c.z) << c.name;
        // The walk must carry the player's global position along with the object, or the two would
        // drift apart.
        EXPECT_FLOAT_EQ(gameGlobals.playerPosition.x, c.x) << c.name;
        EXPECT_TRUE(fieldState.walkFlags & WALK_MOVED_PLAYER) << c.name;
        EXPECT_EQ(gameGlobals.objectsWalkedByScript, 1) << c.name;
    }
    // A walk of two: the person walks 12 to the player's 3, keeping its
    // facing; done when the last arrives.
    Enter({{0,
            {{Code(EVCMD_WALK, SUB_CODE_NONE),
              EventBlock({}, {WALK_PARTY, 0, 0, 0, WALK_PERSON, 0, WALK_KEEP_FACING, 0},
                         {51, 48, 100, 48})}}}});
    // Faces +z while the walk goes toward -x, so a facing changed by the walk would be seen.
    fieldObjectLayer.SetFacing(0.0f, 1.0f, FIELD_MAP_OBJECTS);
    // The person goes from 112 to 100 in steps of 4. The three calls start 12, 8 and 4 away, and
    // none of these counts as arrived; the fourth finds it on the target. The player arrived on
    // the first call and waits for the person.
    EXPECT_EQ(Results(3), (std::vector<u8>{NOT_DONE, NOT_DONE, NOT_DONE}));
    EXPECT_EQ(Frame(), std::vector<u8>{1});
    f32 fx = 0, fz = 0;
    fieldObjectLayer.GetFacing(&fx, &fz, FIELD_MAP_OBJECTS);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fz, 1.0f);
    // Walking somebody who is not shown does not hold the script.
    Enter({{0, {{Code(EVCMD_WALK, SUB_CODE_NONE), EventBlock({}, {WALK_PERSON, 7, 0, 0}, {0, 0})}}}});
    // The map has one person, number 0. Person 7 counts as arrived, since waiting for somebody who
    // cannot move would hold the script for good.
    EXPECT_EQ(Frame(), std::vector<u8>{1});
}

// ---- Party and people --------------------------------------------------------------

TEST_F(EventCommands, PartyCommandsShowPlaceAndHealTheMembers) {
    // The place command takes four bytes per member: object, sheet, facing, and where the sheet
    // comes from. Object 2 gets map sheet 1 and facing 4, object 0 facing 6, and object 3 a facing
    // of 9, which is past the table.
    Enter({{0,
            {{Code(EVCMD_PARTY, PARTY_SHOW_WHOLE), EventBlock({})},
             {Code(EVCMD_PARTY, PARTY_PLACE), EventBlock({}, {2, 1, 4, PLACE_MAP_SHEET, 0, 0, 6,
                                                              PLACE_PARTY_SHEET, 3, 0, 9, PLACE_KEEP_SHEET})},
             {Code(EVCMD_PARTY, PARTY_GAUGE), EventBlock({}, {PARTY_GAUGE_HP}, {}, {0x7FFFFFFF})},
             {Code(EVCMD_PARTY, PARTY_GAUGE), EventBlock({}, {PARTY_GAUGE_POISON}, {}, {0})}}}});
    partyBlock.partyUnited = 1;
    // Hit points well below the maximum and no ailments, so the gauge commands have something to
    // change. The huge gain of 0x7FFFFFFF must stop at 40 and not overflow.
    for (PartyMember& m : partyBlock.members) {
        m.hp = 3;
        m.maxHp = 40;
        m.ailments = 0;
    }
    // A known facing for object 3, to show that the refused 9 left it alone.
    fieldObjectLayer.SetFacing(1.0f, 0.0f, 3);
    EXPECT_EQ(Frame(), (std::vector<u8>{0, 0, 0, 0}));
    for (u16 o = 1; o < 4; ++o) {
        EXPECT_TRUE(fieldObjectLayer.IsObjectReady(o)) << o;
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, o);
        EXPECT_EQ(x, 48.0f) << "on the player";
    }
    EXPECT_EQ(fieldObjectLayer.GetObjectSheet(2), FIELD_MAP_SHEETS + 1) << "map sheet 1";
    f32 fx = 0, fz = 0;
    fieldObjectLayer.GetFacing(&fx, &fz, 2);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fz, -1.0f) << "actor facing 4";
    fieldObjectLayer.GetFacing(&fx, &fz, 0);
    EXPECT_EQ(fx, -1.0f) << "actor facing 6 on the player";
    EXPECT_EQ(fieldState.playerFacingX, -1.0f) << "and kept as the player's facing";
    fieldObjectLayer.GetFacing(&fx, &fz, 3);
    EXPECT_EQ(fx, 1.0f) << "facing 9 is refused";
    for (const PartyMember& m : partyBlock.members) {
        EXPECT_EQ(m.hp, 40u);
        EXPECT_EQ(m.ailments & 1, 1) << "poison set by a value of 0";
    }

    Enter({{0, {{Code(EVCMD_PARTY, PARTY_LEADER_ONLY), EventBlock({})}}}});
    // The leader is the current member, not member 0: object 0 then wears sheet 2 and the
    // followers are hidden.
    partyBlock.currentMember = 2;
    Frame();
    EXPECT_TRUE(fieldObjectLayer.IsObjectReady(0));
    EXPECT_EQ(fieldObjectLayer.GetObjectSheet(0), 2);
    EXPECT_FALSE(fieldObjectLayer.IsObjectReady(1));
}

TEST_F(EventCommands, ReunitingAddsTheMembersPursesAndItemsWithTheirCaps) {
    datakit::ItemDesc potion;
    ASSERT_TRUE(datakit::WriteItemInto(root, 3, 1, potion));
    Enter({{0, {{Code(EVCMD_PARTY, PARTY_REUNITE), EventBlock({})}}}});
    // While the party is apart each member has a purse and a bag of its own, and reuniting adds
    // these up.
    partyBlock.partyUnited = 0;
    partyBlock.money[0] = 9999000;
    partyBlock.money[1] = 500;
    partyBlock.money[2] = 700;
    for (u8 member : {0, 1, 2}) {
        // ChangeItemCount works on the bag of the current member, so the member is switched before
        // each gift and set back to 0 before the script runs.
        partyBlock.currentMember = member;
        ChangeItemCount(3, 1, 6);
    }
    partyBlock.currentMember = 0;
    Frame();
    EXPECT_EQ(partyBlock.partyUnited, 1);
    // 9999000 + 500 + 700 is 10000200, which is cut to the most a purse can hold.
    EXPECT_EQ(partyBlock.money[0], 9999999u);
    EXPECT_EQ(partyBlock.money[1], 500u) << "the members' own purses stay";
    EXPECT_EQ(GetItemQuantity(3, 1), 15) << "6 + 6 + 6 capped";
    EXPECT_EQ(partyBlock.members[2].formationX, 190.0f);
}

TEST_F(EventCommands, ActorCommandsShowTurnAndHandOverToAnotherPersonsPage) {
    ScriptDesc next{0, {Mark(3)}};
    // Show gives the person map sheet 1 and facing 2 in its last two bytes. Turn then asks for
    // facing 12, past the table, and leaves the facing as it was.
    Enter({{0,
            {{Code(EVCMD_ACTOR, ACTOR_SHOW), EventBlock({}, {0, 0, 0, 0, 0, 1, 2})},
             {Code(EVCMD_ACTOR, ACTOR_TURN), EventBlock({}, {0, 0, 0, 0, 0, 12})},
             {Code(EVCMD_ACTOR, ACTOR_RUN_PAGE), EventBlock({}, {1, 0, 0, 0, 0, 0})},
             Mark(1)}},
           next});
    // Event 0 (script 1) has one page; the person's event is 0.
    std::vector<u8> r = Frame();
    // The hand-over gives NOT_DONE, so nothing after it in this script runs in this frame.
    EXPECT_EQ(r, (std::vector<u8>{0, 0, NOT_DONE}));
    EXPECT_EQ(fieldObjectLayer.GetObjectSheet(FIELD_MAP_OBJECTS), FIELD_MAP_SHEETS + 1);
    f32 fx = 0, fz = 0;
    fieldObjectLayer.GetFacing(&fx, &fz, FIELD_MAP_OBJECTS);
    EXPECT_EQ(fx, 1.0f) << "actor facing 2; 12 is refused";
    // Pages number their scripts from 1 and currentEvent counts from 0, so script 1 shows up here
    // as 0.
    EXPECT_EQ(gameGlobals.currentEvent, 0);
    EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 0);
    EXPECT_EQ(gameLoop.currentScene, FieldEventFrame);
    // A page without a script is no hand-over: the script goes on.
    datakit::MapDesc m = BaseMap(2);
    // Script number 0 on a page means that it has none.
    m.events[0] = {{0, 1, 0, {}}};
    Enter({{0, {{Code(EVCMD_ACTOR, ACTOR_RUN_PAGE), EventBlock({}, {1, 0, 0, 0, 0, 0})}, Mark(1)}}, next}, m);
    EXPECT_EQ(Frame(), (std::vector<u8>{0}));
    EXPECT_EQ(FirstMark(), 1u);
}

// ---- Scenery -------------------------------------------------------------------------

TEST_F(EventCommands, ATintFadesItsAlphaInSixteenStepsAndEndsOnTheTwentySixthCall) {
    // The bytes are alpha, red, green and blue; 10, 20 and 30 make up the 0x0A141E below.
    Enter({Marked({Code(EVCMD_SCREEN, SCREEN_TINT), EventBlock({}, {255, 10, 20, 30})}, 2)});
    // Starts with nothing on the screen, so the alpha can be followed from 0.
    gameGlobals.fadeColour = 0;
    std::vector<u32> alphas;
    std::vector<u8> r;
    for (u32 call = 1; call <= 26; ++call) {
        r = Frame();
        alphas.push_back(gameGlobals.fadeColour >> 24);
        if (call < 26) {
            EXPECT_EQ(r, std::vector<u8>{NOT_DONE}) << call;
        }
        // The colour is there in full from the first call; the alpha alone fades.
        EXPECT_EQ(gameGlobals.fadeColour & 0xFFFFFF, 0x0A141Eu) << call;
    }
    // After call n the alpha is 16 * n - 1: 15, 31 and so on up to 239 on call 15, then 255 on
    // call 16. It stays at 255 until call 26 reports the end.
    for (u32 call = 1; call <= 15; ++call)
        EXPECT_EQ(alphas[call - 1], 16 * call - 1) << call;
    EXPECT_EQ(alphas[15], 255u);
    EXPECT_EQ(alphas[25], 255u);
    EXPECT_EQ(r, (std::vector<u8>{0})) << "done on call 26, the next command in the same frame";
    EXPECT_EQ(FirstMark(), 1u);
}

TEST_F(EventCommands, TheFirstCommandOfAHandedOverPageRunsAsAFirstCall) {
    // The hand-over resets the command state in the middle of a call; the
    // tint that starts the new page must take fresh slots and its start
    // alpha from the screen, not reuse the old numbers.
    ScriptDesc tint{0, {{Code(EVCMD_SCREEN, SCREEN_TINT), EventBlock({}, {0, 0, 0, 0})}}};
    datakit::MapDesc m = BaseMap(2);
    // The page names script 2, which is index 1, the tint.
    m.events[0] = {{2, 1, 0, {}}};
    Enter({{0, {{Code(EVCMD_ACTOR, ACTOR_RUN_PAGE), EventBlock({}, {1, 0, 0, 0, 0, 0})}}}, tint}, m);
    gameGlobals.fadeColour = 0xF0000000u;
    // Two equal slots are what stale numbers would look like. The tint has to take two different
    // ones, which the last line checks.
    fieldState.tintSlots[0] = fieldState.tintSlots[1] = 0;
    EXPECT_EQ(Frame(), std::vector<u8>{NOT_DONE});
    // The hand-over leaves the new script in currentEvent, and the test has to switch to it itself
    // because Frame runs whatever script says.
    script = gameGlobals.currentEvent;
    ASSERT_EQ(script, 1);
    // Fading toward alpha 0 from 0xF0: the start's bits go as the mask grows.
    std::vector<u32> alphas;
    for (u32 call = 1; call <= 4; ++call) {
        Frame();
        alphas.push_back(gameGlobals.fadeColour >> 24);
    }
    // Each call clears the start's bits under a mask of 16 * n - 1. From 0xF0 the mask 0x0F takes
    // nothing, 0x1F leaves 0xE0, 0x2F leaves 0xD0 and 0x3F leaves 0xC0.
    EXPECT_EQ(alphas, (std::vector<u32>{0xF0, 0xE0, 0xD0, 0xC0}));
    EXPECT_NE(fieldState.tintSlots[0], fieldState.tintSlots[1]);
}

TEST_F(EventCommands, TheLightReachesTheDeviceAndTheGroundSwitches) {
    // The fourth to sixth bytes are the diffuse colour, so 255 becomes 1.0. The last three are a
    // direction in signed bytes, where 0x81 is -127.
    Enter({{0,
            {{Code(EVCMD_SCREEN, SCREEN_LIGHT), EventBlock({}, {16, 32, 48, 255, 128, 0, 0, 0x81, 0})},
             {Code(EVCMD_SCREEN, SCREEN_GROUND), EventBlock({}, {0})}}}});
    EXPECT_EQ(Frame(), (std::vector<u8>{0, 0}));
    EXPECT_FLOAT_EQ(graphicsDevice.light.diffuse.r, 1.0f);
    EXPECT_NEAR(graphicsDevice.light.diffuse.g, 128 / 255.0f, 1e-6);
    graphicsDevice.SetDrawMode(DRAW_MODE_3D_LIT);
    EXPECT_FLOAT_EQ(graphicsDevice.light.direction.y, -1.0f)
        << "(0, -127, 0) normalised, handed to the device";
    // Ground 0 is the first of the map's variants, g_1, and not the texture the map started with.
    EXPECT_STREQ(fieldMap.groundTexture.Get(), "g_1");
}

// ---- Special events -----------------------------------------------------------------

TEST_F(EventCommands, TheCameraSweepTakesSeventySixCallsAndUnknownEventsEnd) {
    for (u8 direction : {0, 1}) {
        Enter(
            {{0, {{Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({}, {SPECIAL_CAMERA_SWEEP, direction})}}}});
        u32 calls = 0;
        std::vector<u8> r;
        // Counts the calls up to and including the one that finishes, so 76 means 75 times
        // NOT_DONE and then 1. The limit of 200 stops a sweep that would not end.
        do {
            r = Frame();
            ++calls;
        } while (r == std::vector<u8>{NOT_DONE} && calls < 200);
        EXPECT_EQ(r, std::vector<u8>{1});
        EXPECT_EQ(calls, 76u) << static_cast<int>(direction);
        // Both directions end on the same camera values and take the same number of calls.
        EXPECT_EQ(fieldMap.cameraValues[1], 60);
        EXPECT_EQ(fieldMap.cameraValues[4], 40);
    }
    // A number past the known events gives 1, so an unknown event finishes instead of holding the
    // script.
    Enter({{0, {{Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({}, {SPECIAL_FUSE_SHIELDS + 6})}}}});
    EXPECT_EQ(Frame(), std::vector<u8>{1});
    // Nothing follows the command, so the script ends in this same frame; result 1 puts off a next
    // command, not the end.
    EXPECT_TRUE(ended);
}

TEST_F(EventCommands, FusingTheShieldsTakesTheSixAndGivesTheSeventh) {
    datakit::ItemDesc shield;
    // Ids 12 to 17 are the shields that go in, and 18 is the one that comes out.
    for (u8 id = 12; id <= 18; ++id)
        ASSERT_TRUE(datakit::WriteItemInto(root, ITEM_SHIELD, id, shield));
    Enter({{0, {{Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({}, {SPECIAL_FUSE_SHIELDS})}}}});
    partyBlock.members[1].equipment[1] = 13;
    partyBlock.members[1].baseDefence = 10;
    // The base of 10 plus the shield's 20. Taking the shield off without working the stats out
    // again would leave 30.
    partyBlock.members[1].defence = 30; // with the shield's 20
    // A shield that is not one of the six, so its wearer keeps it.
    partyBlock.members[2].equipment[1] = 3;
    for (u8 id = 14; id <= 17; ++id)
        ChangeItemCount(ITEM_SHIELD, id, 2);
    EXPECT_EQ(Frame(), std::vector<u8>{1});
    EXPECT_EQ(partyBlock.members[1].equipment[1], 255);
    EXPECT_EQ(partyBlock.members[1].defence, 10u) << "the stats follow the shield that went";
    EXPECT_EQ(partyBlock.members[2].equipment[1], 3);
    // One of the two held was used up, not the whole stack.
    EXPECT_EQ(GetItemQuantity(ITEM_SHIELD, 14), 1);
    EXPECT_EQ(GetItemQuantity(ITEM_SHIELD, 18), 1);
}

// ---- Damaged blocks -----------------------------------------------------------------

TEST_F(EventCommands, AShortBlockEndsItsCommandWithItsErrorResultAndChangesNothing) {
    struct Case {
        const char* name;
        CommandDesc command;
        u8 result;
    };
    // Each block stops short of something its command reads, or gives it in the wrong part, as the
    // sound does with a byte in place of a word. The last column is 0 where the next command runs
    // in the same frame and 1 where it waits for the next.
    const std::vector<Case> cases = {
        {"flags branch with 4 bytes", {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {0, 1, 0, 6})}, 0},
        {"variable branch without d0",
         {Code(EVCMD_BRANCH, BRANCH_VARIABLES), EventBlock({}, {1, 1, 0, COMPARE_EQUAL, 0, 2, 3})},
         0},
        {"item branch without its labels",
         {Code(EVCMD_BRANCH, BRANCH_ITEM_COUNT), EventBlock({}, {3, 0, COMPARE_BELOW, 3})},
         0},
        {"money branch without its price",
         {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_PRICE, 6})},
         0},
        {"transfer without z",
         {Code(EVCMD_TRANSFER, TRANSFER_WITHIN_MAP), EventBlock({}, {0, 0, 0}, {80})},
         0},
        {"transfer to no map",
         {Code(EVCMD_TRANSFER, TRANSFER_TO_MAP), EventBlock({}, {0, 0, 0}, {80, 80})},
         0},
        {"item without its count", {Code(EVCMD_ITEM, SUB_CODE_NONE), EventBlock({}, {3, 0})}, 0},
        {"money without an amount", {Code(EVCMD_MONEY, SUB_CODE_NONE), EventBlock({})}, 0},
        {"camera with five values",
         {Code(EVCMD_CAMERA, SUB_CODE_NONE), EventBlock({}, {1}, {1, 2, 3, 4, 5})},
         0},
        {"wait without frames", {Code(EVCMD_WAIT, SUB_CODE_NONE), EventBlock({})}, 1},
        {"walk without targets", {Code(EVCMD_WALK, SUB_CODE_NONE), EventBlock({}, {0, 0, 0, 0}, {300})}, 1},
        {"music without a track", {Code(EVCMD_MUSIC, SUB_CODE_NONE), EventBlock({})}, 0},
        {"sound without an effect", {Code(EVCMD_SOUND, SUB_CODE_NONE), EventBlock({}, {3})}, 0},
        {"tint with three bytes", {Code(EVCMD_SCREEN, SCREEN_TINT), EventBlock({}, {255, 1, 2})}, 0},
        {"light with eight bytes",
         {Code(EVCMD_SCREEN, SCREEN_LIGHT), EventBlock({}, {1, 2, 3, 4, 5, 6, 7, 8})},
         0},
        {"encounter with two bytes", {Code(EVCMD_ENCOUNTER, ENCOUNTER_OVERRIDE), EventBlock({}, {1, 2})}, 0},
        {"gauges without a value", {Code(EVCMD_PARTY, PARTY_GAUGE), EventBlock({}, {PARTY_GAUGE_HP})}, 0},
        {"turn without a facing", {Code(EVCMD_ACTOR, ACTOR_TURN), EventBlock({}, {0, 0, 0, 0, 0})}, 0},
        {"special without a kind", {Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({})}, 1},
        {"sweep without a direction",
         {Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({}, {SPECIAL_CAMERA_SWEEP})},
         1},
    };
    for (const Case& c : cases) {
        Enter({Marked(c.command, 2)});
        // Values the commands could spoil are set or noted before the frame and compared after it,
        // so a command that changed something before it found its block too short would be caught.
        partyBlock.money[0] = 77;
        gameGlobals.fadeColour = 0;
        u8 cameraType = fieldMap.cameraType;
        u8 music = gameGlobals.mapMusic;
        std::vector<u8> r = Frame();
        ASSERT_FALSE(r.empty()) << c.name;
        EXPECT_EQ(r[0], c.result) << c.name;
        // Result 1 puts the mark off, so it takes a second frame to reach the end of the script.
        if (c.result == 1) Frame();
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(FirstMark(), 1u) << c.name << ": no jump, the next command ran";
        EXPECT_EQ(partyBlock.money[0], 77u) << c.name;
        EXPECT_EQ(gameGlobals.fadeColour, 0u) << c.name;
        EXPECT_EQ(fieldMap.cameraType, cameraType) << c.name;
        EXPECT_EQ(gameGlobals.mapMusic, music) << c.name;
        EXPECT_FALSE(fieldObjectLayer.encounterOverride.enabled) << c.name;
        EXPECT_EQ(gameGlobals.playerPosition.x, 48.0f) << c.name;
    }
}

TEST_F(EventCommands, StartUpRegistersEveryCommand) {
    // The old game must be gone before the new one is built. Assigning straight away would create
    // the second while the first still exists, and both use the same globals.
    game.reset();
    game = std::make_unique<test_support::GameFixture>();
    // Enter is not called, so the handlers are looked at as start-up registered them, without
    // probes put around them here.
    game->Start();
    EXPECT_NE(fieldScenes.startEnding, nullptr) << "the ending's scene, from the screens";
    for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id) {
        // The event battle (8) comes with the battle, the shop (5) with
        // the screens.
        bool expected = !(id == EVCMD_FLAGS || id == EVCMD_VARIABLE || id == EVCMD_NONE);
        // Three ids have no handler: flags, variables and none. The marks are variable commands
        // and still run, so the interpreter carries those out itself.
        EXPECT_EQ(eventInterpreter.GetHandler(id) != nullptr, expected) << static_cast<int>(id);
    }
}

} // namespace
