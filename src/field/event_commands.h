// The event commands the field registers with the interpreter at start-up,
// and the one reader of their operands.
#pragma once

#include "field/event_interpreter.h"
#include "gamedata/data_records.h"

// Stores the handler of every command id that has one (ids 1 and 2 are
// run by the interpreter itself; 14 has no command; the battle and the
// screens register their own; the ending comes with its scene).
void RegisterEventCommands(EventInterpreter* interpreter);

// The event battle (8) is the battle's own (battle/event_battle.h).
constexpr u8 EVCMD_BRANCH = 3, EVCMD_TRANSFER = 4, EVCMD_SHOP = 5, EVCMD_ITEM = 6, EVCMD_MONEY = 7,
             EVCMD_PARTY = 9, EVCMD_ACTOR = 10, EVCMD_CAMERA = 11, EVCMD_WAIT = 12, EVCMD_WALK = 13,
             EVCMD_NONE = 14, EVCMD_MUSIC = 15, EVCMD_SOUND = 16, EVCMD_SCREEN = 17, EVCMD_ENCOUNTER = 18,
             EVCMD_ENDING = 19, EVCMD_SPECIAL = 20;

// Facing (x, z) by number for the party and actor commands: the opposite
// of PLACEMENT_FACINGS.
extern const f32 ACTOR_FACINGS[8][2];

// The operands of the running command, read through the interpreter within
// its block's kept length. An operand the block does not hold reads as 0
// (or an empty text) and marks the reader short: the handler then ends the
// command with its error result before acting, so a damaged script never
// acts on made-up values.
class CommandOperands {
  public:
    explicit CommandOperands(const u8* rawBlock);

    u8 Byte(u32 i);
    u16 Word(u32 i);
    u32 Dword(u32 i);
    const char* String(u32 i);
    u8 ByteCount() const { return static_cast<u8>(record.bytes.Count()); }
    u8 WordCount() const { return static_cast<u8>(record.words.Count()); }
    // Marks the reader short unless the block holds at least n of each.
    void NeedBytes(u32 n);
    void NeedWords(u32 n);
    bool Short() const { return missing; }

  private:
    EventCommandRecord record;
    bool missing = false;
};

// Handlers of event_commands_actors.cpp.
u8 ChangeParty(const u8* rawBlock);
u8 ControlNpcActors(const u8* rawBlock);
u8 WalkActorsTo(const u8* rawBlock);
u8 ChangeScenery(const u8* rawBlock);
u8 RunSpecialEvent(const u8* rawBlock);
