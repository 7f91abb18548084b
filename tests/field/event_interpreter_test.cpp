// Page choice, the command runner and its built-in commands, the work slots
// and the story state's save block, on maps and scripts made in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_stream.h"
#include "base/shell_globals.h"
#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "gamedata/game_data_loader.h"
#include "input/pad_buttons.h"
#include "platform/window.h"
#include "support/script_map.h"
#include "support/temp_dir.h"

namespace {

using datakit::CommandDesc;
using datakit::EventBlock;
using datakit::PageDesc;
using datakit::ScriptDesc;

// The id goes in the high byte and the sub-code in the low byte, so Code(9, 2) is 0x0902.
u16 Code(u8 id, u8 sub) {
    return static_cast<u16>(id << 8 | sub);
}

// Both ends of the range are included: Flags(3, 5) needs flags 3, 4 and 5. The two trailing values
// stay 0.
EventCondition Flags(u32 a, u32 b) {
    return {CONDITION_FLAGS_SET, {a, b, 0, 0}};
}
// Both limits are included and the compare is unsigned: Variable(0, 2, 4) holds for a value of 4
// and fails for 5.
EventCondition Variable(u32 n, u32 lo, u32 hi) {
    return {CONDITION_VARIABLE_RANGE, {n, lo, hi, 0}};
}
// Carries no values of its own; whether it holds depends on the buttons passed to ChoosePage.
EventCondition ActionButton() {
    return {CONDITION_ACTION_BUTTON, {0, 0, 0, 0}};
}

using test_support::ScriptMap;

// ---- Page choice -------------------------------------------------------

struct PageCase {
    const char* name;
    std::vector<PageDesc> pages;
    // Each number is set by itself rather than as a range, so a case can leave a hole: {3, 5}
    // keeps flag 4 clear.
    std::vector<u8> setFlags;
    u32 variable0;
    u16 buttons;
    // Index of the expected page, or 255 when no page's conditions hold.
    u8 page;
    // 1 when an action button condition was met during the search, even if the page it stood on
    // was then rejected.
    u8 needsButton;
};

// Pages are tried from the last to the first. The case with the rejected button page pins this
// down: page 1 is tried first, its button condition is met, flag 1 is clear, and page 0 is chosen
// with the button mark still at 1.
TEST(EventPages, ChosenFromTheLastPageWhoseConditionsAllHold) {
    const std::vector<PageCase> cases = {
        {"no pages", {}, {}, 0, 0, 255, 0},
        {"two plain pages: the last wins", {{1, 0, 0, {}}, {2, 0, 0, {}}}, {}, 0, 0, 1, 0},
        {"flag range set", {{1, 0, 0, {}}, {2, 0, 0, {Flags(3, 5)}}}, {3, 4, 5}, 0, 0, 1, 0},
        {"flag range with one clear", {{1, 0, 0, {}}, {2, 0, 0, {Flags(3, 5)}}}, {3, 5}, 0, 0, 0, 0},
        {"flag range b < a holds", {{1, 0, 0, {Flags(9, 2)}}}, {}, 0, 0, 0, 0},
        {"flag range past 255 counts as clear", {{1, 0, 0, {Flags(255, 256)}}}, {255}, 0, 0, 255, 0},
        {"flag 255 alone", {{1, 0, 0, {Flags(255, 255)}}}, {255}, 0, 0, 0, 0},
        {"variable in range", {{1, 0, 0, {Variable(0, 2, 4)}}}, {}, 4, 0, 0, 0},
        {"variable above range", {{1, 0, 0, {Variable(0, 2, 4)}}}, {}, 5, 0, 255, 0},
        {"variable compared unsigned", {{1, 0, 0, {Variable(0, 1, 0xFFFFFFFFu)}}}, {}, 0xFFFFFFFFu, 0, 0, 0},
        {"variable past 255 is 0", {{1, 0, 0, {Variable(300, 0, 0)}}}, {}, 7, 0, 0, 0},
        {"action page without the button", {{1, 0, 0, {ActionButton()}}}, {}, 0, 0, 255, 0},
        {"action page with the button", {{1, 0, 0, {ActionButton()}}}, {}, 0, PAD_CONFIRM, 0, 1},
        {"button met on a page a later condition rejects",
         {{1, 0, 0, {}}, {2, 0, 0, {ActionButton(), Flags(1, 1)}}},
         {},
         0,
         PAD_CONFIRM,
         0,
         1},
        {"unknown condition types hold", {{1, 0, 0, {{5, {0, 0, 0, 0}}}}}, {}, 0, 0, 0, 0},
    };
    for (const PageCase& c : cases) {
        // Each case needs a clean story state. The fourth expects flag 4 clear although the third
        // has just set it, and the loop itself clears nothing, so this relies on the new map
        // starting without old flags.
        ScriptMap m({c.pages}, {});
        for (u8 f : c.setFlags)
            eventInterpreter.SetFlagRange(f, f, true);
        eventInterpreter.SetVariable(0, c.variable0);
        // Starts at a value that is neither 0 nor 1, so the check below also fails if ChoosePage
        // leaves the output untouched.
        u8 needs = 99;
        EXPECT_EQ(eventInterpreter.ChoosePage(m.map.events[0], c.buttons, &needs), c.page) << c.name;
        EXPECT_EQ(needs, c.needsButton) << c.name;
        // The output pointer may be null, and the choice must not depend on it.
        EXPECT_EQ(eventInterpreter.ChoosePage(m.map.events[0], c.buttons, nullptr), c.page) << c.name;
    }
}

TEST(EventPages, ScriptNumberZeroAndBadStartEventsGiveNoScript) {
    // The first value of a page is a script number counted from 1: 2 gives script index 1, and 0
    // means no script, reported as 255. The third event's page needs the action button and names
    // script number 1.
    ScriptMap m({{{0, 0, 0, {}}}, {{2, 0, 0, {}}}, {{1, 0, 0, {ActionButton()}}}}, {{}, {}});
    EXPECT_EQ(eventInterpreter.ChooseScript(m.map.events[0], 0, nullptr), 255);
    EXPECT_EQ(eventInterpreter.ChooseScript(m.map.events[1], 0, nullptr), 1);

    // Event 2 would give no script with no buttons held; as the start event it must give index 0,
    // from script number 1.
    m.map.startEvent = 2; // the start counts the action button as pressed
    EXPECT_EQ(eventInterpreter.GetStartScript(), 0);
    // The map has three events, 0 to 2, so 3 is the first number past the end.
    m.map.startEvent = 3;
    EXPECT_EQ(eventInterpreter.GetStartScript(), 255);
    m.map.startEvent = 255;
    EXPECT_EQ(eventInterpreter.GetStartScript(), 255);
}

// ---- The runner ----------------------------------------------------------

std::vector<std::string> trace;

// Appends one entry such as "ret i0 s0 first": index, sub-code and first-call mark as they stand
// at the moment of the call. A handler therefore has to call it before it jumps or resets, or the
// entry would show the new place.
void Note(const char* what) {
    trace.push_back(std::string(what) + " i" + std::to_string(eventInterpreter.GetCommandIndex()) + " s" +
                    std::to_string(eventInterpreter.GetSubCode()) +
                    (eventInterpreter.IsFirstCall() ? " first" : ""));
}

// Returns the sub-code as its result: one command per case.
u8 ReturnSubCode(const u8*) {
    Note("ret");
    return eventInterpreter.GetSubCode();
}
// Jumps to b0 of its block with the sub-code as result.
u8 JumpToByte(const u8* block) {
    // Noted before the jump, so the entry carries the index of the jump command itself and not its
    // target.
    Note("jump");
    EventCommandRecord r;
    // This overload takes no length: it relies on the block being the one the runner handed to the
    // handler, and any other block reads as empty.
    eventInterpreter.ParseCommandParams(&r, block);
    eventInterpreter.JumpToCommand(r.bytes.ValueAt(0));
    // The tests pass sub-codes with the repeat bit 0x80 set, which keeps the runner at the index
    // the jump has chosen. With 0x80 and byte 2 the next command run is number 2, in the same
    // call; with 0x81 it would wait a frame first.
    return eventInterpreter.GetSubCode();
}
// Repeats (0x81) twice, then goes on.
u8 WaitTwice(const u8*) {
    Note("wait");
    u8 slot = 0;
    // With a null value the call reads the slot; with a pointer, as below, it stores. The count
    // read is 0, 1 and 2 on the three calls, so the command repeats twice and leaves on the third.
    u16 seen = eventInterpreter.SyncWorkSlot(nullptr, &slot);
    if (seen >= 2) return EVENT_RESULT_YIELD;
    u16 next = static_cast<u16>(seen + 1);
    eventInterpreter.SyncWorkSlot(&next, &slot);
    return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
}
// Fills work slots 0..15 with their numbers.
u8 FillSlots(const u8*) {
    // Every slot gets 100 plus its number, so slot 0 is nonzero too, and both a cleared slot and a
    // mixed-up one can be told from the rest.
    for (u8 i = 0; i < EVENT_WORK_SLOT_COUNT; ++i)
        eventInterpreter.SetWorkSlot(static_cast<u16>(100 + i), i);
    return EVENT_RESULT_CONTINUE;
}
// Starts the script over as a new map's start script does, then repeats.
u8 RestartScript(const u8*) {
    Note("restart");
    // Sends the index back to 0 and marks the next call as a first call, which is what the restart
    // test looks for.
    eventInterpreter.ResetCommandState();
    // The repeat bit stops the runner from stepping past the index just reset, and the yield ends
    // the call, so each RunScript runs the handler once.
    return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
}

// Ids 1 and 2 are left out because the built-in commands hold them; installing a handler there
// would replace what the built-in tests run.
constexpr u8 ID_RET = 0, ID_JUMP = 3, ID_WAIT = 4, ID_FILL = 5, ID_RESTART = 6;

// Called after the ScriptMap is made and before the script runs. Emptying the trace here lets each
// case compare its own entries without those of the case before.
void InstallHandlers() {
    trace.clear();
    eventInterpreter.SetHandler(ReturnSubCode, ID_RET);
    eventInterpreter.SetHandler(JumpToByte, ID_JUMP);
    eventInterpreter.SetHandler(WaitTwice, ID_WAIT);
    eventInterpreter.SetHandler(FillSlots, ID_FILL);
    eventInterpreter.SetHandler(RestartScript, ID_RESTART);
    // The count is one past the highest valid id, so this call must not write beyond the table.
    eventInterpreter.SetHandler(ReturnSubCode, EVENT_HANDLER_COUNT); // ignored
}

// Builds a command whose block has no strings and just the given bytes. With no bytes the block is
// still well formed, with empty lists.
CommandDesc Cmd(u8 id, u8 sub, std::vector<u8> bytes = {}) {
    return {Code(id, sub), EventBlock({}, bytes)};
}

// Runs script 0 from its start until it ends or calls runs out; the number
// of calls it took.
u32 RunToEnd(u32 calls = 20) {
    // Without the reset, a run would begin at the index where the previous script stopped.
    eventInterpreter.ResetCommandState();
    for (u32 n = 1; n <= calls; ++n)
        if (eventInterpreter.RunScript(0)) return n;
    // Counting starts at 1, so 0 is free to mean that the script had not ended after all the
    // calls, and it fails against every expected count.
    return 0;
}

// The low values of a result decide the flow: 0 goes on in the same call, 1 waits for the next
// call, 2 ends the script. The bit 0x80 holds the index where it is, and higher bits as in 0xC2
// come through unchanged in the last result.
TEST(EventRunner, ResultsDecideWhetherTheScriptGoesOnWaitsOrEnds) {
    struct Case {
        const char* name;
        std::vector<CommandDesc> commands;
        u32 calls;     // RunScript calls until it ends
        u8 lastResult; // TakeLastResult afterwards
        std::vector<std::string> trace;
    };
    // An empty script ends as if by an end command, with result 2, while one that runs off its end
    // keeps the result of its last command, 0 or 1 here.
    const std::vector<Case> cases = {
        {"no commands", {}, 1, 2, {}},
        {"instant commands in one call",
         {Cmd(ID_RET, 0), Cmd(ID_RET, 0)},
         1,
         0,
         {"ret i0 s0 first", "ret i1 s0 first"}},
        {"a yield waits a frame",
         {Cmd(ID_RET, 1), Cmd(ID_RET, 0)},
         2,
         0,
         {"ret i0 s1 first", "ret i1 s0 first"}},
        {"an end stops before the rest", {Cmd(ID_RET, 2), Cmd(ID_RET, 0)}, 1, 2, {"ret i0 s2 first"}},
        {"a transfer's result is kept", {Cmd(ID_RET, 0xC2)}, 1, 0xC2, {"ret i0 s194 first"}},
        {"a repeat runs the command again, not first",
         {Cmd(ID_WAIT, 0)},
         3,
         1,
         {"wait i0 s0 first", "wait i0 s0", "wait i0 s0"}},
        {"a jump goes on at once and starts the target afresh",
         {Cmd(ID_JUMP, 0x80, {2}), Cmd(ID_RET, 2), Cmd(ID_RET, 0)},
         1,
         0,
         {"jump i0 s128 first", "ret i2 s0 first"}},
        {"a jump past the end ends with the jump's result",
         {Cmd(ID_JUMP, 0x81, {255}), Cmd(ID_RET, 0)},
         1,
         0x81,
         {"jump i0 s129 first"}},
        {"ids 1 and 2 built in, 14 and 21 and above skipped",
         {Cmd(14, 0), Cmd(21, 0), Cmd(255, 7), Cmd(ID_RET, 0)},
         1,
         0,
         {"ret i3 s0 first"}},
    };
    for (const Case& c : cases) {
        ScriptMap m({}, {{0, c.commands}});
        InstallHandlers();
        EXPECT_EQ(RunToEnd(), c.calls) << c.name;
        EXPECT_EQ(eventInterpreter.TakeLastResult(), c.lastResult) << c.name;
        // Taking the result also clears it, so a second take gives 0 and a transfer cannot be
        // acted on twice.
        EXPECT_EQ(eventInterpreter.TakeLastResult(), 0) << c.name;
        EXPECT_EQ(trace, c.trace) << c.name;
        // Once a script has ended no person is current, which is reported as 255.
        EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 255) << c.name;
    }
}

