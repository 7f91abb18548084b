// The records the data files are read into. Every record owns its arrays and
// texts: it moves, never copies, and an emptied record (r = {}) has freed
// them. A list's length is its array's Count(); lists that run side by side
// (a cell's layers, an event's pages, a script's commands) are filled to one
// length by the loader and the builders, and the record names that length.
#pragma once

#include "gamedata/owned_array.h"
#include "types.h"

// Item categories and their ids: ids 0..254, 255 = no item.
constexpr u8 ITEM_WEAPON = 0;
constexpr u8 ITEM_SHIELD = 1;
constexpr u8 ITEM_ACCESSORY = 2;
constexpr u8 ITEM_USABLE = 3;
constexpr u8 ITEM_CATEGORY_COUNT = 4;
constexpr u8 NO_ITEM = 255;
using ItemCategory = u8;

struct ItemFileRecord {
    OwnedText name;
    OwnedText sortKey;
    OwnedText description;
    u8 category = 0;
    OwnedArray<u8> bytes;
    OwnedArray<u16> words;
    OwnedArray<u32> dwords; // [0] buy price, [1] sell price
};

struct DataTable {
    OwnedArray<u8> bytes;
    OwnedArray<u16> words;
    OwnedArray<u32> dwords;
    OwnedArray<OwnedArray<u8>> byteLists;
    OwnedArray<OwnedArray<u16>> wordLists;
    OwnedArray<OwnedArray<u32>> dwordLists;
};

struct MonsterFileRecord {
    OwnedArray<OwnedText> names;
    OwnedArray<DataTable> tables;
};

// Table 0 of a monster file: bytes.
constexpr u32 MONSTER_WEIGHT = 0;
constexpr u32 MONSTER_EXP_PER_LEVEL = 1;
constexpr u32 MONSTER_MONEY = 2;
constexpr u32 MONSTER_TRAITS = 3;
constexpr u32 MONSTER_ATTACK_ATTRIBUTES = 4; // nine, one per element
constexpr u32 MONSTER_RESISTANCES = 13;      // nine, one per element
constexpr u32 MONSTER_EN = 22;
constexpr u32 MONSTER_ATTACK_KIND = 23;
constexpr u32 MONSTER_HIT_KEY_FRAME = 24;
constexpr u32 MONSTER_REACHES = 25; // four
constexpr u32 MONSTER_BEHAVIOUR = 29;
constexpr u32 MONSTER_AMMO_KIND = 30;
constexpr u32 MONSTER_GB = 31;
// The battle's sheet of figures the monster is drawn from.
constexpr u32 MONSTER_SHEET = 32;
constexpr u32 MONSTER_TABLE_BYTES = MONSTER_SHEET + 1;
// Words: HP per level, then (base, growth) pairs of AP, strength, defence,
// speed, psychic power, accuracy and evasion; dword 0 the base HP.
constexpr u32 MONSTER_HP_GROWTH = 0;
constexpr u32 MONSTER_AP = 1;
constexpr u32 MONSTER_STRENGTH = 3;
constexpr u32 MONSTER_DEFENCE = 5;
constexpr u32 MONSTER_SPEED = 7;
constexpr u32 MONSTER_PSYCHIC = 9;
constexpr u32 MONSTER_ACCURACY = 11;
constexpr u32 MONSTER_EVASION = 13;
constexpr u32 MONSTER_TABLE_WORDS = MONSTER_EVASION + 2;
constexpr u32 MONSTER_HP_BASE = 0;
// Byte lists: 0 triples {ability id, learn level, motion index}, 1 the
// motion table, 2 drop triples {category, id, chance}.
constexpr u32 MONSTER_ABILITY_LIST = 0;
constexpr u32 MONSTER_MOTION_LIST = 1;
constexpr u32 MONSTER_DROP_LIST = 2;

struct PlacementEntry {
    u8 kind; // index into PlacementRecord::monsterNames
    u8 cellZ;
    u8 cellX;
    u8 offsetX;
    u8 reserved;
    u8 offsetZ;
};

struct PlacementRecord {
    OwnedArray<OwnedText> monsterNames;
    OwnedArray<PlacementEntry> entries;
    u8 partyCellZ = 0;
    u8 partyCellX = 0;
};

// A battle places at most this many enemies.
constexpr u8 PLACEMENT_MAX_ENTRIES = 8;

constexpr u8 CELL_SHAPE_TYPE_LAST = 8;

struct CellShape {
    u8 type;
    u8 params[4];
};

struct MapCell {
    // The layers, side by side: mesh, height, texture, quarter turns and the
    // angle those turns make.
    OwnedArray<u8> layerMeshes;
    OwnedArray<u8> layerHeights;
    OwnedArray<u8> layerTextures;
    OwnedArray<u8> layerTurns;
    OwnedArray<f32> layerAngles;
    OwnedArray<CellShape> shapes;
    // The event entries, side by side: event, bottom and height extent.
    OwnedArray<u8> eventIndices;
    OwnedArray<u8> eventBottoms;
    OwnedArray<u8> eventHeights;
    u8 noEncounter = 0;
    u8 zone = 0;
    u8 background = 0; // 1-based into MapRecord::groundVariants
    u8 minLevel = 0, maxLevel = 0;

