#include "datakit/gamedata_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "base/string_util.h"
#include "gamedata/data_format.h"
#include "gamedata/game_data_loader.h"

namespace datakit {

// ---- DataWriter ----------------------------------------------------------------

bool DataWriter::U8(u8& v) {
    return file.WriteU8(v);
}
bool DataWriter::U16(u16& v) {
    return file.WriteU16(v);
}
bool DataWriter::U32(u32& v) {
    return file.WriteU32(v);
}
bool DataWriter::VarU16(u16& v) {
    return file.WriteVarU32(v);
}

bool DataWriter::String(const char* s, bool shortForm, bool scrambled) {
    size_t n = s ? std::strlen(s) : 0;
    if (shortForm ? n > 255 : n > 0xFFFFFFFFu) return false;
    bool ok = shortForm ? file.WriteU8(static_cast<u8>(n)) : file.WriteVarU32(static_cast<u32>(n));
    if (!ok || n == 0) return ok;
    std::vector<u8> bytes(s, s + n);
    if (scrambled) RunningKeyXor(static_cast<u32>(n)).ScrambleInPlace(bytes.data(), static_cast<u32>(n));
    return file.WriteBytes(bytes.data(), static_cast<u32>(n));
}

bool DataWriter::ShortScrambled(OwnedText& s) {
    return String(s.Get(), true, true);
}
bool DataWriter::Scrambled(OwnedText& s) {
    return String(s.Get(), false, true);
}
bool DataWriter::Plain(OwnedText& s) {
    return String(s.Get(), false, false);
}
bool DataWriter::Plain(char*& s) {
    return String(s, false, false);
}

bool DataWriter::Block(u8*& data, u32& length) {
    if (length && !data) return false;
    return file.WriteU32(length) && (length == 0 || file.WriteBytes(data, length));
}

namespace {

template <class Record, class Transfer>
bool WriteWith(const std::string& path, const Record& record, Transfer transfer) {
    FileStream file;
    if (!file.Create(path.c_str())) return false;
    // The layouts take the record by reference for both directions; the
    // writer only reads through it.
    DataWriter writer(file);
    bool ok = transfer(writer, const_cast<Record&>(record));
    ok = file.CloseWrite() && ok;
    return ok;
}

// An empty text is written as none.
char* CopyText(const std::string& text) {
    return text.empty() ? nullptr : StringUtil::CopyText(text.c_str());
}

template <class T> T* CopyArray(const std::vector<T>& values, u8& count) {
    count = static_cast<u8>(values.size());
    if (values.empty()) return nullptr;
    T* copy = new T[values.size()];
    std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

char** CopyNames(const std::vector<std::string>& names, u8& count) {
    count = static_cast<u8>(names.size());
    if (names.empty()) return nullptr;
    char** copy = new char*[names.size()];
    for (size_t i = 0; i < names.size(); ++i)
        copy[i] = CopyText(names[i]);
    return copy;
}

OwnedText OwnedCopy(const std::string& text) {
    return text.empty() ? OwnedText{} : OwnedText::CopyOf(text.c_str());
}

template <class T> OwnedArray<T> OwnedCopy(const std::vector<T>& values) {
    return OwnedArray<T>::CopyOf(values.data(), static_cast<u32>(values.size()));
}

template <class T> OwnedArray<OwnedArray<T>> OwnedCopy(const std::vector<std::vector<T>>& lists) {
    OwnedArray<OwnedArray<T>> out(static_cast<u32>(lists.size()));
    for (u32 i = 0; i < out.Count(); ++i)
        out[i] = OwnedCopy(lists[i]);
    return out;
}

OwnedArray<OwnedText> OwnedCopy(const std::vector<std::string>& names) {
    OwnedArray<OwnedText> out(static_cast<u32>(names.size()));
    for (u32 i = 0; i < out.Count(); ++i)
        out[i] = OwnedCopy(names[i]);
    return out;
}

} // namespace

bool WriteItemFile(const std::string& path, const ItemFileRecord& record) {
    return WriteWith(path, record,
                     [](DataWriter& w, ItemFileRecord& r) { return gamedata_format::TransferItem(w, r); });
}

bool WriteMonsterFile(const std::string& path, const MonsterFileRecord& record) {
    return WriteWith(path, record, [](DataWriter& w, MonsterFileRecord& r) {
        return gamedata_format::TransferMonster(w, r);
    });
}

bool WritePlacementFile(const std::string& path, const PlacementRecord& record) {
    return WriteWith(path, record, [](DataWriter& w, PlacementRecord& r) {
        return gamedata_format::TransferPlacement(w, r);
    });
}

bool WriteMapFile(const std::string& path, const MapRecord& record) {
    return WriteWith(path, record,
                     [](DataWriter& w, MapRecord& r) { return gamedata_format::TransferMap(w, r); });
}

bool WriteEventScript(const std::string& path, const EventScript& script) {
    return WriteWith(path, script, [](DataWriter& w, EventScript& s) {
        return gamedata_format::TransferEventScript(w, s);
    });
}

// ---- Builders ------------------------------------------------------------------

std::vector<u8> EventBlock(const std::vector<std::string>& strings, const std::vector<u8>& bytes,
                           const std::vector<u16>& words, const std::vector<u32>& dwords) {
    std::vector<u8> block;
    block.push_back(static_cast<u8>(strings.size()));
    for (const std::string& s : strings) {
        block.insert(block.end(), s.begin(), s.end());
        block.push_back(0);
    }
    block.push_back(static_cast<u8>(bytes.size()));
    block.insert(block.end(), bytes.begin(), bytes.end());
    block.push_back(static_cast<u8>(words.size()));
    for (u16 w : words) {
        block.push_back(static_cast<u8>(w));
        block.push_back(static_cast<u8>(w >> 8));
    }
    block.push_back(static_cast<u8>(dwords.size()));
    for (u32 d : dwords)
        for (u32 k = 0; k < 4; ++k)
            block.push_back(static_cast<u8>(d >> (8 * k)));
    return block;
}

ItemFileRecord MakeItemRecord(const ItemDesc& desc) {
    ItemFileRecord r;
    r.name = OwnedCopy(desc.name);
    r.sortKey = OwnedCopy(desc.sortKey);
    r.description = OwnedCopy(desc.description);
    r.category = desc.category;
    r.bytes = OwnedCopy(desc.bytes);
    r.words = OwnedCopy(desc.words);
    r.dwords = OwnedCopy(desc.dwords);
    return r;
}

MonsterFileRecord MakeMonsterRecord(const MonsterDesc& desc) {
    MonsterFileRecord r;
    r.names = OwnedCopy(desc.names);
    r.tables = OwnedArray<DataTable>(static_cast<u32>(desc.tables.size()));
    for (u32 i = 0; i < r.tables.Count(); ++i) {
        const TableDesc& ts = desc.tables[i];
        DataTable& t = r.tables[i];
        t.bytes = OwnedCopy(ts.bytes);
        t.words = OwnedCopy(ts.words);
        t.dwords = OwnedCopy(ts.dwords);
        t.byteLists = OwnedCopy(ts.byteLists);
        t.wordLists = OwnedCopy(ts.wordLists);
        t.dwordLists = OwnedCopy(ts.dwordLists);
    }
    return r;
}

PlacementRecord MakePlacementRecord(const PlacementDesc& desc) {
    PlacementRecord r;
    r.partyCellZ = desc.partyCellZ;
    r.partyCellX = desc.partyCellX;
    r.monsterNames = OwnedCopy(desc.monsterNames);
    r.entries = OwnedCopy(desc.entries);
    return r;
}

MapRecord MakeMapRecord(const MapDesc& desc) {
    MapRecord m{};
    m.cellShift = desc.cellShift;
    m.startEvent = desc.startEvent;
    m.sizeX = desc.sizeX;
    m.sizeZ = desc.sizeZ;
    m.cameraType = desc.cameraType;
    for (u32 i = 0; i < 6; ++i)
        m.cameraValues[i] = desc.cameraValues[i];
    m.musicNumber = CopyText(desc.musicNumber);
    m.groundTexture = CopyText(desc.groundTexture);
    m.eventFiles = CopyNames(desc.eventFiles, m.eventFileCount);
    m.models = CopyNames(desc.models, m.modelCount);
    m.textures = CopyNames(desc.textures, m.textureCount);
    m.encounterGroups = CopyNames(desc.encounterGroups, m.encounterGroupCount);
    m.groundVariants = CopyNames(desc.groundVariants, m.groundVariantCount);
    m.sheets = CopyNames(desc.sheets, m.sheetCount);
    if (m.sizeX) m.cells = new MapCell*[m.sizeX]();
    for (u32 x = 0; x < m.sizeX; ++x) {
        m.cells[x] = m.sizeZ ? new MapCell[m.sizeZ]() : nullptr;
        for (u32 z = 0; z < m.sizeZ; ++z) {
            size_t at = static_cast<size_t>(x) * m.sizeZ + z;
            CellDesc cs = at < desc.cells.size() ? desc.cells[at] : CellDesc{};
            MapCell& c = m.cells[x][z];
            c.layerCount = static_cast<u8>(cs.layers.size());
            if (c.layerCount) {
                c.layerMeshes = new u8[c.layerCount];
                c.layerHeights = new u8[c.layerCount];
                c.layerTextures = new u8[c.layerCount];
                c.layerTurns = new u8[c.layerCount];
                c.layerAngles = new f32[c.layerCount];
                for (u32 k = 0; k < c.layerCount; ++k) {
                    c.layerMeshes[k] = cs.layers[k][0];
                    c.layerHeights[k] = cs.layers[k][1];
                    c.layerTextures[k] = cs.layers[k][2];
                    c.layerTurns[k] = cs.layers[k][3];
                    c.layerAngles[k] = gamedata_format::LayerAngle(cs.layers[k][3]);
                }
            }
            c.shapes = CopyArray(cs.shapes, c.shapeCount);
            c.eventEntryCount = static_cast<u8>(cs.eventEntries.size());
            if (c.eventEntryCount) {
                c.eventIndices = new u8[c.eventEntryCount];
                c.eventBottoms = new u8[c.eventEntryCount];
                c.eventHeights = new u8[c.eventEntryCount];
                for (u32 k = 0; k < c.eventEntryCount; ++k) {
                    c.eventIndices[k] = cs.eventEntries[k][0];
                    c.eventBottoms[k] = cs.eventEntries[k][1];
                    c.eventHeights[k] = cs.eventEntries[k][2];
                }
            }
            c.noEncounter = cs.noEncounter;
            c.zone = cs.zone;
            c.background = cs.background;
            c.minLevel = cs.minLevel;
            c.maxLevel = cs.maxLevel;
        }
    }
    m.eventCount = static_cast<u8>(desc.events.size());
    if (m.eventCount) m.events = new MapEvent[m.eventCount]();
    for (u32 i = 0; i < m.eventCount; ++i) {
        const std::vector<PageDesc>& pages = desc.events[i];
        MapEvent& e = m.events[i];
        e.pageCount = static_cast<u8>(pages.size());
        if (!e.pageCount) continue;
        e.pageScripts = new u8[e.pageCount];
        e.pageSheets = new u8[e.pageCount];
        e.pageFacings = new u8[e.pageCount];
        e.pageConditionCounts = new u8[e.pageCount];
        e.pageConditions = new EventCondition*[e.pageCount];
        for (u32 p = 0; p < e.pageCount; ++p) {
            e.pageScripts[p] = pages[p].script;
            e.pageSheets[p] = pages[p].sheet;
            e.pageFacings[p] = pages[p].facing;
            e.pageConditions[p] = CopyArray(pages[p].conditions, e.pageConditionCounts[p]);
        }
    }
    m.npcCount = static_cast<u8>(desc.npcs.size());
    if (m.npcCount) m.npcs = new MapNpc[m.npcCount]();
    for (u32 i = 0; i < m.npcCount; ++i) {
        const NpcDesc& ns = desc.npcs[i];
        MapNpc& n = m.npcs[i];
        n.x = ns.x;
        n.floor = ns.floor;
        n.z = ns.z;
        n.moveMode = ns.moveMode;
        n.params = CopyArray(ns.params, n.paramCount);
        n.event = ns.event;
    }
    m.zoneCount = static_cast<u8>(desc.zones.size());
    if (m.zoneCount) m.zones = new EncounterZone[m.zoneCount]();
    for (u32 i = 0; i < m.zoneCount; ++i) {
        const ZoneDesc& zs = desc.zones[i];
        EncounterZone& z = m.zones[i];
        z.groups = CopyArray(zs.groups, z.groupCount);
        z.minSteps = zs.minSteps;
        z.maxSteps = zs.maxSteps;
        z.chance = zs.chance;
    }
    return m;
}

EventScript MakeEventScript(const ScriptDesc& desc) {
    EventScript s{};
    s.flags = desc.flags;
    s.commandCount = static_cast<u8>(desc.commands.size());
    if (!s.commandCount) return s;
    s.codes = new u16[s.commandCount];
    s.blocks = new u8*[s.commandCount];
    s.blockLengths = new u32[s.commandCount];
    for (u32 i = 0; i < s.commandCount; ++i) {
        const CommandDesc& c = desc.commands[i];
        s.codes[i] = c.code;
        s.blockLengths[i] = static_cast<u32>(c.block.size());
        // Padded as the loader pads its blocks.
        s.blocks[i] = new u8[c.block.size() + EVENT_BLOCK_PADDING]();
        if (!c.block.empty()) std::memcpy(s.blocks[i], c.block.data(), c.block.size());
    }
    return s;
}

bool WriteItem(const std::string& path, const ItemDesc& desc) {
    return WriteItemFile(path, MakeItemRecord(desc));
}

bool WriteMonster(const std::string& path, const MonsterDesc& desc) {
    return WriteMonsterFile(path, MakeMonsterRecord(desc));
}

bool WritePlacement(const std::string& path, const PlacementDesc& desc) {
    return WritePlacementFile(path, MakePlacementRecord(desc));
}

bool WriteMap(const std::string& path, const MapDesc& desc) {
    MapRecord r = MakeMapRecord(desc);
    bool ok = WriteMapFile(path, r);
    gameDataLoader.FreeMapRecord(&r);
    return ok;
}

bool WriteScript(const std::string& path, const ScriptDesc& desc) {
    EventScript s = MakeEventScript(desc);
    bool ok = WriteEventScript(path, s);
    gameDataLoader.FreeEventScript(&s);
    return ok;
}

std::string ItemFileName(u8 category, u8 id) {
    static const char* const PREFIXES[ITEM_CATEGORY_COUNT] = {"w", "p", "a", "i"};
    char name[16];
    std::snprintf(name, sizeof name, "%s_%02u", category < ITEM_CATEGORY_COUNT ? PREFIXES[category] : "x",
                  id);
    return name;
}

bool UseGameDataFolder(const std::string& root) {
    bool ok = true;
    for (const char* sub : {"item", "monster", "mon_pos", "map", "event"}) {
        std::error_code error;
        std::filesystem::create_directories(root + sub, error);
        ok = ok && !error;
    }
    gameDataLoader.SetItemDir((root + "item").c_str());
    gameDataLoader.SetMonsterDir((root + "monster").c_str());
    gameDataLoader.SetPlacementDir((root + "mon_pos").c_str());
    gameDataLoader.SetMapDir((root + "map").c_str());
    gameDataLoader.SetEventDir((root + "event").c_str());
    return ok;
}

bool WriteItemInto(const std::string& root, u8 category, u8 id, const ItemDesc& desc) {
    return WriteItem(root + "item/" + ItemFileName(category, id) + ".kri", desc);
}
bool WriteMonsterInto(const std::string& root, const std::string& name, const MonsterDesc& desc) {
    return WriteMonster(root + "monster/" + name + ".krm", desc);
}
bool WritePlacementInto(const std::string& root, const std::string& name, const PlacementDesc& desc) {
    return WritePlacement(root + "mon_pos/" + name + ".krp", desc);
}
bool WriteMapInto(const std::string& root, const std::string& name, const MapDesc& desc) {
    return WriteMap(root + "map/" + name + ".rmd", desc);
}
bool WriteScriptInto(const std::string& root, const std::string& name, const ScriptDesc& desc) {
    return WriteScript(root + "event/" + name + ".red", desc);
}

} // namespace datakit