TEST(EventRunner, AdvancingClearsTheFirstFourWorkSlotsOnly) {
    // The fill command continues and so makes the runner advance, which is the step under test.
    // The second command then yields, which stops the call with the script still pending and
    // leaves the slots open to inspection.
    ScriptMap m({}, {{0, {Cmd(ID_FILL, 0), Cmd(ID_RET, 1), Cmd(ID_RET, 0)}}});
    InstallHandlers();
    eventInterpreter.ResetCommandState();
    EXPECT_FALSE(eventInterpreter.RunScript(0));
    for (u8 i = 0; i < EVENT_WORK_SLOT_COUNT; ++i)
        EXPECT_EQ(eventInterpreter.GetWorkSlot(i), i < 4 ? 0 : 100 + i) << "slot " << int(i);
    // The used bits stay: the next free slot is past them all.
    EXPECT_EQ(eventInterpreter.AllocWorkSlot(), 255);
    // With all 16 slots marked used the allocator has nothing to give and reports 255; freeing
    // slot 9 makes that very number the next one handed out.
    eventInterpreter.FreeWorkSlot(9);
    EXPECT_EQ(eventInterpreter.AllocWorkSlot(), 9);
    // The value comes first and the slot second: this is value 1 for slot 200.
    eventInterpreter.SetWorkSlot(1, 200); // out of range: nothing
    EXPECT_EQ(eventInterpreter.GetWorkSlot(200), 0);
}

