// Turning the field into the battle arena and back: the arena map and box,
// the combatants' object layer and sprite sheets, the enemies of a
// placement at their levels, the drop tables, the party's places and the
// battle music; and the clean-up that gives the field back.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

struct DropTable;
struct MonsterFileRecord;

// The battle's graphics slots.
constexpr u16 BATTLE_QUAD_BACKGROUND = 0;
constexpr u16 BATTLE_QUAD_WINDOW_SKIN = 1;
constexpr u16 BATTLE_QUAD_SHADOW = 2;
constexpr u16 BATTLE_QUAD_STATUS = 3;
constexpr u16 BATTLE_QUAD_CURSOR = 4;
constexpr u16 BATTLE_QUAD_EFFECTS = 5;
constexpr u16 BATTLE_EFFECT_IMAGES = 21;
constexpr u16 BATTLE_QUAD_SHEETS = 26;
constexpr u16 BATTLE_QUAD_COUNT = 38;
constexpr u16 BATTLE_WORLD_QUAD_SHADOW = 6;
constexpr u16 BATTLE_WORLD_QUAD_EFFECT = 7;
constexpr u16 BATTLE_WORLD_QUAD_SHEETS = 8;
constexpr u16 BATTLE_WORLD_QUAD_COUNT = 20;
constexpr u16 BATTLE_MESH_COUNT = 10;
constexpr u16 BATTLE_FONT_FIGURES = 0;
constexpr u16 BATTLE_FONT_NAMES = 1;
constexpr u16 BATTLE_FONT_MEMBERS = 2;
// Sheets 0..3 are the members' battle sheets, 4 + k monster kind k.
constexpr u16 BATTLE_MONSTER_SHEETS = 4;

// The music of a random battle.
constexpr u8 BATTLE_MUSIC = 16;

// Builds the battle and installs the intro. A placement that cannot be
// read (a missing or short monster file, more than eight entries) or a
// missing arena map starts no battle: the field keeps everything it had and
// the result is false. A level range given upside down is taken the right
// way round.
bool StartBattle(const char* placement, const char* background, u8 minLevel, u8 maxLevel, u8 music);

// Frees the battle's records and gives the field back: its graphics and
// the music that the encounter interrupted, from where it stopped.
void EndBattle();
// The first half of EndBattle: the battle's records freed and the battle
// state cleared, with no field rebuilt and no music started (the game's
// shut-down).
void ReleaseBattle();

// What a monster kind drops, from its file's drop list.
DropTable DropTableOf(const MonsterFileRecord& monster);
// The monster's battle sprite sheet number "b_%02u.krc".
u8 MonsterSheetNumber(const MonsterFileRecord& monster);

void SetEnemyPosition(f32 x, f32 y, f32 z, u16 enemy);
// Box and walk speed of enemy i from its object's sprite sheet.
void SetEnemySizeAndSpeed(EnemyActor* enemy, u16 i);
// A copy of the caster in the first free enemy slot, placed at random;
// null when all eight slots are taken or no free spot is found.
EnemyActor* SummonMonster(EnemyActor* caster);
