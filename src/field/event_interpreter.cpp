/*
 * Keeps story flags and variables, picks which page of a map event applies, and steps through the
 * chosen script's commands. A page is judged against the story state and the pad, and its script
 * number goes to RunScript, which calls command after command until one asks to wait or the script
 * ends. The command index, step flags and work slots live in the one interpreter object, so a
 * script resumes where it stopped. ResetCommandState must come before a new script's first
 * RunScript call. Handlers steer the runner through their result bits, JumpToCommand and the work
 * slots.
 */
#include "field/event_interpreter.h"

#include <cstring>

#include "base/file_stream.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/event_commands.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/save_files.h"
#include "input/pad_buttons.h"

// Construction order between source files is otherwise unspecified; the priority gives this object
// a set place in it.
[[gnu::init_priority(global_order::EVENT_INTERPRETER)]] EventInterpreter eventInterpreter;

// Numbers go round in steps of 45 degrees: 0 is -z, 2 is -x, 4 is +z, 6 is +x. The diagonals are
// not of unit length.
const f32 PLACEMENT_FACINGS[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

namespace {

// The flag and variable numbers a condition or command names are 32-bit;
// only 0..255 exist. A flag past them counts as clear, a variable as 0.
bool FlagSet(const u8* flags, u64 n) {
    // Eight flags to a byte, lowest bit first: flag 114 is bit 2 of byte 14. The bound is tested
    // first so that a large number never indexes the array.
    return n < EVENT_FLAG_COUNT && ((flags[n >> 3] >> (n & 7)) & 1u);
}

u32 VariableAt(const u32* variables, u64 n) {
    return n < EVENT_VARIABLE_COUNT ? variables[n] : 0;
}

// Stands in for the block of a command stored without one.
const u8 EMPTY_BLOCK[EVENT_BLOCK_PADDING] = {};

} // namespace

// 255 stands for none in the trigger and person fields. The step flags start at zero, so without a
// ResetCommandState the first command would not see a first call.
EventInterpreter::EventInterpreter()
    : flags(), variables(), triggerCellX(255), triggerCellZ(255), triggerEntry(255),
      lastResult(EVENT_RESULT_END), currentNpc(255), commandCode(0), commandIndex(0), stepFlags(0),
      workSlots(), workSlotsUsed(0), handlers(), map(nullptr), objectLayer(nullptr) {}

void EventInterpreter::SetHandler(EventCommandHandler handler, u8 id) {
    if (id < EVENT_HANDLER_COUNT) handlers[id] = handler;
}

void EventInterpreter::ClearFlagsAndVariables() {
    std::memset(flags, 0, sizeof flags);
    std::memset(variables, 0, sizeof variables);
}

void EventInterpreter::SetFlagRange(u8 first, u8 last, bool on) {
    // A wider counter: a range ending at flag 255 would never end in a byte.
    for (u32 n = first; n <= last; ++n) {
        // A range of 6 to 9 touches bits 6 and 7 of byte 0, then bits 0 and 1 of byte 1; the other
        // bits keep their values.
        u8 bit = static_cast<u8>(1u << (n & 7));
        if (on)
            flags[n >> 3] |= bit;
        else
            flags[n >> 3] &= static_cast<u8>(~bit);
    }
}

// The save block has its own size constants; changing only one side stops the build here.
static_assert(EVENT_FLAG_COUNT / 8 == STORY_FLAG_BYTES && EVENT_VARIABLE_COUNT == STORY_VARIABLE_COUNT);

bool EventInterpreter::SaveState(FileStream& stream) const {
    return WriteStoryState(stream, flags, variables);
}

bool EventInterpreter::LoadState(FileStream& stream) {
    ClearFlagsAndVariables();
    return ReadStoryState(stream, flags, variables);
}

// With no entry remembered, a touch page in the current cell can fire again. FindTriggeredScript
// also calls this when the object's cell changes.
void EventInterpreter::ResetTriggerCell() {
    triggerCellX = 255;
    triggerCellZ = 255;
    triggerEntry = 255;
}

// Tests only the story state. The action button is not known here and would fall to the default,
// which holds, so ChoosePage handles that type itself.
bool EventInterpreter::ConditionHolds(const EventCondition& condition) const {
    u32 a = condition.params[0], b = condition.params[1], c = condition.params[2];
    switch (condition.type) {
    case CONDITION_FLAGS_SET:
        // Both ends count, and an empty range (a above b) holds. A range reaching past 255 fails
        // at 256 at the latest, since that flag reads as clear.
        for (u64 n = a; n <= b; ++n)
            if (!FlagSet(flags, n)) return false;
        return true;
    case CONDITION_VARIABLE_RANGE: {
        u32 v = VariableAt(variables, a);
        // Both bounds are inclusive; with b above c no value passes.
        return b <= v && v <= c;
    }
    default:
        return true;
    }
}

u8 EventInterpreter::ChoosePage(const MapEvent& event, u16 buttons, u8* needsActionButton) const {
    if (needsActionButton) *needsActionButton = 0;
    // Goes from the last page down, so a later page outranks an earlier one. With pages 0 and 2
    // both holding, 2 is chosen.
    for (u32 p = event.PageCount(); p-- > 0;) {
        const EventCondition* conditions =
            p < event.pageConditions.Count() ? event.pageConditions[p].Data() : nullptr;
        // A page without a condition list has nothing to fail and holds, which makes it a fallback
        // for the pages above it.
        u32 count = conditions ? event.pageConditions[p].Count() : 0;
        bool holds = true;
        for (u32 k = 0; k < count && holds; ++k) {
            if (conditions[k].type == CONDITION_ACTION_BUTTON) {
                holds = (buttons & PAD_CONFIRM) != 0;
                if (holds && needsActionButton) *needsActionButton = 1;
            } else {
                holds = ConditionHolds(conditions[k]);
            }
        }
        if (holds) return static_cast<u8>(p);
    }
    return 255;
}

u8 EventInterpreter::ChooseScript(const MapEvent& event, u16 buttons, u8* needsActionButton) const {
    u8 page = ChoosePage(event, buttons, needsActionButton);
    // Script numbers are stored one higher than their index, with 0 for none: 3 means script 2. A
    // chosen page without a script gives 255; lower pages are not tried instead.
    if (page == 255 || event.pageScripts[page] == 0) return 255;
    return static_cast<u8>(event.pageScripts[page] - 1);
}

u8 EventInterpreter::GetStartScript() const {
    if (!map || map->startEvent >= map->events.Count()) return 255;
    // Confirm is passed as pressed so that a start page with an action-button condition can still
    // be chosen.
    return ChooseScript(map->events[map->startEvent], PAD_CONFIRM, nullptr);
}

void EventInterpreter::ResetCommandState() {
    commandIndex = 0;
    stepFlags = STEP_FIRST_CALL;
    std::memset(workSlots, 0, sizeof workSlots);
    workSlotsUsed = 0;
    // Tells RunScript, if a handler made this call, that the command at index 0 has not had its
    // first call yet.
    commandStateReset = true;
}

// Carries out commands within one call for as long as they return CONTINUE. A yield returns false
// with the index kept, and the next call goes on from there. The index is not rewound at the end,
// so a new script needs ResetCommandState first.
bool EventInterpreter::RunScript(u8 script) {
    if (!map || script >= map->scripts.Count()) {
        lastResult = EVENT_RESULT_END;
        currentNpc = 255;
        return true;
    }
    const EventScript& s = map->scripts[script];
    if (commandIndex >= s.CommandCount()) {
        lastResult = EVENT_RESULT_END;
        currentNpc = 255;
        return true;
    }

    u16 counter = 0;
    u8 r = 0;
    do {
        commandCode = s.codes[commandIndex];
        // Code 0x0105 is command 1 with sub-code 5; GetSubCode reads the low byte from commandCode
        // while the handler runs.
        u8 id = static_cast<u8>(commandCode >> 8);
        const u8* block = commandIndex < s.blocks.Count() && s.blocks[commandIndex].Data()
                              ? s.blocks[commandIndex].Data()
                              : EMPTY_BLOCK;
        runningBlock = block;
        runningBlockLength = block == EMPTY_BLOCK ? 0 : s.blockLengths.ValueAt(commandIndex);
        commandStateReset = false;

        // A registered handler takes precedence over the built-in flag and variable commands. An
        // id with neither counts as CONTINUE and is passed over.
        if (id < EVENT_HANDLER_COUNT && handlers[id])
            r = handlers[id](block);
        else if (id == EVCMD_FLAGS)
            r = RunFlagCommand(block);
        else if (id == EVCMD_VARIABLE)
            r = RunVariableCommand(block);
        else
            r = 0;

        // A handler that started a new script or page has put the index at
        // its first command: that command's first call is still to come,
        // as after a jump.
        bool restarted = (stepFlags & STEP_JUMPED) || commandStateReset;
        // Without REPEAT the index moves on even after a jump, so a handler that jumps to 5 must
        // return REPEAT or command 6 runs next.
        if (!(r & EVENT_RESULT_REPEAT)) {
            ++commandIndex;
            stepFlags = STEP_FIRST_CALL;
            // Only the first four slots are cleared between commands; the others, and the used
            // mask, carry over until ResetCommandState.
            std::memset(workSlots, 0, 4 * sizeof workSlots[0]);
        } else if (restarted) {
            stepFlags = STEP_FIRST_CALL;
            std::memset(workSlots, 0, 4 * sizeof workSlots[0]);
        } else {
            stepFlags = 0;
        }
        // The 16-bit counter wraps to zero after 65536 commands in one call, which ends the loop
        // and marks a runaway script.
        ++counter;
    } while ((r & EVENT_RESULT_MASK) == EVENT_RESULT_CONTINUE && commandIndex < s.CommandCount() &&
             counter != 0);
    runningBlock = nullptr;
    runningBlockLength = 0;

    if (counter == 0) {
        // A script that never yields (a loop of jumps) would hang the game.
        platform::MessageBeep(platform::MB_ICONHAND);
        SystemHelper().CloseMainWindow();
    }
    // Running past the last command also ends the script, so a final command that yields without
    // REPEAT ends it in this same call. The whole result is kept, including bits such as
    // EVENT_RESULT_KEEP_SCENE.
    if ((r & EVENT_RESULT_MASK) == EVENT_RESULT_END || commandIndex >= s.CommandCount()) {
        lastResult = r;
        currentNpc = 255;
        return true;
    }
    return false;
}

void EventInterpreter::JumpToCommand(u8 index) {
    commandIndex = index;
    stepFlags |= STEP_JUMPED;
}

// Finds the lowest free slot without reserving it. Until SetWorkSlot marks it used, a second call
// returns the same number.
u8 EventInterpreter::AllocWorkSlot() const {
    for (u8 i = 0; i < EVENT_WORK_SLOT_COUNT; ++i)
        if (!(workSlotsUsed & (1u << i))) return i;
    return 255;
}

void EventInterpreter::FreeWorkSlot(u8 i) {
    if (i < EVENT_WORK_SLOT_COUNT) workSlotsUsed = static_cast<u16>(workSlotsUsed & ~(1u << i));
}

void EventInterpreter::SetWorkSlot(u16 value, u8 i) {
    if (i >= EVENT_WORK_SLOT_COUNT) return;
    workSlotsUsed = static_cast<u16>(workSlotsUsed | (1u << i));
    workSlots[i] = value;
}

// Picks a slot on a command's first call; later calls rely on the caller having kept *slot. A null
// value only reads. With no slot free, *slot is 255 and the result is 0.
u16 EventInterpreter::SyncWorkSlot(const u16* value, u8* slot) {
    if (stepFlags) *slot = AllocWorkSlot();
    if (value && *slot < EVENT_WORK_SLOT_COUNT) workSlots[*slot] = *value;
    return GetWorkSlot(*slot);
}

u8 EventInterpreter::NextFadeLevel(u8* slot) {
    if (stepFlags) *slot = AllocWorkSlot();
    if (*slot >= EVENT_WORK_SLOT_COUNT) return 0;
    u16 v = workSlots[*slot];
    if (v > 7) return 0;
    workSlots[*slot] = static_cast<u16>(v + 1);
    // From a slot holding 0, successive calls give 31, 63 and so on up to 255 on the eighth, then
    // 0 to show that the fade is over.
    return static_cast<u8>((v + 1) * 32 - 1);
}

u8 EventInterpreter::SwitchToNpcPage(const u8* rawBlock) {
    if (!map || !rawBlock || GetSubCode() != ACTOR_RUN_PAGE || rawBlock[2] == 0) return 255;
    u8 npc = rawBlock[6], page = rawBlock[7];
    if (npc >= map->npcs.Count()) return 255;
    u8 event = map->npcs[npc].event;
    if (event >= map->events.Count() || page >= map->events[event].PageCount()) return 255;
    // Comes after the checks, so a refused switch leaves the running script's state alone. A valid
    // page without a script still resets it and returns 255.
    ResetCommandState();
    u8 number = map->events[event].pageScripts[page];
    return number ? static_cast<u8>(number - 1) : 255;
}

void EventInterpreter::ParseCommandParams(EventCommandRecord* out, const u8* rawBlock) const {
    // The length is known only for the running block; any other pointer gets 0 and so an empty
    // record.
    u32 length = rawBlock && rawBlock == runningBlock ? runningBlockLength : 0;
    ParseCommandParams(out, rawBlock, length);
}

// Reads a string count and zero-ended strings, then bytes, words and dwords, each list led by a
// count byte and stored low byte first. The block 00 02 05 09 00 01 0A 00 00 00 gives no strings,
// bytes 5 and 9, no words and the dword 10.
void EventInterpreter::ParseCommandParams(EventCommandRecord* out, const u8* rawBlock, u32 length) {
    *out = EventCommandRecord{};
    if (!rawBlock || length == 0) return;
    u32 at = 0;
    // The lists in order; the first that does not fit ends the parse and
    // it and the ones after it stay empty.
    u8 strings = rawBlock[at++];
    u32 starts[256];
    // Every string is located before any is copied, so a block cut off among them yields no
    // strings at all.
    u32 found = 0;
    for (; found < strings; ++found) {
        const void* end = at < length ? std::memchr(rawBlock + at, 0, length - at) : nullptr;
        if (!end) return;
        starts[found] = at;
        at = static_cast<u32>(static_cast<const u8*>(end) - rawBlock) + 1;
    }
    out->strings = OwnedArray<OwnedText>(strings);
    for (u32 i = 0; i < strings; ++i)
        out->strings[i] = OwnedText::CopyOf(reinterpret_cast<const char*>(rawBlock + starts[i]));
    auto counted = [&](u32 size, u32& count) -> bool {
        if (at >= length) return false;
        u32 n = rawBlock[at];
        // The test above guarantees at < length, so the subtraction cannot wrap. The count is
        // accepted only if its whole list fits, which lets the loops below read without checks.
        if (static_cast<u64>(n) * size > length - at - 1) return false;
        ++at;
        count = n;
        return true;
    };
    u32 n = 0;
    if (!counted(1, n)) return;
    out->bytes = OwnedArray<u8>::CopyOf(rawBlock + at, n);
    at += n;
    if (!counted(2, n)) return;
    out->words = OwnedArray<u16>(n);
    for (u16& w : out->words) {
        w = static_cast<u16>(rawBlock[at] | (rawBlock[at + 1] << 8));
        at += 2;
    }
    if (!counted(4, n)) return;
    out->dwords = OwnedArray<u32>(n);
    for (u32& d : out->dwords) {
        d = static_cast<u32>(rawBlock[at]) | (static_cast<u32>(rawBlock[at + 1]) << 8) |
            (static_cast<u32>(rawBlock[at + 2]) << 16) | (static_cast<u32>(rawBlock[at + 3]) << 24);
        at += 4;
    }
}

// Byte 0 is the string count and byte 1 the byte count, so bytes 2 and 3 are the first two byte
// parameters: the range's ends.
u8 EventInterpreter::RunFlagCommand(const u8* rawBlock) {
    // Fixed offsets: the command is written without strings. Every block
    // is followed by zero padding, so a short one reads zeros here.
    SetFlagRange(rawBlock[2], rawBlock[3], GetSubCode() == FLAGS_SET);
    return EVENT_RESULT_CONTINUE;
}

u8 EventInterpreter::RunVariableCommand(const u8* rawBlock) {
    EventCommandRecord params;
    ParseCommandParams(&params, rawBlock);
    u32& target = variables[params.bytes.ValueAt(0)];
    u8 sub = GetSubCode();
    // Sub-codes 0 to 4 take the constant and 5 to 9 a variable: 7 is 7 % 5 = 2, subtract variable
    // b1. From 10 on nothing changes.
    if (sub < 2 * VARIABLE_BY_VARIABLE) {
        // Copied before the target is written, so a variable may be its own operand. The
        // arithmetic is unsigned and wraps: 3 minus 5 gives 4294967294.
        u32 operand =
            sub < VARIABLE_BY_VARIABLE ? params.dwords.ValueAt(0) : variables[params.bytes.ValueAt(1)];
        switch (sub % VARIABLE_BY_VARIABLE) {
        case VARIABLE_SET:
            target = operand;
            break;
        case VARIABLE_ADD:
            target += operand;
            break;
        case VARIABLE_SUBTRACT:
            target -= operand;
            break;
        case VARIABLE_MULTIPLY:
            target *= operand;
            break;
        default: // VARIABLE_DIVIDE
            // A division by zero leaves the variable as it is.
            if (operand) target /= operand;
            break;
        }
    }
    return EVENT_RESULT_CONTINUE;
}