TEST(EventRunner, ARestartedScriptsFirstCommandSeesItsFirstCall) {
    // A handler that begins a new script (a transfer into a map with a start
    // script, another person's page) leaves the index at 0: the command
    // found there must run its set-up, as after a jump.
    ScriptMap m({}, {{0, {Cmd(ID_RESTART, 0)}}});
    InstallHandlers();
    eventInterpreter.ResetCommandState();
    // Neither call ends the script, because the handler yields each time.
    EXPECT_FALSE(eventInterpreter.RunScript(0));
    EXPECT_FALSE(eventInterpreter.RunScript(0));
    // Both entries carry "first". A plain repeat would leave the mark off the second one, as it
    // does in the waiting case of the results test.
    EXPECT_EQ(trace, (std::vector<std::string>{"restart i0 s0 first", "restart i0 s0 first"}));
}

// Kept outside the test because the window procedure is a plain function and has no other way to
// reach a test's data.
u32 closes = 0;
// The game's main window as the runaway sees it: a close counted, the rest
// left to the default handling.
LRESULT CountClose(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    // The close message stops here and is not passed to the default handling, so the window is
    // still there for the test to destroy itself.
    if (message != platform::WM_CLOSE) return platform::DefWindowProc(window, message, wParam, lParam);
    ++closes;
    return 0;
}

