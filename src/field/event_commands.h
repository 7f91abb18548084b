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

// The sub-codes of the commands that have more than one form, and the coded
// operands their handlers read; the item, money, camera, wait, walk, music,
// sound, battle, ending and special commands have one form (SUB_CODE_NONE),
// and the message, flags and variable commands are the interpreter's
// (field/event_interpreter.h).

// The branch: a weighted draw, the choice menu, a range of flags, a range of
// variables, an item's count, and from BRANCH_MONEY_OR_SHIELDS up the test
// its b0 names.
constexpr u8 BRANCH_RANDOM = 0, BRANCH_CHOICE = 1, BRANCH_FLAGS = 2, BRANCH_VARIABLES = 3,
             BRANCH_ITEM_COUNT = 4, BRANCH_MONEY_OR_SHIELDS = 5;
// How the variables' branch compares each variable with its reference; the
// item count's branch knows only COMPARE_BELOW.
constexpr u8 COMPARE_EQUAL = 0, COMPARE_AT_LEAST = 1, COMPARE_AT_MOST = 2, COMPARE_ABOVE = 3,
             COMPARE_BELOW = 4;
// BRANCH_MONEY_OR_SHIELDS's b0: jump when the price w0 is more than the
// purse, or when all six special shields are held.
constexpr u8 BRANCH_ON_PRICE = 0, BRANCH_ON_SHIELDS = 1;
// The transfer: within this map, or (any other sub-code) to the map s0.
constexpr u8 TRANSFER_WITHIN_MAP = 0, TRANSFER_TO_MAP = 1;
// The shop: its goods, or (this sub-code and above, with b0 0) the supply
// station.
constexpr u8 SHOP_GOODS = 0, SHOP_SUPPLY_STATION = 2;
// The party: any sub-code but these reunites it.
constexpr u8 PARTY_REUNITE = 0, PARTY_SHOW_WHOLE = 2, PARTY_LEADER_ONLY = 3, PARTY_GAUGE = 4, PARTY_PLACE = 5;
// PARTY_GAUGE's b0: a gauge (its number is its bit's place in the mask of
// AdjustGauges) or a status.
constexpr u8 PARTY_GAUGE_HP = 0, PARTY_GAUGE_AP = 1, PARTY_GAUGE_EN = 2, PARTY_GAUGE_GB = 3,
             PARTY_GAUGE_RB = 4, PARTY_GAUGE_POISON = 5, PARTY_GAUGE_PARALYSIS = 6;
// PARTY_PLACE's mode of an entry: the object keeps its sheet, takes the
// map's sheet of the entry, or its own party sheet.
constexpr u8 PLACE_KEEP_SHEET = 0, PLACE_MAP_SHEET = 1, PLACE_PARTY_SHEET = 2;
// The actor command: show people, hand the script over to a person's page,
// turn a person.
constexpr u8 ACTOR_SHOW = 0, ACTOR_RUN_PAGE = 1, ACTOR_TURN = 2;
// The walk's entry: its kind (a party object, or a person of the map) and
// flags (at 8 a frame in place of 4; not turning to the way it walks).
constexpr u8 WALK_PARTY = 0, WALK_PERSON = 1;
constexpr u8 WALK_KEEP_FACING = 0x02, WALK_FAST = 0x04;
// The scenery: a tint faded to, the light, the ground's texture.
constexpr u8 SCREEN_TINT = 0, SCREEN_LIGHT = 1, SCREEN_GROUND = 2;
// The encounters: the map's own again, or the steps and chance of b0..b2.
constexpr u8 ENCOUNTER_OF_MAP = 0, ENCOUNTER_OVERRIDE = 1;
// The special event's b0.
constexpr u8 SPECIAL_CAMERA_SWEEP = 0, SPECIAL_FUSE_SHIELDS = 1;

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
