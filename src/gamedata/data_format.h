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
//   Alloc (OwnedArray<T>& a, u32 n)
//                                a reader makes a n cleared elements; a
//                                writer checks a holds n (so lists that run
//                                side by side must be of one length)
//   ShortScrambled, Scrambled, Plain (OwnedText&)
//                                the three string forms
//   Block (OwnedArray<u8>& data, u32& n)
//                                a u32 length and that many raw bytes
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

template <class Io> bool NameList(Io& io, OwnedArray<OwnedText>& names) {
    return CountedOwned(io, names, 1, [](Io& i, OwnedText& name) { return i.Plain(name); });
}

// The count of lists that run side by side, as a writer writes it: one past
// 255 does not fit the byte, and the writer's Alloc then refuses the list.
inline u8 SideBySideCount(u32 count) {
    return static_cast<u8>(count);
}

constexpr u32 CELL_MIN_BYTES = 8;

template <class Io> bool TransferCell(Io& io, MapCell& c) {
    u8 layers = SideBySideCount(c.LayerCount());
    if (!io.Count(layers, 4) || !io.Alloc(c.layerMeshes, layers) || !io.Alloc(c.layerHeights, layers) ||
        !io.Alloc(c.layerTextures, layers) || !io.Alloc(c.layerTurns, layers))
        return false;
    // The angles are not stored: a reader works them out from the turns.
    if constexpr (Io::READING) io.Alloc(c.layerAngles, layers);
    for (u32 i = 0; i < layers; ++i) {
        if (!io.U8(c.layerMeshes[i]) || !io.U8(c.layerHeights[i]) || !io.U8(c.layerTextures[i]) ||
            !io.U8(c.layerTurns[i]))
            return false;
        if constexpr (Io::READING) c.layerAngles[i] = LayerAngle(c.layerTurns[i]);
    }
    if (!CountedOwned(io, c.shapes, 5, [](Io& i, CellShape& s) {
            return i.U8(s.type) && i.U8(s.params[0]) && i.U8(s.params[1]) && i.U8(s.params[2]) &&
                   i.U8(s.params[3]);
        }))
        return false;
    u8 entries = SideBySideCount(c.EventEntryCount());
    if (!io.Count(entries, 3) || !io.Alloc(c.eventIndices, entries) || !io.Alloc(c.eventBottoms, entries) ||
        !io.Alloc(c.eventHeights, entries))
        return false;
    for (u32 i = 0; i < entries; ++i)
        if (!io.U8(c.eventIndices[i]) || !io.U8(c.eventBottoms[i]) || !io.U8(c.eventHeights[i])) return false;
    return io.U8(c.noEncounter) && io.U8(c.zone) && io.U8(c.background) && io.U8(c.minLevel) &&
           io.U8(c.maxLevel);
}

template <class Io> bool TransferEvent(Io& io, MapEvent& e) {
    u8 pages = SideBySideCount(e.PageCount());
    if (!io.Count(pages, 4) || !io.Alloc(e.pageScripts, pages) || !io.Alloc(e.pageSheets, pages) ||
        !io.Alloc(e.pageFacings, pages) || !io.Alloc(e.pageConditions, pages))
        return false;
    for (u32 p = 0; p < pages; ++p) {
        if (!io.U8(e.pageScripts[p]) || !io.U8(e.pageSheets[p]) || !io.U8(e.pageFacings[p]) ||
            !CountedOwned(io, e.pageConditions[p], 17, [](Io& i, EventCondition& c) {
                if (!i.U8(c.type)) return false;
                for (u32& v : c.params)
                    if (!i.U32(v)) return false;
                return true;
            }))
            return false;
    }
    return true;
}

template <class Io> bool TransferNpc(Io& io, MapNpc& n) {
    return io.U16(n.x) && io.U8(n.floor) && io.U16(n.z) && io.U8(n.moveMode) && CountedArray(io, n.params) &&
           io.U8(n.event);
}

template <class Io> bool TransferZone(Io& io, EncounterZone& z) {
    return CountedArray(io, z.groups) && io.U8(z.minSteps) && io.U8(z.maxSteps) && io.U8(z.chance);
}

// The map file without its event scripts.
template <class Io> bool TransferMap(Io& io, MapRecord& m) {
    if (!io.U8(m.cellShift) || !io.U8(m.startEvent) || !io.U8(m.sizeX) || !io.U8(m.sizeZ) ||
        !io.U8(m.cameraType))
        return false;
    for (u16& v : m.cameraValues)
        if (!io.VarU16(v)) return false;
    if (!io.Plain(m.musicNumber) || !io.Plain(m.groundTexture)) return false;
    if (!NameList(io, m.eventFiles) || !NameList(io, m.models) || !NameList(io, m.textures) ||
        !NameList(io, m.encounterGroups) || !NameList(io, m.groundVariants) || !NameList(io, m.sheets))
        return false;
    if (!io.Fits(static_cast<u64>(m.sizeX) * m.sizeZ * CELL_MIN_BYTES) || !io.Alloc(m.cells, m.sizeX))
        return false;
    for (OwnedArray<MapCell>& column : m.cells) {
        if (!io.Alloc(column, m.sizeZ)) return false;
        for (MapCell& cell : column)
            if (!TransferCell(io, cell)) return false;
    }
    return CountedOwned(io, m.events, 1, [](Io& i, MapEvent& e) { return TransferEvent(i, e); }) &&
           CountedOwned(io, m.npcs, 8, [](Io& i, MapNpc& n) { return TransferNpc(i, n); }) &&
           CountedOwned(io, m.zones, 4, [](Io& i, EncounterZone& z) { return TransferZone(i, z); });
}

// ---- Event-script file (.red) --------------------------------------------

template <class Io> bool TransferEventScript(Io& io, EventScript& s) {
    u8 commands = SideBySideCount(s.CommandCount());
    if (!io.U8(s.flags) || !io.Count(commands, 6) || !io.Alloc(s.codes, commands) ||
        !io.Alloc(s.blocks, commands) || !io.Alloc(s.blockLengths, commands))
        return false;
    for (u32 i = 0; i < commands; ++i)
        if (!io.U16(s.codes[i]) || !io.Block(s.blocks[i], s.blockLengths[i])) return false;
    return true;
}

} // namespace gamedata_format