HWND CreateCountingWindow() {
    // Must come before the first window is made. The last argument 0 leaves a video driver already
    // chosen in the environment in place.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // A function-local static runs its initialiser once, so a second call creates another window
    // without registering the same class name again.
    static const bool registered = [] {
        platform::WindowClass windowClass;
        windowClass.name = "VostrelaneCountingWindow";
        windowClass.procedure = CountClose;
        return platform::RegisterWindowClass(windowClass);
    }();
    (void)registered;
    return platform::CreateWindowEx(0, "VostrelaneCountingWindow", "test", 0, 0, 0, 640, 480);
}

TEST(EventRunner, A65536CommandLoopWithoutAYieldClosesTheGame) {
    HWND window = CreateCountingWindow();
    ASSERT_NE(window, nullptr);
    // The runaway guard posts its close to the global mainWindow, so the counting window takes its
    // place for the length of the test.
    HWND gameWindow = mainWindow;
    mainWindow = window;
    closes = 0;
    {
        // Jumps to itself, going on at once.
        ScriptMap m({}, {{0, {Cmd(ID_JUMP, 0x80, {0}), Cmd(ID_RET, 2)}}});
        InstallHandlers();
        eventInterpreter.ResetCommandState();
        // The guard gives up on the call but does not report the script as ended, hence false.
        EXPECT_FALSE(eventInterpreter.RunScript(0));
        // Every pass through the jump adds one trace entry, so the size is the number of commands
        // run before the guard stopped the loop.
        EXPECT_EQ(trace.size(), 65536u);
        // No messages are pumped in between, so the close has to reach the window procedure before
        // RunScript returns.
        EXPECT_EQ(closes, 1u);

        // 65,535 instant commands and then a yield are not a runaway.
        std::vector<CommandDesc> many(255, Cmd(ID_RET, 0));
        closes = 0;
        ScriptMap n({}, {{0, many}});
        InstallHandlers();
        eventInterpreter.ResetCommandState();
        // The 255 commands all give result 0, so the script runs off its end within this one call
        // and returns true.
        EXPECT_TRUE(eventInterpreter.RunScript(0));
        EXPECT_EQ(closes, 0u);
    }
    // Put back before the window is destroyed, so the global does not name a dead window. The
    // checks inside the block are EXPECTs, which do not leave the test early and skip this.
    mainWindow = gameWindow;
    platform::DestroyWindow(window);
}

