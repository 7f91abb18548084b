/*
 * Turns content described in standard containers into the game's records and writes those to
 * files. Data goes one way: a Desc becomes a record in a Make function, WriteWith creates the
 * file, and a gamedata_format Transfer function hands the record's fields to DataWriter. The
 * functions ending in Into only add the path below a root folder. A file that cannot be created, a
 * failed field or a failed close comes back as false. UseGameDataFolder also repoints the shared
 * gameDataLoader, so it affects later loads.
 */
#include "datakit/gamedata_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "base/string_util.h"
#include "datakit/write_failure.h"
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

// Writes the length, then the bytes: one length byte in the short form, a variable-length number
// otherwise. A null text goes out as length 0 with nothing after it.
bool DataWriter::String(const char* s, bool shortForm, bool scrambled) {
    size_t n = s ? std::strlen(s) : 0;
    // Checked before any output, so a text too long for its length field leaves no half-written
    // string.
    if (shortForm ? n > 255 : n > 0xFFFFFFFFu) return false;
    bool ok = shortForm ? file.WriteU8(static_cast<u8>(n)) : file.WriteVarU32(static_cast<u32>(n));
    if (!ok || n == 0) return ok;
    // Scrambling works in place, so it is done on a copy; the record belongs to the caller.
    std::vector<u8> bytes(s, s + n);
    // The key is set up from the length, which the file already holds in front of the bytes.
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
bool DataWriter::Block(OwnedArray<u8>& data, u32& length) {
    // The array may be longer than length, as event blocks with their padding are; just the first
    // length bytes reach the file. A shorter array is refused before anything is written.
    if (data.Count() < length) return false;
    return file.WriteU32(length) && (length == 0 || file.WriteBytes(data.Data(), length));
}

namespace {

template <class Record, class Transfer>
bool WriteWith(const std::string& path, const Record& record, Transfer transfer) {
    return NotedWrite(path, [&] {
        FileStream file;
        if (!file.Create(path.c_str())) return false;
        // The layouts take the record by reference for both directions; the
        // writer only reads through it.
        DataWriter writer(file);
        bool ok = transfer(writer, const_cast<Record&>(record));
        // CloseWrite stands first so that the file is closed after a failed transfer too, and its
        // own failure still counts.
        ok = file.CloseWrite() && ok;
        return ok;
    });
}

// An empty text is stored as none.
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
    // Four lists in fixed order, each led by a one-byte count, so each may hold up to 255 entries;
    // an empty list still writes its 0. With strings {"a"}, bytes {5} and words {0x1234} the block
    // is 01 61 00 01 05 01 34 12 00.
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

namespace {

// Lists that run side by side, filled from one list of tuples.
template <size_t N>
void SideBySide(const std::vector<std::array<u8, N>>& rows, OwnedArray<u8>* (&&lists)[N]) {
    // Column k of the rows becomes list k: rows {1,2,3,4} and {5,6,7,8} give {1,5}, {2,6}, {3,7}
    // and {4,8}. N is shared by the rows and the pointer list, so a pointer too few or too many
    // does not compile.
    for (size_t k = 0; k < N; ++k) {
        *lists[k] = OwnedArray<u8>(static_cast<u32>(rows.size()));
        for (u32 i = 0; i < rows.size(); ++i)
            (*lists[k])[i] = rows[i][k];
    }
}

MapCell MakeCell(const CellDesc& desc) {
    MapCell c;
    // The pointers must follow the order of the tuple in CellDesc::layers; all four are byte
    // lists, so a swap would compile and mix up the data.
    SideBySide(desc.layers, {&c.layerMeshes, &c.layerHeights, &c.layerTextures, &c.layerTurns});
    c.layerAngles = OwnedArray<f32>(c.LayerCount());
    // The angles are derived from the turns, so SideBySide has to have filled those first.
    for (u32 k = 0; k < c.LayerCount(); ++k)
        c.layerAngles[k] = gamedata_format::LayerAngle(c.layerTurns[k]);
    c.shapes = OwnedCopy(desc.shapes);
    SideBySide(desc.eventEntries, {&c.eventIndices, &c.eventBottoms, &c.eventHeights});
    c.noEncounter = desc.noEncounter;
    c.zone = desc.zone;
    c.background = desc.background;
    c.minLevel = desc.minLevel;
    c.maxLevel = desc.maxLevel;
    return c;
}

// Page p is spread over four arrays at the same index p, so all four are sized alike and must stay
// that way.
MapEvent MakeEvent(const std::vector<PageDesc>& pages) {
    MapEvent e;
    u32 n = static_cast<u32>(pages.size());
    e.pageScripts = OwnedArray<u8>(n);
    e.pageSheets = OwnedArray<u8>(n);
    e.pageFacings = OwnedArray<u8>(n);
    e.pageConditions = OwnedArray<OwnedArray<EventCondition>>(n);
    for (u32 p = 0; p < n; ++p) {
        e.pageScripts[p] = pages[p].script;
        e.pageSheets[p] = pages[p].sheet;
        e.pageFacings[p] = pages[p].facing;
        e.pageConditions[p] = OwnedCopy(pages[p].conditions);
    }
    return e;
}

// Record appears only in the result and cannot be deduced, so callers name Desc and Record and
// leave Make to the compiler. Record i comes from descs[i], so the order is kept.
template <class Desc, class Record, class Make>
OwnedArray<Record> MakeEach(const std::vector<Desc>& descs, Make make) {
    OwnedArray<Record> out(static_cast<u32>(descs.size()));
    for (u32 i = 0; i < out.Count(); ++i)
        out[i] = make(descs[i]);
    return out;
}

} // namespace

MapRecord MakeMapRecord(const MapDesc& desc) {
    MapRecord m;
    m.cellShift = desc.cellShift;
    m.startEvent = desc.startEvent;
    m.sizeX = desc.sizeX;
    m.sizeZ = desc.sizeZ;
    m.cameraType = desc.cameraType;
    for (u32 i = 0; i < 6; ++i)
        m.cameraValues[i] = desc.cameraValues[i];
    m.musicNumber = OwnedCopy(desc.musicNumber);
    m.groundTexture = OwnedCopy(desc.groundTexture);
    m.eventFiles = OwnedCopy(desc.eventFiles);
    m.models = OwnedCopy(desc.models);
    m.textures = OwnedCopy(desc.textures);
    m.encounterGroups = OwnedCopy(desc.encounterGroups);
    m.groundVariants = OwnedCopy(desc.groundVariants);
    m.sheets = OwnedCopy(desc.sheets);
    // The grid comes out at sizeX by sizeZ however many cells desc lists: extra ones are ignored,
    // and missing ones become a default CellDesc, whose noEncounter is 1.
    m.cells = OwnedArray<OwnedArray<MapCell>>(m.sizeX);
    for (u32 x = 0; x < m.sizeX; ++x) {
        m.cells[x] = OwnedArray<MapCell>(m.sizeZ);
        for (u32 z = 0; z < m.sizeZ; ++z) {
            // With sizeZ 3, the cell at x 2, z 1 is entry 2 * 3 + 1 = 7.
            size_t at = static_cast<size_t>(x) * m.sizeZ + z;
            m.cells[x][z] = MakeCell(at < desc.cells.size() ? desc.cells[at] : CellDesc{});
        }
    }
    m.events = MakeEach<std::vector<PageDesc>, MapEvent>(desc.events, MakeEvent);
    m.npcs = MakeEach<NpcDesc, MapNpc>(desc.npcs, [](const NpcDesc& ns) {
        MapNpc n;
        n.x = ns.x;
        n.floor = ns.floor;
        n.z = ns.z;
        n.moveMode = ns.moveMode;
        n.params = OwnedCopy(ns.params);
        n.event = ns.event;
        return n;
    });
    m.zones = MakeEach<ZoneDesc, EncounterZone>(desc.zones, [](const ZoneDesc& zs) {
        EncounterZone z;
        z.groups = OwnedCopy(zs.groups);
        z.minSteps = zs.minSteps;
        z.maxSteps = zs.maxSteps;
        z.chance = zs.chance;
        return z;
    });
    return m;
}

EventScript MakeEventScript(const ScriptDesc& desc) {
    EventScript s;
    s.flags = desc.flags;
    u32 n = static_cast<u32>(desc.commands.size());
    s.codes = OwnedArray<u16>(n);
    s.blocks = OwnedArray<OwnedArray<u8>>(n);
    s.blockLengths = OwnedArray<u32>(n);
    for (u32 i = 0; i < n; ++i) {
        const CommandDesc& c = desc.commands[i];
        s.codes[i] = c.code;
        // The length leaves out the padding, so DataWriter::Block writes the command's own bytes
        // and no more.
        s.blockLengths[i] = static_cast<u32>(c.block.size());
        // Padded as the loader pads its blocks.
        s.blocks[i] = OwnedArray<u8>(s.blockLengths[i] + EVENT_BLOCK_PADDING);
        // An empty vector may give a null data(), which memcpy must not get even for 0 bytes.
        if (!c.block.empty()) std::memcpy(s.blocks[i].Data(), c.block.data(), c.block.size());
    }
    return s;
}

MapRecord MakeMapWithScripts(MapDesc desc, const std::vector<ScriptDesc>& scripts) {
    // desc is a copy of the caller's, so names can be added here. With one name and three scripts,
    // e_1 and e_2 are added: the number is the place in the list, counted from 0.
    for (size_t i = desc.eventFiles.size(); i < scripts.size(); ++i)
        desc.eventFiles.push_back("e_" + std::to_string(i));
    MapRecord m = MakeMapRecord(desc);
    // Sized by the file names, which by now are at least as many as the scripts, so the loop below
    // stays in range; names past the scripts keep a default EventScript.
    m.scripts = OwnedArray<EventScript>(m.eventFiles.Count());
    for (u32 i = 0; i < scripts.size(); ++i)
        m.scripts[i] = MakeEventScript(scripts[i]);
    return m;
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
    return WriteMapFile(path, MakeMapRecord(desc));
}

bool WriteScript(const std::string& path, const ScriptDesc& desc) {
    return WriteEventScript(path, MakeEventScript(desc));
}

std::string ItemFileName(u8 category, u8 id) {
    static const char* const PREFIXES[ITEM_CATEGORY_COUNT] = {"w", "p", "a", "i"};
    char name[16];
    // Two digits are a minimum: category 3 with id 8 gives i_08, category 0 with id 100 gives
    // w_100. A category outside the table gets the prefix x instead of an index past its end.
    std::snprintf(name, sizeof name, "%s_%02u", category < ITEM_CATEGORY_COUNT ? PREFIXES[category] : "x",
                  id);
    return name;
}

bool UseGameDataFolder(const std::string& root) {
    bool ok = true;
    for (const char* sub : {"item", "monster", "mon_pos", "map", "event"}) {
        std::error_code error;
        // A folder that already exists is no error, so a root can be used again.
        std::filesystem::create_directories(root + sub, error);
        ok = ok && !error;
    }
    // The loader is pointed at the folders even when one could not be made, so a false result does
    // not mean the old folders are still in use.
    gameDataLoader.SetItemDir((root + "item").c_str());
    gameDataLoader.SetMonsterDir((root + "monster").c_str());
    gameDataLoader.SetPlacementDir((root + "mon_pos").c_str());
    gameDataLoader.SetMapDir((root + "map").c_str());
    gameDataLoader.SetEventDir((root + "event").c_str());
    return ok;
}

// The sub-folder names here and below must match those UseGameDataFolder makes and sets; root must
// end in '/', since it is joined as it stands.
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
