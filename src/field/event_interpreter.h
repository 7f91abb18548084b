// The story state (256 flags and 256 variables), the choice of the event
// script that applies to a cell, a person or the map's start, and the runner
// that carries a script's commands out frame by frame.
#pragma once

#include "gamedata/data_records.h"
#include "types.h"

class FieldObjectLayer;
class FileStream;

// A registered command: given the command's raw parameter block, it returns
// one of the results below.
using EventCommandHandler = u8 (*)(const u8* rawBlock);

// The low nibble of a result says how the runner goes on; any nibble other
// than CONTINUE and END waits for the next frame as YIELD does.
constexpr u8 EVENT_RESULT_CONTINUE = 0x00;
constexpr u8 EVENT_RESULT_YIELD = 0x01;
constexpr u8 EVENT_RESULT_END = 0x02;
constexpr u8 EVENT_RESULT_MASK = 0x0F;
// A script ended with this leaves the scene a command chose.
constexpr u8 EVENT_RESULT_KEEP_SCENE = 0x40;
// The same command runs again on the next call.
constexpr u8 EVENT_RESULT_REPEAT = 0x80;

constexpr u8 STEP_FIRST_CALL = 0x01;
constexpr u8 STEP_JUMPED = 0x02;

constexpr u8 CONDITION_FLAGS_SET = 0;
constexpr u8 CONDITION_VARIABLE_RANGE = 1;
constexpr u8 CONDITION_ACTION_BUTTON = 8;

constexpr u8 SCRIPT_KEEP_FACING = 0x01;
constexpr u8 SCRIPT_SAVE_POINT = 0x02;

constexpr u8 EVENT_HANDLER_COUNT = 21;
constexpr u8 EVCMD_MESSAGE = 0;
constexpr u8 EVCMD_FLAGS = 1;
constexpr u8 EVCMD_VARIABLE = 2;

// A command's code is its id in the high byte and its sub-code, the form
// the handler takes, in the low byte. A command of one form reads none and
// is written with SUB_CODE_NONE.
constexpr u8 SUB_CODE_NONE = 0;
// The message: its two sub-codes show it alike; one past them is passed
// over.
constexpr u8 MESSAGE_SHOW = 0, MESSAGE_SHOW_ALIKE = 1;
// The flags command: any sub-code but FLAGS_SET clears the range.
constexpr u8 FLAGS_SET = 0, FLAGS_CLEAR = 1;
// The variable command: the operation with the constant d0, or the same
// operation VARIABLE_BY_VARIABLE further on with the variable b1.
constexpr u8 VARIABLE_SET = 0, VARIABLE_ADD = 1, VARIABLE_SUBTRACT = 2, VARIABLE_MULTIPLY = 3,
             VARIABLE_DIVIDE = 4, VARIABLE_BY_VARIABLE = 5;

constexpr u16 EVENT_FLAG_COUNT = 256;
// Set by the story once the party has come together: only then does the
// world map offer a united party its travel.
constexpr u8 STORY_FLAG_PARTY_MET = 114;
constexpr u16 EVENT_VARIABLE_COUNT = 256;
constexpr u8 EVENT_WORK_SLOT_COUNT = 16;

// Facing (x, z) of an NPC placement's facing number and of the transfer.
extern const f32 PLACEMENT_FACINGS[8][2];

class EventInterpreter {
  public:
    EventInterpreter();

    void SetMap(MapRecord* record) { map = record; }
    void SetObjectLayer(FieldObjectLayer* layer) { objectLayer = layer; }
    void SetHandler(EventCommandHandler handler, u8 id);
    EventCommandHandler GetHandler(u8 id) const { return id < EVENT_HANDLER_COUNT ? handlers[id] : nullptr; }

