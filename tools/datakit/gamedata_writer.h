// Writers of the item (.kri), monster (.krm), placement (.krp), map (.rmd)
// and event-script (.red) files, on the same layout code the game reads
// them with (gamedata/data_format.h), and small builders that describe a
// file's content with standard containers.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gamedata/data_records.h"
#include "types.h"

class FileStream;

namespace datakit {

// The write side of the shared layouts over a FileStream.
class DataWriter {
  public:
    static constexpr bool READING = false;
    explicit DataWriter(FileStream& stream) : file(stream) {}

    bool U8(u8& v);
    bool U16(u16& v);
    bool U32(u32& v);
    bool VarU16(u16& v);
    bool Fits(u64) const { return true; }
    bool Count(u8& n, u32) { return U8(n); }
    template <class T> bool Alloc(OwnedArray<T>& a, u32 n) { return a.Count() == n; }
    bool ShortScrambled(OwnedText& s);
    bool Scrambled(OwnedText& s);
    bool Plain(OwnedText& s);
    bool Block(OwnedArray<u8>& data, u32& length);

  private:
    bool String(const char* s, bool shortForm, bool scrambled);
    FileStream& file;
};

// Writing records as the loaders fill them. False when the file cannot be
// written or the record does not fit the format (a short string over 255
// bytes, a count without its array).
bool WriteItemFile(const std::string& path, const ItemFileRecord& record);
bool WriteMonsterFile(const std::string& path, const MonsterFileRecord& record);
bool WritePlacementFile(const std::string& path, const PlacementRecord& record);
// The map file only; its event scripts are files of their own.
bool WriteMapFile(const std::string& path, const MapRecord& record);
bool WriteEventScript(const std::string& path, const EventScript& script);

// ---- Builders ----------------------------------------------------------------
// Texts are the bytes stored (CP932 for the game's own texts); an empty
// text is stored with length 0 and reads back as no text.

struct ItemDesc {
    std::string name, sortKey, description;
    u8 category = ITEM_USABLE;
    std::vector<u8> bytes;
    std::vector<u16> words;
    std::vector<u32> dwords;
};

struct TableDesc {
    std::vector<u8> bytes;
    std::vector<u16> words;
    std::vector<u32> dwords;
    std::vector<std::vector<u8>> byteLists;
    std::vector<std::vector<u16>> wordLists;
    std::vector<std::vector<u32>> dwordLists;
};

struct MonsterDesc {
    std::vector<std::string> names;
    std::vector<TableDesc> tables;
};

struct PlacementDesc {
    u8 partyCellZ = 0, partyCellX = 0;
    std::vector<std::string> monsterNames;
    std::vector<PlacementEntry> entries;
};

struct CellDesc {
    std::vector<std::array<u8, 4>> layers; // mesh, height, texture, quarter turns
    std::vector<CellShape> shapes;
    std::vector<std::array<u8, 3>> eventEntries; // event index, bottom, height extent
    u8 noEncounter = 1;
    u8 zone = 0, background = 0, minLevel = 0, maxLevel = 0;
};

struct PageDesc {
    u8 script = 0, sheet = 0, facing = 0;
    std::vector<EventCondition> conditions;
};

struct NpcDesc {
    u16 x = 0;
    u8 floor = 0;
    u16 z = 0;
    u8 moveMode = 0;
    std::vector<u16> params;
    u8 event = 0;
};

// A zone of random encounters, named by its cells (CellDesc::zone).
struct ZoneDesc {
    // The groups its battles draw from: 1-based places in the map's
    // encounterGroups, one drawn evenly for each battle, so a group listed
    // twice comes twice as often. A place past the list (or 0) names no
    // group.
    std::vector<u8> groups;
    // The distance walked before a battle may come, drawn afresh each frame
    // between minSteps and maxSteps; once past it, a battle comes at chance
    // percent and the count begins again.
    u8 minSteps = 0, maxSteps = 0, chance = 0;
};

struct MapDesc {
    u8 cellShift = 0, startEvent = 0, sizeX = 0, sizeZ = 0, cameraType = 0;
    std::array<u16, 6> cameraValues{};
    std::string musicNumber, groundTexture;
    std::vector<std::string> eventFiles, models, textures, encounterGroups, groundVariants, sheets;
    // Column by column (x outer, z inner); missing cells are default cells.
    std::vector<CellDesc> cells;
    std::vector<std::vector<PageDesc>> events;
    std::vector<NpcDesc> npcs;
    std::vector<ZoneDesc> zones;
};

struct CommandDesc {
    u16 code = 0;
    std::vector<u8> block;
};

struct ScriptDesc {
    u8 flags = 0;
    std::vector<CommandDesc> commands;
};

// The raw parameter block of an event command.
std::vector<u8> EventBlock(const std::vector<std::string>& strings, const std::vector<u8>& bytes = {},
                           const std::vector<u16>& words = {}, const std::vector<u32>& dwords = {});

// Records as the loaders would fill them from the described file. The map
// holds no scripts (ParseMapFile's record).
ItemFileRecord MakeItemRecord(const ItemDesc& desc);
MonsterFileRecord MakeMonsterRecord(const MonsterDesc& desc);
PlacementRecord MakePlacementRecord(const PlacementDesc& desc);
MapRecord MakeMapRecord(const MapDesc& desc);
EventScript MakeEventScript(const ScriptDesc& desc);
// A map with its scripts in memory, as LoadMapFile fills it from the map
// file and its script files, for tests that run events without files:
// script i is number i + 1 of the event pages. Where desc names fewer event
// files than there are scripts, the rest are named "e_<i>"; a named file
// past the scripts has an empty script, as a file that is not there.
MapRecord MakeMapWithScripts(MapDesc desc, const std::vector<ScriptDesc>& scripts);

bool WriteItem(const std::string& path, const ItemDesc& desc);
bool WriteMonster(const std::string& path, const MonsterDesc& desc);
bool WritePlacement(const std::string& path, const PlacementDesc& desc);
bool WriteMap(const std::string& path, const MapDesc& desc);
bool WriteScript(const std::string& path, const ScriptDesc& desc);

// The file name of an item without folder and extension ("w_00", "i_08").
std::string ItemFileName(u8 category, u8 id);

// A game folder for fixtures: creates root/item, monster, mon_pos, map and
// event and points gameDataLoader at them. root ends in '/'.
bool UseGameDataFolder(const std::string& root);
// Files inside such a folder.
bool WriteItemInto(const std::string& root, u8 category, u8 id, const ItemDesc& desc);
bool WriteMonsterInto(const std::string& root, const std::string& name, const MonsterDesc& desc);
bool WritePlacementInto(const std::string& root, const std::string& name, const PlacementDesc& desc);
bool WriteMapInto(const std::string& root, const std::string& name, const MapDesc& desc);
bool WriteScriptInto(const std::string& root, const std::string& name, const ScriptDesc& desc);

} // namespace datakit