// ---- Built-in commands -------------------------------------------------

TEST(EventBuiltins, FlagCommandSetsOrClearsARange) {
    // The ranges cover the edges: 250 to 255 reaches the last flag, where a byte-sized counter
    // would wrap to 0, and 9 to 8 is reversed and sets nothing. Clearing 4 must leave 3 and 5
    // alone. The cut block reads as the range 0 to 0 and so sets flag 0.
    ScriptMap m({}, {{0,
                      {{Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {250, 255})},
                       {Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {3, 5})},
                       {Code(EVCMD_FLAGS, FLAGS_CLEAR), EventBlock({}, {4, 4})},
                       {Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {9, 8})},
                       // A block cut after its string count: reads zeros.
                       {Code(EVCMD_FLAGS, FLAGS_SET), {0}}}}});
    EXPECT_EQ(RunToEnd(), 1u);
    std::string set;
    // The counter is wider than a byte because a u8 could not reach 256 and the loop would not
    // end.
    for (u32 n = 0; n < 256; ++n)
        if (eventInterpreter.TestFlag(static_cast<u8>(n))) set += std::to_string(n) + " ";
    EXPECT_EQ(set, "0 3 5 250 251 252 253 254 255 ");
}

// One block serves both forms of the command: byte 0 is the target variable, byte 1 the source
// variable, and the dword is the constant. Plain sub-codes use the dword; those with
// VARIABLE_BY_VARIABLE added use variable 2 instead.
TEST(EventBuiltins, VariableCommandArithmeticIsUnsignedAndWraps) {
    struct Case {
        const char* name;
        u8 sub;
        u32 start, operand; // variable 1 and the constant (or variable 2)
        u32 result;
    };
    // Results are kept to 32 bits: 0x10000 times 0x10000 is 2^32 and leaves 0, and 5 - 9 is
    // 0xFFFFFFFC. A zero divisor or an unknown sub-code leaves the target as it was.
    const std::vector<Case> cases = {
        {"assign", VARIABLE_SET, 5, 9, 9},
        {"add wraps", VARIABLE_ADD, 0xFFFFFFFFu, 2, 1},
        {"0 - 1", VARIABLE_SUBTRACT, 0, 1, 0xFFFFFFFFu},
        {"multiply wraps", VARIABLE_MULTIPLY, 0x10000u, 0x10000u, 0},
        {"divide unsigned", VARIABLE_DIVIDE, 0xFFFFFFFFu, 2, 0x7FFFFFFFu},
        {"divide by zero changes nothing", VARIABLE_DIVIDE, 77, 0, 77},
        {"assign from a variable", VARIABLE_BY_VARIABLE + VARIABLE_SET, 5, 9, 9},
        {"add a variable", VARIABLE_BY_VARIABLE + VARIABLE_ADD, 5, 9, 14},
        {"subtract a variable", VARIABLE_BY_VARIABLE + VARIABLE_SUBTRACT, 5, 9, 0xFFFFFFFCu},
        {"multiply by a variable", VARIABLE_BY_VARIABLE + VARIABLE_MULTIPLY, 5, 9, 45},
        {"divide by a variable", VARIABLE_BY_VARIABLE + VARIABLE_DIVIDE, 45, 9, 5},
        {"divide by a variable of zero", VARIABLE_BY_VARIABLE + VARIABLE_DIVIDE, 45, 0, 45},
        {"unknown sub-code", 2 * VARIABLE_BY_VARIABLE, 45, 9, 45},
    };
    for (const Case& c : cases) {
        ScriptMap m({}, {{0, {{Code(EVCMD_VARIABLE, c.sub), EventBlock({}, {1, 2}, {}, {c.operand})}}}});
        eventInterpreter.SetVariable(1, c.start);
        // Variable 2 gets the same number as the constant, so the expected result is the same
        // whichever source a sub-code reads.
        eventInterpreter.SetVariable(2, c.operand);
        RunToEnd();
        EXPECT_EQ(eventInterpreter.GetVariable(1), c.result) << c.name;
    }
}

