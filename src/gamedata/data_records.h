// The records the data files are read into. The item, monster, placement and
// event-command records own their arrays and texts: they move, never copy,
// and an emptied record (r = {}) has freed them. The map's records still hold
// raw pointers from new[] (a count of 0 with a null pointer), freed by
// GameDataLoader.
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
    u8 layerCount;
    u8* layerMeshes;
    u8* layerHeights;
    u8* layerTextures;
    u8* layerTurns;
    f32* layerAngles;
    u8 shapeCount;
    CellShape* shapes;
    u8 eventEntryCount;
    u8* eventIndices;
    u8* eventBottoms;
    u8* eventHeights;
    u8 noEncounter;
    u8 zone;
    u8 background; // 1-based into MapRecord::groundVariants
    u8 minLevel, maxLevel;
};

struct EventCondition {
    u8 type;
    u32 params[4];
};

struct MapEvent {
    u8 pageCount;
    u8* pageScripts; // 1-based into MapRecord::scripts, 0 = none
    u8* pageSheets;
    u8* pageFacings;
    u8* pageConditionCounts;
    EventCondition** pageConditions; // null for a page without conditions
};

struct MapNpc {
    u16 x;
    u8 floor;
    u16 z;
    u8 moveMode;
    u8 paramCount;
    u16* params;
    u8 event;
};

struct EncounterZone {
    u8 groupCount;
    u8* groups; // 1-based into MapRecord::encounterGroups
    u8 minSteps, maxSteps, chance;
};

struct EventScript {
    u8 flags;
    u8 commandCount;
    u16* codes; // command id in the high byte, sub-code in the low byte
    // Raw parameter blocks. Every loaded block holds its four parameter
    // lists within blockLengths[i] bytes and is followed by
    // EVENT_BLOCK_PADDING zero bytes, so the commands that read fixed
    // offsets of a short block see zeros, never memory beyond it.
    u8** blocks;
    u32* blockLengths;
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
    u8 cellShift;
    u8 startEvent;
    u8 sizeX;
    u8 sizeZ;
    u8 cameraType;
    u16 cameraValues[6];
    char* musicNumber;
    char* groundTexture;
    u8 eventFileCount;
    char** eventFiles;
    u8 modelCount;
    char** models;
    u8 textureCount;
    char** textures;
    u8 encounterGroupCount;
    char** encounterGroups;
    u8 groundVariantCount;
    char** groundVariants;
    u8 sheetCount;
    char** sheets;
    MapCell** cells; // cells[x][z]
    u8 eventCount;
    MapEvent* events;
    u8 npcCount;
    MapNpc* npcs;
    u8 zoneCount;
    EncounterZone* zones;
    EventScript* scripts; // eventFileCount entries, in the order of eventFiles
};

// The map of the field.
extern MapRecord fieldMap;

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

// Clears a map record as a byte fill would, freeing nothing (the start-up
// state; GameDataLoader::FreeMapRecord frees what a loaded record owns).
void ClearMapRecord(MapRecord* record);