    // ---- Story state -----------------------------------------------------
    void ClearFlagsAndVariables();
    bool TestFlag(u8 n) const { return (flags[n >> 3] >> (n & 7)) & 1u; }
    // Nothing when last < first.
    void SetFlagRange(u8 first, u8 last, bool on);
    u32 GetVariable(u8 n) const { return variables[n]; }
    void SetVariable(u8 n, u32 value) { variables[n] = value; }
    const u8* GetFlagBytes() const { return flags; }
    const u32* GetVariables() const { return variables; }
    // The save block: the 32 flag bytes, then the 256 variables in LEB128.
    bool SaveState(FileStream& stream) const;
    // False when the block is cut short or damaged; the story state is then
    // cleared rather than left half read.
    bool LoadState(FileStream& stream);

    // ---- Choosing scripts ------------------------------------------------
    void ResetTriggerCell();
    // Page index or 255; *needsActionButton (may be null) tells whether the
    // search met an action-button condition that held.
    u8 ChoosePage(const MapEvent& event, u16 buttons, u8* needsActionButton) const;
    // Script index or 255.
    u8 ChooseScript(const MapEvent& event, u16 buttons, u8* needsActionButton) const;
    u8 GetStartScript() const;
    // The touch script of the object's cell, else (with the action button)
    // the script of the person it faces; 255 when none.
    u8 FindTriggeredScript(u16 object, u16 pressedButtons);
    bool IsSavePoint(u16 object) const;
    void PlaceMapNpcs();
    void RefreshNpcPages();

    // ---- Running scripts -------------------------------------------------
    void ResetCommandState();
    // True when the script has ended.
    bool RunScript(u8 script);
    u8 TakeLastResult() {
        u8 r = lastResult;
        lastResult = 0;
        return r;
    }
    u8 GetCurrentNpc() const { return currentNpc; }
    void SetCurrentNpc(u8 npc) { currentNpc = npc; }

    // ---- For the command handlers ----------------------------------------
    u8 GetSubCode() const { return static_cast<u8>(commandCode & 0xFF); }
    u8 IsFirstCall() const { return stepFlags; }
    u8 GetCommandIndex() const { return commandIndex; }
    void JumpToCommand(u8 index);
    u8 AllocWorkSlot() const;
    void FreeWorkSlot(u8 i);
    void SetWorkSlot(u16 value, u8 i);
    u16 GetWorkSlot(u8 i) const { return i < EVENT_WORK_SLOT_COUNT ? workSlots[i] : 0; }
    u16 SyncWorkSlot(const u16* value, u8* slot);
    u8 NextFadeLevel(u8* slot);
    u8 SwitchToNpcPage(const u8* rawBlock);
    // Copies the four parameter lists of the block into out, which owns
    // them. The block of the
    // running command is read within its kept length; lists it does not hold
    // are empty.
    void ParseCommandParams(EventCommandRecord* out, const u8* rawBlock) const;
    // Any other block, read within length bytes.
    static void ParseCommandParams(EventCommandRecord* out, const u8* rawBlock, u32 length);

  private:
    u8 RunFlagCommand(const u8* rawBlock);
    u8 RunVariableCommand(const u8* rawBlock);
    bool ConditionHolds(const EventCondition& condition) const;
    u8 FindTalkScript(u16 object, u16 pressedButtons, f32 x, f32 y, f32 z, u8 width, u8 height);
    // The map's script of an index a page gave, null when there is none.
    const EventScript* ScriptAt(u8 script) const;

    u8 flags[EVENT_FLAG_COUNT / 8];
    u32 variables[EVENT_VARIABLE_COUNT];
    u8 triggerCellX, triggerCellZ, triggerEntry;
    u8 lastResult;
    u8 currentNpc;
    u16 commandCode;
    u8 commandIndex;
    u8 stepFlags;
    u16 workSlots[EVENT_WORK_SLOT_COUNT];
    u16 workSlotsUsed;
    EventCommandHandler handlers[EVENT_HANDLER_COUNT];
    MapRecord* map;
    FieldObjectLayer* objectLayer;

    // The block of the command running now and its kept length.
    const u8* runningBlock = nullptr;
    u32 runningBlockLength = 0;
    // Set when a handler restarts the command state (a new script or page):
    // the new first command must then see its first call.
    bool commandStateReset = false;
};

extern EventInterpreter eventInterpreter;