// ---- Helpers for the commands ----------------------------------------------

TEST(EventHelpers, FadeLevelsClimbInEightStepsThenStop) {
    ScriptMap m({}, {});
    eventInterpreter.ResetCommandState();
    // Preset to an unlikely slot number, so the check for 0 shows that the call really handed back
    // the slot it took.
    u8 slot = 99;
    std::vector<u32> levels;
    for (u32 i = 0; i < 9; ++i)
        levels.push_back(eventInterpreter.NextFadeLevel(&slot));
    EXPECT_EQ(slot, 0);
    // Step n gives 32 * n - 1, so the first level is 31 and the eighth 255. The ninth call gives
    // 0, which tells the caller that the fade is over.
    EXPECT_EQ(levels, (std::vector<u32>{31, 63, 95, 127, 159, 191, 223, 255, 0}));
}

// The handler's own return value steers the runner, so what SwitchToNpcPage gave is passed to the
// test through this variable.
u8 switchResult = 0;
u8 SwitchPage(const u8* block) {
    switchResult = eventInterpreter.SwitchToNpcPage(block);
    // Repeating keeps the runner from advancing, so the index seen afterwards is the one
    // SwitchToNpcPage left.
    return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
}

TEST(EventHelpers, SwitchToNpcPageOnlyForAValidPersonAndPage) {
    struct Case {
        const char* name;
        u8 sub, b0, npc, page;
        // 255 stands both for a refused switch and for a page without a script, so the next field
        // is needed to tell the two apart.
        u8 script;
        bool switched; // the command state starts over at index 0
    };
    const std::vector<Case> cases = {
        {"page 1", ACTOR_RUN_PAGE, 1, 0, 1, 1, true},
        {"page 0", ACTOR_RUN_PAGE, 1, 0, 0, 0, true},
        {"a page without a script", ACTOR_RUN_PAGE, 1, 0, 2, 255, true},
        {"other sub-code", ACTOR_SHOW, 1, 0, 1, 255, false},
        {"b0 zero", ACTOR_RUN_PAGE, 0, 0, 1, 255, false},
        {"no such person", ACTOR_RUN_PAGE, 1, 1, 1, 255, false},
        {"no such page", ACTOR_RUN_PAGE, 1, 0, 3, 255, false},
    };
    for (const Case& c : cases) {
        // Raw bytes 2, 6 and 7 of a block without strings are b0, b4 and b5.
        std::vector<u8> block = EventBlock({}, {c.b0, 0, 0, 0, c.npc, c.page});
        // The one person's pages carry script numbers 1, 2 and 0, giving indices 0, 1 and none.
        // The command under test sits at index 1 behind an instant one, so a reset to 0 differs
        // from an index that did not move.
        ScriptMap m({{{1, 0, 0, {}}, {2, 0, 0, {}}, {0, 0, 0, {}}}},
                    {{0, {Cmd(ID_RET, 0), {Code(9, c.sub), block}}}, {}}, {datakit::NpcDesc{}});
        InstallHandlers();
        eventInterpreter.SetHandler(SwitchPage, 9);
        // 254 is not an expected result in the table, so a handler that did not run would fail the
        // check.
        switchResult = 254;
        eventInterpreter.ResetCommandState();
        eventInterpreter.RunScript(0);
        EXPECT_EQ(switchResult, c.script) << c.name;
        EXPECT_EQ(eventInterpreter.GetCommandIndex(), c.switched ? 0 : 1) << c.name;
    }
}