    u32 LayerCount() const { return layerMeshes.Count(); }
    u32 EventEntryCount() const { return eventIndices.Count(); }
};

struct EventCondition {
    u8 type;
    u32 params[4];
};

struct MapEvent {
    // The pages, side by side.
    OwnedArray<u8> pageScripts; // 1-based into MapRecord::scripts, 0 = none
    OwnedArray<u8> pageSheets;
    OwnedArray<u8> pageFacings;
    OwnedArray<OwnedArray<EventCondition>> pageConditions; // empty for a page without conditions

    u32 PageCount() const { return pageScripts.Count(); }
};

struct MapNpc {
    u16 x = 0;
    u8 floor = 0;
    u16 z = 0;
    u8 moveMode = 0;
    OwnedArray<u16> params;
    u8 event = 0;
};

struct EncounterZone {
    OwnedArray<u8> groups; // 1-based into MapRecord::encounterGroups
    u8 minSteps = 0, maxSteps = 0, chance = 0;
};

struct EventScript {
    u8 flags = 0;
    // The commands, side by side.
    OwnedArray<u16> codes; // command id in the high byte, sub-code in the low byte
    // Raw parameter blocks. Every loaded block holds its four parameter
    // lists within blockLengths[i] bytes and is followed by
    // EVENT_BLOCK_PADDING zero bytes, so the commands that read fixed
    // offsets of a short block see zeros, never memory beyond it.
    OwnedArray<OwnedArray<u8>> blocks;
    OwnedArray<u32> blockLengths;

    u32 CommandCount() const { return codes.Count(); }
};

constexpr u32 EVENT_BLOCK_PADDING = 8;

struct EventCommandRecord {
    OwnedArray<OwnedText> strings;
    OwnedArray<u8> bytes;
    OwnedArray<u16> words;
    OwnedArray<u32> dwords;
};

// The field's cell shapes keep the cell size, 32 << cellShift, in a byte:
// cells of 32, 64 and 128 units are all a map can have.
constexpr u8 MAP_CELL_SHIFT_LIMIT = 2;

struct MapRecord {
    u8 cellShift = 0;
    u8 startEvent = 0;
    u8 sizeX = 0;
    u8 sizeZ = 0;
    u8 cameraType = 0;
    u16 cameraValues[6] = {};
    OwnedText musicNumber;
    OwnedText groundTexture;
    OwnedArray<OwnedText> eventFiles;
    OwnedArray<OwnedText> models;
    OwnedArray<OwnedText> textures;
    OwnedArray<OwnedText> encounterGroups;
    OwnedArray<OwnedText> groundVariants;
    OwnedArray<OwnedText> sheets;
    OwnedArray<OwnedArray<MapCell>> cells; // cells[x][z], sizeX by sizeZ
    OwnedArray<MapEvent> events;
    OwnedArray<MapNpc> npcs;
    OwnedArray<EncounterZone> zones;
    OwnedArray<EventScript> scripts; // one per eventFiles name, in its order
};

// The map of the field.
extern MapRecord fieldMap;

// The map every battle is fought on; it is no field to walk.
constexpr const char* BATTLE_ARENA_MAP = "btl_base";

// A name from a record as its users read it: a name stored with length 0 is
// loaded as null, and is an empty text to everyone who reads it.
inline const char* DataNameOrEmpty(const char* name) {
    return name ? name : "";
}

// How the screens read an item's record: a byte, word or dword the record
// does not hold reads 0 and a missing text reads "", so an item whose file
// is short or gone shows zeros and blanks and nothing reads past its lists.
inline u8 ItemByte(const ItemFileRecord& item, u32 i) {
    return item.bytes.ValueAt(i);
}
inline u16 ItemWord(const ItemFileRecord& item, u32 i) {
    return item.words.ValueAt(i);
}
inline u32 ItemDword(const ItemFileRecord& item, u32 i) {
    return item.dwords.ValueAt(i);
}
inline const char* ItemName(const ItemFileRecord& item) {
    return DataNameOrEmpty(item.name.Get());
}
inline const char* ItemDescription(const ItemFileRecord& item) {
    return DataNameOrEmpty(item.description.Get());
}

// Empties a map record, freeing what it owns.
void ClearMapRecord(MapRecord* record);

// The cell under a point of the map; null outside the grid (the wrapping
// world map, any cell shift above 0, repeats itself, so there no point is
// outside). localX and localZ, when given, get the point's offset from the
// cell's corner.
const MapCell* FindMapCell(const MapRecord& map, f32 x, f32 z, f32* localX, f32* localZ);
// Whether a character can be put at (x, z) on the floor: on a floor the
// cell has; on an ordinary map inside its cells and off its edge, where the
// footprint would leave the cells and no step is taken; on the wrapping map
// within one map's width of it, which its walk brings back onto the map at
// the first step, as after a push across the edge. Only the point is
// tested: a body put there whose footprint cannot stand is moved by the
// field to the nearest place it can (FieldObjectLayer::SettleObject).
bool IsPlaceOnMap(const MapRecord& map, f32 x, f32 z, u8 floor);
