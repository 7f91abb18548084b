// The layouts of the item, monster, placement, map and event-script files,
// written once as transfer functions over an Io: the game reads through
// DataReader, the data tools write through their own writer, so the field
// order lives in this one place.
//
// An Io provides:
//   READING                      true for a reader
//   U8, U16, U32 (T&)            one little-endian number
//   VarU16 (u16&)                one LEB128 value
//   Fits (u64 bytes)             a reader refuses when fewer bytes are left
//   Count (u8& n, u32 minBytes)  a count byte; a reader refuses a count whose
//                                elements (at least minBytes each) cannot
//                                fit in the rest of the file
//   Alloc (T*& p, u32 n)         a reader allocates n cleared elements
//                                (null for 0); a writer checks p is set
//   Alloc (OwnedArray<T>& a, u32 n)
//                                a reader makes a n cleared elements; a
//                                writer checks a holds n
//   ShortScrambled, Scrambled, Plain (char*& or OwnedText&)
//                                the three string forms
//   Block (u8*& data, u32& n)    a u32 length and that many raw bytes
#pragma once

#include "gamedata/data_records.h"
#include "types.h"

namespace gamedata_format {

template <class Io> bool Scalar(Io& io, u8& v) {
    return io.U8(v);
}
template <class Io> bool Scalar(Io& io, u16& v) {
    return io.U16(v);
}
template <class Io> bool Scalar(Io& io, u32& v) {
    return io.U32(v);
}

// u8 n, then n numbers of T.
template <class Io, class T> bool CountedArray(Io& io, u8& n, T*& data) {
    if (!io.Count(n, sizeof(T)) || !io.Alloc(data, n)) return false;
    for (u32 i = 0; i < n; ++i)
        if (!Scalar(io, data[i])) return false;
    return true;
}

// u8 n, then n elements of at least minBytes each, read by each (Io&, T&).
template <class Io, class T, class Each>
bool CountedOwned(Io& io, OwnedArray<T>& items, u32 minBytes, Each each) {
    // A writer writes the count it holds; one past 255 does not fit the byte
    // and is refused by its Alloc.
    u8 n = static_cast<u8>(items.Count());
    if (!io.Count(n, minBytes) || !io.Alloc(items, n)) return false;
    for (T& item : items)
        if (!each(io, item)) return false;
    return true;
}

template <class Io, class T> bool CountedArray(Io& io, OwnedArray<T>& data) {
    return CountedOwned(io, data, sizeof(T), [](Io& i, T& v) { return Scalar(i, v); });
}

// ---- Item file (.kri) ----------------------------------------------------

template <class Io> bool TransferItem(Io& io, ItemFileRecord& r) {
    return io.ShortScrambled(r.name) && io.ShortScrambled(r.sortKey) && io.ShortScrambled(r.description) &&
           io.U8(r.category) && CountedArray(io, r.bytes) && CountedArray(io, r.words) &&
           CountedArray(io, r.dwords);
}

// ---- Monster file (.krm) -------------------------------------------------

// u8 listCount, then per list u8 length and that many numbers.
template <class Io, class T> bool CountedLists(Io& io, OwnedArray<OwnedArray<T>>& lists) {
    return CountedOwned(io, lists, 1, [](Io& i, OwnedArray<T>& list) { return CountedArray(i, list); });
}

template <class Io> bool TransferTable(Io& io, DataTable& t) {
    return CountedArray(io, t.bytes) && CountedArray(io, t.words) && CountedArray(io, t.dwords) &&
           CountedLists(io, t.byteLists) && CountedLists(io, t.wordLists) && CountedLists(io, t.dwordLists);
}

constexpr u32 TABLE_MIN_BYTES = 6;

template <class Io> bool ScrambledNames(Io& io, OwnedArray<OwnedText>& names) {
    return CountedOwned(io, names, 1, [](Io& i, OwnedText& name) { return i.Scrambled(name); });
}

template <class Io> bool TransferMonster(Io& io, MonsterFileRecord& r) {
    return ScrambledNames(io, r.names) &&
           CountedOwned(io, r.tables, TABLE_MIN_BYTES,
                        [](Io& i, DataTable& t) { return TransferTable(i, t); });
}

// ---- Placement file (.krp) -----------------------------------------------

template <class Io> bool TransferPlacement(Io& io, PlacementRecord& r) {
    if (!io.U8(r.partyCellZ) || !io.U8(r.partyCellX) || !ScrambledNames(io, r.monsterNames)) return false;
    return CountedOwned(io, r.entries, 6, [](Io& i, PlacementEntry& e) {
        return i.U8(e.kind) && i.U8(e.cellZ) && i.U8(e.cellX) && i.U8(e.offsetX) && i.U8(e.reserved) &&
               i.U8(e.offsetZ);
    });
}

// ---- Map file (.rmd) -----------------------------------------------------

// The angle of a layer turned by quarter turns, computed in f32 on reading.
inline f32 LayerAngle(u8 quarterTurns) {
    return static_cast<f32>(static_cast<i32>(quarterTurns) * 90) * 0.017453292f;
}

template <class Io> bool NameList(Io& io, u8& n, char**& names) {
    if (!io.Count(n, 1) || !io.Alloc(names, n)) return false;
    for (u32 i = 0; i < n; ++i)
        if (!io.Plain(names[i])) return false;
    return true;
}

constexpr u32 CELL_MIN_BYTES = 8;

template <class Io> bool TransferCell(Io& io, MapCell& c) {
    if (!io.Count(c.layerCount, 4) || !io.Alloc(c.layerMeshes, c.layerCount) ||
        !io.Alloc(c.layerHeights, c.layerCount) || !io.Alloc(c.layerTextures, c.layerCount) ||
        !io.Alloc(c.layerTurns, c.layerCount))
        return false;
    // The angles are not stored: a reader works them out from the turns.
    if constexpr (Io::READING) io.Alloc(c.layerAngles, c.layerCount);
    for (u32 i = 0; i < c.layerCount; ++i) {
        if (!io.U8(c.layerMeshes[i]) || !io.U8(c.layerHeights[i]) || !io.U8(c.layerTextures[i]) ||
            !io.U8(c.layerTurns[i]))
            return false;
        if constexpr (Io::READING) c.layerAngles[i] = LayerAngle(c.layerTurns[i]);
    }
    if (!io.Count(c.shapeCount, 5) || !io.Alloc(c.shapes, c.shapeCount)) return false;
    for (u32 i = 0; i < c.shapeCount; ++i) {
        CellShape& s = c.shapes[i];
        if (!io.U8(s.type) || !io.U8(s.params[0]) || !io.U8(s.params[1]) || !io.U8(s.params[2]) ||
            !io.U8(s.params[3]))
            return false;
    }
    if (!io.Count(c.eventEntryCount, 3) || !io.Alloc(c.eventIndices, c.eventEntryCount) ||
        !io.Alloc(c.eventBottoms, c.eventEntryCount) || !io.Alloc(c.eventHeights, c.eventEntryCount))
        return false;
    for (u32 i = 0; i < c.eventEntryCount; ++i)
        if (!io.U8(c.eventIndices[i]) || !io.U8(c.eventBottoms[i]) || !io.U8(c.eventHeights[i])) return false;
    return io.U8(c.noEncounter) && io.U8(c.zone) && io.U8(c.background) && io.U8(c.minLevel) &&
           io.U8(c.maxLevel);
}

template <class Io> bool TransferEvent(Io& io, MapEvent& e) {
    if (!io.Count(e.pageCount, 4) || !io.Alloc(e.pageScripts, e.pageCount) ||
        !io.Alloc(e.pageSheets, e.pageCount) || !io.Alloc(e.pageFacings, e.pageCount) ||
        !io.Alloc(e.pageConditionCounts, e.pageCount) || !io.Alloc(e.pageConditions, e.pageCount))
        return false;
    for (u32 p = 0; p < e.pageCount; ++p) {
        if (!io.U8(e.pageScripts[p]) || !io.U8(e.pageSheets[p]) || !io.U8(e.pageFacings[p]) ||
            !io.Count(e.pageConditionCounts[p], 17) ||
            !io.Alloc(e.pageConditions[p], e.pageConditionCounts[p]))
            return false;
        for (u32 k = 0; k < e.pageConditionCounts[p]; ++k) {
            EventCondition& c = e.pageConditions[p][k];
            if (!io.U8(c.type)) return false;
            for (u32& v : c.params)
                if (!io.U32(v)) return false;
        }
    }
    return true;
}

template <class Io> bool TransferNpc(Io& io, MapNpc& n) {
    return io.U16(n.x) && io.U8(n.floor) && io.U16(n.z) && io.U8(n.moveMode) &&
           CountedArray(io, n.paramCount, n.params) && io.U8(n.event);
}

template <class Io> bool TransferZone(Io& io, EncounterZone& z) {
    return CountedArray(io, z.groupCount, z.groups) && io.U8(z.minSteps) && io.U8(z.maxSteps) &&
           io.U8(z.chance);
}

// The map file without its event scripts.
template <class Io> bool TransferMap(Io& io, MapRecord& m) {
    if (!io.U8(m.cellShift) || !io.U8(m.startEvent) || !io.U8(m.sizeX) || !io.U8(m.sizeZ) ||
        !io.U8(m.cameraType))
        return false;
    for (u16& v : m.cameraValues)
        if (!io.VarU16(v)) return false;
    if (!io.Plain(m.musicNumber) || !io.Plain(m.groundTexture)) return false;
    if (!NameList(io, m.eventFileCount, m.eventFiles) || !NameList(io, m.modelCount, m.models) ||
        !NameList(io, m.textureCount, m.textures) ||
        !NameList(io, m.encounterGroupCount, m.encounterGroups) ||
        !NameList(io, m.groundVariantCount, m.groundVariants) || !NameList(io, m.sheetCount, m.sheets))
        return false;
    if (!io.Fits(static_cast<u64>(m.sizeX) * m.sizeZ * CELL_MIN_BYTES) || !io.Alloc(m.cells, m.sizeX))
        return false;
    for (u32 x = 0; x < m.sizeX; ++x) {
        if (!io.Alloc(m.cells[x], m.sizeZ)) return false;
        for (u32 z = 0; z < m.sizeZ; ++z)
            if (!TransferCell(io, m.cells[x][z])) return false;
    }
    if (!io.Count(m.eventCount, 1) || !io.Alloc(m.events, m.eventCount)) return false;
    for (u32 i = 0; i < m.eventCount; ++i)
        if (!TransferEvent(io, m.events[i])) return false;
    if (!io.Count(m.npcCount, 8) || !io.Alloc(m.npcs, m.npcCount)) return false;
    for (u32 i = 0; i < m.npcCount; ++i)
        if (!TransferNpc(io, m.npcs[i])) return false;
    if (!io.Count(m.zoneCount, 4) || !io.Alloc(m.zones, m.zoneCount)) return false;
    for (u32 i = 0; i < m.zoneCount; ++i)
        if (!TransferZone(io, m.zones[i])) return false;
    return true;
}

// ---- Event-script file (.red) --------------------------------------------

template <class Io> bool TransferEventScript(Io& io, EventScript& s) {
    if (!io.U8(s.flags) || !io.Count(s.commandCount, 6) || !io.Alloc(s.codes, s.commandCount) ||
        !io.Alloc(s.blocks, s.commandCount) || !io.Alloc(s.blockLengths, s.commandCount))
        return false;
    for (u32 i = 0; i < s.commandCount; ++i)
        if (!io.U16(s.codes[i]) || !io.Block(s.blocks[i], s.blockLengths[i])) return false;
    return true;
}

} // namespace gamedata_format