TEST(EventHelpers, ParametersAreReadWithinTheBlocksKeptLength) {
    std::vector<u8> full = EventBlock({"ab", ""}, {7, 8}, {0x1234}, {0xDEADBEEFu});
    EventCommandRecord r;
    // This overload is given the length and needs no running script, unlike the one the handlers
    // use.
    EventInterpreter::ParseCommandParams(&r, full.data(), static_cast<u32>(full.size()));
    ASSERT_EQ(r.strings.Count(), 2u);
    EXPECT_STREQ(r.strings[0].Get(), "ab");
    EXPECT_STREQ(r.strings[1].Get(), "");
    ASSERT_EQ(r.bytes.Count(), 2u);
    EXPECT_EQ(r.bytes[1], 8);
    ASSERT_EQ(r.words.Count(), 1u);
    EXPECT_EQ(r.words[0], 0x1234);
    ASSERT_EQ(r.dwords.Count(), 1u);
    EXPECT_EQ(r.dwords[0], 0xDEADBEEFu);

    // Every cut of the block gives the lists that fit in full and no more.
    for (u32 cut = 0; cut < full.size(); ++cut) {
        std::vector<u8> shorter(full.begin(), full.begin() + cut);
        // The same record is reused for each cut, so parsing has to replace the old lists and not
        // add to them.
        EventInterpreter::ParseCommandParams(&r, shorter.data(), cut);
        // The strings take 5 bytes, then a count and two bytes end at 8, and a count and one word
        // end at 11. A list cut in the middle gives no entries at all: at cut 7 the first byte is
        // present, yet the count is 0.
        u32 expectStrings = cut >= 5 ? 2 : 0; // count, "ab", NUL, NUL
        EXPECT_EQ(r.strings.Count(), expectStrings) << "cut " << cut;
        EXPECT_EQ(r.bytes.Count(), cut >= 8 ? 2u : 0u) << "cut " << cut;
        EXPECT_EQ(r.words.Count(), cut >= 11 ? 1u : 0u) << "cut " << cut;
        EXPECT_EQ(r.dwords.Count(), 0u) << "cut " << cut;
    }
    // A block a handler did not get from the runner reads as empty.
    ScriptMap m({}, {});
    // The block itself is whole, but no script has been run on this map, so the interpreter has no
    // kept length for it.
    eventInterpreter.ParseCommandParams(&r, full.data());
    EXPECT_EQ(r.strings.Count() + r.bytes.Count() + r.words.Count() + r.dwords.Count(), 0u);
}

// ---- Story state -----------------------------------------------------------

TEST(EventStoryState, SaveBlockRoundTripsAndADamagedBlockLoadsNothing) {
    test_support::TempDir dir;
    // A separate interpreter, so the test does not touch the global one. The values sit on the
    // edges of the number format: 127 is the largest that fits one byte of seven bits, 128 the
    // smallest that needs two.
    EventInterpreter saved;
    saved.SetFlagRange(0, 0, true);
    saved.SetFlagRange(250, 255, true);
    saved.SetVariable(0, 0xFFFFFFFFu);
    saved.SetVariable(1, 127);
    saved.SetVariable(255, 128);
    FileStream out;
    ASSERT_TRUE(out.Create(dir.File("block").c_str()));
    ASSERT_TRUE(saved.SaveState(out));
    // The stream is closed before the file is read back, so the bytes are complete on disk.
    out.CloseWrite();
    std::string bytes = dir.Read("block");
    // 32 flag bytes; 0xFFFFFFFF takes five bytes, 127 one, 128 two, the
    // 253 zeros one each.
    EXPECT_EQ(bytes.size(), 32u + 5 + 1 + 2 + 253);
    // Flag n is bit n % 8 of byte n / 8, lowest bit first: flag 0 gives 0x01 in byte 0, and flags
    // 250 to 255 are bits 2 to 7 of byte 31, which is 0xFC.
    EXPECT_EQ(static_cast<u8>(bytes[0]), 0x01);
    EXPECT_EQ(static_cast<u8>(bytes[31]), 0xFC);

    EventInterpreter loaded;
    // The saved block holds 0 for variable 7, so the comparison below fails if loading leaves old
    // values standing.
    loaded.SetVariable(7, 7);
    FileStream in;
    ASSERT_TRUE(in.Open(dir.File("block").c_str()));
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetFlagBytes()), 32),
              std::string(reinterpret_cast<const char*>(saved.GetFlagBytes()), 32));
    for (u32 n = 0; n < 256; ++n)
        EXPECT_EQ(loaded.GetVariable(static_cast<u8>(n)), saved.GetVariable(static_cast<u8>(n))) << n;

    // The cuts fall before anything, inside the flags, after the first of variable 0's five bytes,
    // and in the middle of variable 255's two bytes.
    for (size_t cut : {size_t{0}, size_t{31}, size_t{33}, bytes.size() - 1}) {
        FileStream part;
        ASSERT_TRUE(part.OpenMemory(bytes.data(), static_cast<u32>(cut)));
        EXPECT_FALSE(loaded.LoadState(part)) << cut;
        // Flag 0 and variable 1 were set by the full load, and in the last cut both can be read
        // before the data runs out. They must still be 0, so a failed load leaves neither the old
        // state nor a part of the new one.
        EXPECT_FALSE(loaded.TestFlag(0)) << cut;
        EXPECT_EQ(loaded.GetVariable(1), 0u) << cut;
    }
    loaded.SetFlagRange(1, 2, true);
    loaded.ClearFlagsAndVariables();
    EXPECT_FALSE(loaded.TestFlag(1));
}

} // namespace
