/*
 * Turns the item, monster, placement, map and event-script files into records the game owns, and
 * finds the cell under a point of a map. A load picks its folder, checks the name, reads the whole
 * file into a memory stream and runs the matching transfer function over a DataReader. The parse
 * step then checks what the layout alone cannot, such as indices and ranges. A record that fails
 * is emptied again and the cause goes into one shared variable, which the next load overwrites. A
 * placement load goes on to load the monsters it names, and a map load its event scripts.
 */
#include "gamedata/game_data_loader.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "gamedata/data_format.h"

[[gnu::init_priority(global_order::GAME_DATA_LOADER)]] GameDataLoader gameDataLoader;

MapRecord fieldMap;

void ClearMapRecord(MapRecord* record) {
    if (record) *record = MapRecord{};
}

namespace {

// The whole coordinate of the cell a value lies in, rounded down: a point
// just before the first row or column lies outside the grid, as one just past
// the last does. -1 for values no cell can hold (NaN included).
i32 CellCoordinate(f32 v) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // bounds also keep the cast below within i32; converting a larger float is undefined.
    if (!(v > -1.0e9f && v < 1.0e9f)) return -1;
    // A bare cast would turn -0.5 into 0 and put the point in the first cell; floor gives -1.
    return static_cast<i32>(std::floor(v));
}

// A point on the wrapping map brought into [0, extent).
f32 WrapInto(f32 v, f32 extent) {
    // A value already in range is returned untouched, with no rounding. With an extent of 640, -10
    // is moved by floor(-10 / 640) = -1 extents and becomes 630.
    if (!(v >= 0.0f && v < extent)) {
        v -= std::floor(v / extent) * extent;
        // Rounding can land exactly on the extent: a tiny negative value plus 640 is 640 in f32,
        // one past the last column. This brings it back to 0.
        if (v >= extent) v -= extent;
        if (v < 0.0f) v = 0.0f;
    }
    return v;
}

// Shifts above the limit make cells the shapes cannot measure.
bool HasCells(const MapRecord& map) {
    // Must hold before the cell shift is used or the grid is indexed; an emptied record has no
    // cells and fails here.
    return !map.cells.Empty() && map.sizeX != 0 && map.sizeZ != 0 && map.cellShift <= MAP_CELL_SHIFT_LIMIT;
}

f32 CellSizeOf(const MapRecord& map) {
    return static_cast<f32>(1u << (map.cellShift + 5u));
}

// Inside the ordinary map's extent, off its edges; within one extent of the
// wrapping map's.
bool WithinExtent(f32 v, f32 extent, bool wrapping) {
    // The ordinary map leaves out both edges, so 0 is refused here although FindMapCell has a cell
    // for it. The wrapping map takes both bounds: with an extent of 640, -640 to 1280. NaN fails
    // either way.
    return wrapping ? v >= -extent && v <= 2.0f * extent : v > 0.0f && v < extent;
}

} // namespace

// Works in whole units: the coordinate is rounded down, then shifted by the cell size's power of
// two. On an ordinary map x = 70 gives column 70 >> 5 = 2 and a local offset of 70 - 64 = 6. The
// returned pointer goes into the map's own arrays, so it lasts only until the record is emptied or
// refilled.
const MapCell* FindMapCell(const MapRecord& map, f32 x, f32 z, f32* localX, f32* localZ) {
    if (!HasCells(map)) return nullptr;
    u32 shift = map.cellShift + 5u;
    f32 size = CellSizeOf(map);
    if (map.cellShift != 0) {
        // The world map repeats: a sample beyond its edge is the cell on the
        // far side, or walking across the edge would be refused.
        x = WrapInto(x, static_cast<f32>(map.sizeX) * size);
        z = WrapInto(z, static_cast<f32>(map.sizeZ) * size);
    }
    i32 ix = CellCoordinate(x);
    i32 iz = CellCoordinate(z);
    if (ix < 0 || iz < 0) return nullptr;
    u32 column = static_cast<u32>(ix) >> shift;
    u32 row = static_cast<u32>(iz) >> shift;
    if (column >= map.sizeX || row >= map.sizeZ) return nullptr;
    // On the wrapping map x has already been brought onto the map, so the offset is from the
    // corner of the cell returned, not from the point the caller passed.
    if (localX) *localX = x - static_cast<f32>(column) * size;
    if (localZ) *localZ = z - static_cast<f32>(row) * size;
    return &map.cells[column][row];
}

bool IsPlaceOnMap(const MapRecord& map, f32 x, f32 z, u8 floor) {
    if (!HasCells(map)) return false;
    bool wrapping = map.cellShift != 0;
    f32 size = CellSizeOf(map);
    // Tested on the raw point, before FindMapCell wraps it: after wrapping, a point many map
    // widths away would look like one on the map.
    if (!WithinExtent(x, static_cast<f32>(map.sizeX) * size, wrapping) ||
        !WithinExtent(z, static_cast<f32>(map.sizeZ) * size, wrapping))
        return false;
    const MapCell* cell = FindMapCell(map, x, z, nullptr, nullptr);
    // A cell has one shape for each floor, so floor 1 needs at least two shapes, and a cell
    // without shapes takes nobody.
    return cell && floor < cell->shapes.Count();
}

namespace {

// The outcome of the latest Fail or Succeed. Nested loads write it too, so an outer load sets its
// own result last.
LoadFailure lastFailure = LoadFailure::None;

// Notes why a load failed; always false, for the caller's return.
bool Fail(LoadFailure why) {
    lastFailure = why;
    return false;
}

bool Succeed() {
    lastFailure = LoadFailure::None;
    return true;
}

// No data file of the game comes near this; a larger one is refused rather
// than read into memory.
constexpr i64 MAX_DATA_FILE_SIZE = 64 * 1024 * 1024;

// Reads a whole file into a memory stream: the parsers make many small
// reads, which would each be a system call on the file itself. *opened
// tells a file that is not there from one that cannot be read whole.
bool OpenWholeFile(const char* path, FileStream& memory, bool* opened = nullptr) {
    FileStream file;
    // Cleared before the first return, so the caller can rely on it whatever the outcome. It stays
    // true when a later step fails, which is how LoadMapFile tells a damaged script from an absent
    // one.
    if (opened) *opened = false;
    if (!file.Open(path)) return false;
    if (opened) *opened = true;
    i64 size = file.GetSize();
    // Bounding the size here also makes the casts to u32 below lossless.
    if (size < 0 || size > MAX_DATA_FILE_SIZE) return false;
    std::vector<u8> bytes(static_cast<size_t>(size));
    if (size > 0 && file.ReadBytes(bytes.data(), static_cast<u32>(size)) != static_cast<u32>(size))
        return false;
    file.CloseRead();
    return memory.OpenMemory(bytes.data(), static_cast<u32>(size));
}

bool BuildDataPath(char* out, const char* dir, const char* name, const char* extension) {
    // Names also come from inside data files, so they are checked before they become part of a
    // path. The callers report a refused name and a path that cannot be formed alike, as NoFile.
    if (!IsSafeDataName(name)) return false;
    return FormatPath(out, PATH_BUFFER_SIZE, "%s\\%s.%s", dir, name, extension);
}

bool NamesAreSafe(const OwnedArray<OwnedText>& names) {
    for (const OwnedText& name : names)
        if (!IsSafeDataName(name.Get())) return false;
    return true;
}

// Every index the field and the battle read from the map must lie inside
// the list it names; None when all do.
LoadFailure MapIndexProblem(const MapRecord& m) {
    // Comes first because the shift decides the size of every cell; the remaining checks only
    // compare numbers with list lengths.
    if (m.cellShift > MAP_CELL_SHIFT_LIMIT) return LoadFailure::BadCellShift;
    if (!NamesAreSafe(m.eventFiles) || !NamesAreSafe(m.models) || !NamesAreSafe(m.textures) ||
        !NamesAreSafe(m.encounterGroups) || !NamesAreSafe(m.groundVariants) || !NamesAreSafe(m.sheets))
        return LoadFailure::UnsafeName;
    // The ground texture may be left out; only a name that is there is tested.
    if (m.groundTexture && !IsSafeDataName(m.groundTexture.Get())) return LoadFailure::UnsafeName;
    for (const EncounterZone& z : m.zones) {
        // A zone without groups would have no encounter to pick. Equal step limits are allowed,
        // and only a minimum above the maximum is refused.
        if (z.groups.Empty() || z.minSteps > z.maxSteps) return LoadFailure::BadRange;
        // Group numbers are 1-based: with three encounter groups, 1 to 3 pass and 0 and 4 are
        // refused.
        for (u8 g : z.groups)
            if (g == 0 || g > m.encounterGroups.Count()) return LoadFailure::BadIndex;
    }
    for (const OwnedArray<MapCell>& column : m.cells) {
        for (const MapCell& c : column) {
            for (const CellShape& s : c.shapes)
                if (s.type > CELL_SHAPE_TYPE_LAST) return LoadFailure::BadIndex;
            // Event indices are 0-based, unlike script and sheet numbers, so an index equal to the
            // count is already outside.
            for (u8 e : c.eventIndices)
                if (e >= m.events.Count()) return LoadFailure::BadIndex;
            if (c.minLevel > c.maxLevel) return LoadFailure::BadRange;
            // Zone and background go unchecked in a cell marked noEncounter, so code that reads
            // them must test that mark first.
            if (!c.noEncounter) {
                // A cell that can start a battle needs its zone and its
                // background.
                if (c.zone >= m.zones.Count()) return LoadFailure::BadIndex;
                // The zone is 0-based but the background 1-based: two of each allow zones 0 and 1,
                // and backgrounds 1 and 2.
                if (c.background == 0 || c.background > m.groundVariants.Count())
                    return LoadFailure::BadIndex;
            }
        }
    }
    // Scripts are measured against eventFiles because the script list is still empty here;
    // LoadMapFile later makes it the same length.
    for (const MapEvent& e : m.events) {
        // Script and sheet numbers are 1-based, 0 meaning none.
        for (u32 p = 0; p < e.PageCount(); ++p)
            if (e.pageScripts[p] > m.eventFiles.Count() || e.pageSheets[p] > m.sheets.Count())
                return LoadFailure::BadIndex;
    }
    // An NPC has no number for "no event", so a map with NPCs needs at least one event.
    for (const MapNpc& n : m.npcs)
        if (n.event >= m.events.Count()) return LoadFailure::BadIndex;
    return LoadFailure::None;
}

} // namespace

// ---- DataReader ------------------------------------------------------------

bool DataReader::U8(u8& v) {
    return file.ReadU8(&v);
}
bool DataReader::U16(u16& v) {
    return file.ReadU16(&v);
}
bool DataReader::U32(u32& v) {
    return file.ReadU32(&v);
}
bool DataReader::VarU16(u16& v) {
    return file.ReadVarU16(&v);
}
bool DataReader::Fits(u64 bytes) const {
    return bytes <= static_cast<u64>(file.RemainingRead());
}

// Reads n bytes into a text of its own and moves it to s only when all of it has arrived, so a
// failed read leaves s empty. Length 0 succeeds and leaves s empty as well, so only the result
// tells the two apart.
bool DataReader::String(OwnedText& s, u32 n, bool scrambled) {
    s = {};
    if (n == 0) return true;
    // Checked before n + 1 is formed, so a length near 2^32 cannot wrap.
    if (!Fits(n)) return false;
    OwnedText text = OwnedText::OfLength(n);
    if (file.ReadBytes(text.Data(), n) != n) return false;
    // The key is built from the text's length, so unscrambling needs the very length the text was
    // scrambled with.
    if (scrambled) RunningKeyXor(n).UnscrambleInPlace(reinterpret_cast<u8*>(text.Data()), n);
    s = std::move(text);
    return true;
}

bool DataReader::ShortScrambled(OwnedText& s) {
    u8 n;
    s = {};
    // The length is used only once U8 has filled it; the order of the two calls matters, as n
    // starts without a value.
    return U8(n) && String(s, n, true);
}

bool DataReader::Scrambled(OwnedText& s) {
    u32 n;
    s = {};
    return file.ReadVarU32(&n) && String(s, n, true);
}

bool DataReader::Plain(OwnedText& s) {
    u32 n;
    s = {};
    return file.ReadVarU32(&n) && String(s, n, false);
}

// Reads a command's raw parameters and checks their shape at once, so that the commands need not
// check it again. A malformed block is still left in data when this returns false;
// ParseEventScript then empties the whole script.
bool DataReader::Block(OwnedArray<u8>& data, u32& length) {
    data = {};
    length = 0;
    u32 n;
    // Checked before the padding is added, so a length near 2^32 cannot wrap.
    if (!U32(n) || !Fits(n)) return false;
    // The array is longer than the stored block: 5 stored bytes make an array of 13, of which the
    // last 8 stay zero. The length handed back is still 5, so it must not be replaced by the
    // array's Count().
    OwnedArray<u8> block(n + EVENT_BLOCK_PADDING);
    if (n && file.ReadBytes(block.Data(), n) != n) return false;
    data = std::move(block);
    length = n;
    if (EventBlockIsWellFormed(data.Data(), n)) return true;
    // Replaces the reader's own reason, so that ParseEventScript reports a damaged block.
    failure = LoadFailure::BadEventBlock;
    return false;
}

// ---- Parsing ---------------------------------------------------------------

bool ParseItemFile(FileStream& stream, ItemFileRecord* out) {
    *out = {};
    DataReader reader(stream);
    LoadFailure why = LoadFailure::None;
    // The category is looked at only after the whole record has been read, so a file that also
    // ends early is reported with the reader's reason.
    if (!gamedata_format::TransferItem(reader, *out))
        why = reader.failure;
    else if (out->category >= ITEM_CATEGORY_COUNT)
        why = LoadFailure::BadCategory;
    // On failure the partly filled record is emptied before the reason is noted, so the caller
    // gets a whole record or an empty one. The other parsers do the same.
    if (why == LoadFailure::None) return Succeed();
    *out = {};
    return Fail(why);
}

bool ParseMonsterFile(FileStream& stream, MonsterFileRecord* out) {
    *out = {};
    DataReader reader(stream);
    // Checks only that the file can be read through. Whether the tables are long enough for a
    // battle is a separate question, answered by IsUsableMonster.
    if (gamedata_format::TransferMonster(reader, *out)) return Succeed();
    *out = {};
    return Fail(reader.failure);
}

bool ParsePlacementFile(FileStream& stream, PlacementRecord* out) {
    *out = {};
    DataReader reader(stream);
    LoadFailure why = LoadFailure::None;
    // The count byte allows 255 entries, but a battle places at most eight, so a longer list is
    // refused rather than cut.
    if (!gamedata_format::TransferPlacement(reader, *out))
        why = reader.failure;
    else if (out->entries.Count() > PLACEMENT_MAX_ENTRIES)
        why = LoadFailure::TooManyEntries;
    else if (!NamesAreSafe(out->monsterNames))
        why = LoadFailure::UnsafeName;
    // Runs only while no fault has been found, so the first reason is the one reported. Kinds are
    // 0-based: with two monster names, 0 and 1 pass.
    for (u32 i = 0; why == LoadFailure::None && i < out->entries.Count(); ++i)
        if (out->entries[i].kind >= out->monsterNames.Count()) why = LoadFailure::BadIndex;
    if (why == LoadFailure::None) return Succeed();
    *out = {};
    return Fail(why);
}

bool ParseMapFile(FileStream& stream, MapRecord* out) {
    *out = {};
    DataReader reader(stream);
    // The index check runs only on a map that was read to its end, because it walks side-by-side
    // lists and counts on their equal lengths.
    LoadFailure why = gamedata_format::TransferMap(reader, *out) ? MapIndexProblem(*out) : reader.failure;
    if (why == LoadFailure::None) return Succeed();
    *out = {};
    return Fail(why);
}

bool ParseEventScript(FileStream& stream, EventScript* out) {
    *out = {};
    DataReader reader(stream);
    if (gamedata_format::TransferEventScript(reader, *out)) return Succeed();
    *out = {};
    return Fail(reader.failure);
}

LoadFailure LastLoadFailure() {
    return lastFailure;
}

// The switch has no default, so a compiler can warn when a new reason lacks its text; the last
// return covers a value without a case.
const char* DescribeLoadFailure(LoadFailure why) {
    switch (why) {
    case LoadFailure::None:
        return "no fault";
    case LoadFailure::NoFile:
        return "the file is missing or cannot be read";
    case LoadFailure::CutShort:
        return "the file is cut short";
    case LoadFailure::BadEventBlock:
        return "an event command's block is damaged";
    case LoadFailure::BadCategory:
        return "an item category is out of range";
    case LoadFailure::TooManyEntries:
        return "it has more entries than the game holds";
    case LoadFailure::BadIndex:
        return "an index points outside its list";
    case LoadFailure::BadRange:
        return "a range is given backwards or empty";
    case LoadFailure::UnsafeName:
        return "a name inside it points outside the game's folders";
    case LoadFailure::BadMonster:
        return "a monster file it names is missing or damaged";
    case LoadFailure::BadScript:
        return "an event script it names is damaged";
    case LoadFailure::BadCellShift:
        return "its cells are larger than the field can measure";
    }
    return "it is damaged";
}

// Walks the four lists in order, with at pointing to the next unread byte and never passing
// length. The block 01 41 00 02 05 06 has one string ending at index 2, then a byte count of 2 at
// index 3; its two bytes take at to 6, the end, and the block passes. Cut to five bytes it fails,
// since 2 is more than the 1 byte left. Bytes after the last list are accepted.
bool EventBlockIsWellFormed(const u8* block, u32 length) {
    if (length == 0) return true;
    if (!block) return false;
    u32 at = 0;
    // The string list: a count, then that many NUL-terminated strings.
    u8 strings = block[at++];
    for (u32 i = 0; i < strings; ++i) {
        // When the strings use up the block but the count promises more, at equals length; the
        // search is then skipped and the block refused.
        const void* end = at < length ? std::memchr(block + at, 0, length - at) : nullptr;
        if (!end) return false;
        at = static_cast<u32>(static_cast<const u8*>(end) - block) + 1;
    }
    // Then bytes, words and dwords, each list a count and its numbers.
    for (u32 size : {1u, 2u, 4u}) {
        // A block may stop after any list. The lists left out then read as empty, because Block
        // keeps zero bytes behind the stored ones.
        if (at == length) return true;
        u32 count = block[at++];
        // Compared with what is left, not added to at first, so at cannot move past the end.
        if (static_cast<u64>(count) * size > length - at) return false;
        at += count * size;
    }
    return true;
}

namespace {
const DataTable* FirstTable(const MonsterFileRecord& m) {
    return m.tables.Empty() ? nullptr : &m.tables[0];
}
} // namespace

// Asks for the lengths that the table 0 constants describe: 33 bytes, 15 words and the dword with
// the base HP. Whoever reads those fixed positions should have this answer first, as parsing alone
// accepts shorter tables.
bool IsUsableMonster(const MonsterFileRecord& monster) {
    const DataTable* t = FirstTable(monster);
    if (!t || monster.names.Empty() || t->bytes.Count() < 33 || t->words.Count() < 15 || t->dwords.Empty())
        return false;
    // List 2 holds the drops. A monster with fewer byte lists simply has none and still passes.
    if (t->byteLists.Count() > 2) {
        const OwnedArray<u8>& drops = t->byteLists[2];
        // Only whole triples are looked at: 7 bytes give k = 0 and 3, and the seventh is passed
        // over. Adding to k, rather than subtracting from the count, keeps an empty list from
        // wrapping around.
        for (u32 k = 0; k + 2 < drops.Count(); k += 3)
            if (drops[k] >= ITEM_CATEGORY_COUNT) return false;
    }
    return true;
}

// Asks for less than IsUsableMonster: a character may lack dwords and byte lists, so passing this
// test does not make a record fit to be used as an enemy.
bool IsUsableCharacter(const MonsterFileRecord& character) {
    const DataTable* t = FirstTable(character);
    return t && !character.names.Empty() && t->bytes.Count() >= 19 && t->words.Count() >= 4;
}

// ---- GameDataLoader --------------------------------------------------------

// The folders start as the executable's directory. They are filled on
// first use rather than here: this object is built before main, when the
// file layer's own statics may not be built yet.
GameDataLoader::GameDataLoader() = default;

// A first byte of 0 marks a folder as not set. The buffer passed in must hold PATH_BUFFER_SIZE
// bytes, since that is the bound used for the copy.
const char* GameDataLoader::Folder(char* dir) {
    if (!dir[0]) {
        char exe[PATH_BUFFER_SIZE];
        GetExeDirectory(exe);
        StringUtil::CopyBounded(dir, exe, PATH_BUFFER_SIZE);
    }
    return dir;
}

// This and the setters below copy the path, so the caller's string need not outlive the call. The
// new folder counts from the next load; records already loaded stay as they are.
void GameDataLoader::SetItemDir(const char* path) {
    StringUtil::CopyBounded(itemDir, path, PATH_BUFFER_SIZE);
}
void GameDataLoader::SetMonsterDir(const char* path) {
    StringUtil::CopyBounded(monsterDir, path, PATH_BUFFER_SIZE);
}
void GameDataLoader::SetPlacementDir(const char* path) {
    StringUtil::CopyBounded(placementDir, path, PATH_BUFFER_SIZE);
}
void GameDataLoader::SetMapDir(const char* path) {
    StringUtil::CopyBounded(mapDir, path, PATH_BUFFER_SIZE);
}
void GameDataLoader::SetEventDir(const char* path) {
    StringUtil::CopyBounded(eventDir, path, PATH_BUFFER_SIZE);
}

void GameDataLoader::SetEventDirUnderExe(const char* name) {
    char exe[PATH_BUFFER_SIZE];
    GetExeDirectory(exe);
    char path[PATH_BUFFER_SIZE];
    // When the joined path cannot be formed, the event folder keeps its earlier value. A null name
    // is taken as an empty one.
    if (FormatPath(path, sizeof path, "%s\\%s", exe, name ? name : "")) SetEventDir(path);
}

// This and the two readers below return an empty text both for a stored length of 0 and for a
// failed read, so a caller that must tell them apart has to use DataReader itself.
OwnedText GameDataLoader::ReadPlainString(FileStream& stream) {
    OwnedText s;
    DataReader reader(stream);
    return reader.Plain(s) ? std::move(s) : OwnedText{};
}

OwnedText GameDataLoader::ReadScrambledShortString(FileStream& stream) {
    OwnedText s;
    DataReader reader(stream);
    return reader.ShortScrambled(s) ? std::move(s) : OwnedText{};
}

OwnedText GameDataLoader::ReadScrambledString(FileStream& stream) {
    OwnedText s;
    DataReader reader(stream);
    return reader.Scrambled(s) ? std::move(s) : OwnedText{};
}

bool GameDataLoader::LoadItemFile(const char* name, ItemFileRecord* out) {
    *out = {};
    char path[PATH_BUFFER_SIZE];
    FileStream stream;
    // The path is built first and the file opened only if that worked.
    if (!BuildDataPath(path, Folder(itemDir), name, "kri") || !OpenWholeFile(path, stream))
        return Fail(LoadFailure::NoFile);
    return ParseItemFile(stream, out);
}

bool GameDataLoader::LoadMonsterFile(const char* name, MonsterFileRecord* out) {
    *out = {};
    char path[PATH_BUFFER_SIZE];
    FileStream stream;
    if (!BuildDataPath(path, Folder(monsterDir), name, "krm") || !OpenWholeFile(path, stream))
        return Fail(LoadFailure::NoFile);
    return ParseMonsterFile(stream, out);
}

// Loads the placement, then one monster record for each of its names, in the same order, so that
// an entry's kind indexes both lists. One missing or unusable monster fails the whole placement
// and leaves both outputs empty.
bool GameDataLoader::LoadPlacementFile(const char* name, PlacementRecord* out,
                                       OwnedArray<MonsterFileRecord>* monstersOut) {
    *out = {};
    if (monstersOut) *monstersOut = {};
    char path[PATH_BUFFER_SIZE];
    FileStream stream;
    if (!BuildDataPath(path, Folder(placementDir), name, "krp") || !OpenWholeFile(path, stream))
        return Fail(LoadFailure::NoFile);
    if (!ParsePlacementFile(stream, out)) return false;
    stream.CloseRead();
    // Gathered in a local list and handed over only when all are usable, so the caller never holds
    // part of a set.
    OwnedArray<MonsterFileRecord> monsters(out->monsterNames.Count());
    // The monster list is required: with null no monster is loaded and the call ends as
    // BadMonster.
    bool ok = monstersOut != nullptr;
    for (u32 i = 0; ok && i < monsters.Count(); ++i)
        ok = LoadMonsterFile(out->monsterNames[i].Get(), &monsters[i]) && IsUsableMonster(monsters[i]);
    if (ok) {
        *monstersOut = std::move(monsters);
        return Succeed();
    }
    *out = {};
    // Replaces the reason the monster's own load has noted, since the caller asked for the
    // placement.
    return Fail(LoadFailure::BadMonster);
}

bool GameDataLoader::LoadMapFile(const char* name, MapRecord* out) {
    *out = {};
    char path[PATH_BUFFER_SIZE];
    {
        // The inner block ends the map file's stream before the script files are opened.
        FileStream stream;
        if (!BuildDataPath(path, Folder(mapDir), name, "rmd") || !OpenWholeFile(path, stream))
            return Fail(LoadFailure::NoFile);
        if (!ParseMapFile(stream, out)) return false;
    }
    // One script for each name, including those whose file is absent, so that page script number n
    // is always scripts[n - 1].
    out->scripts = OwnedArray<EventScript>(out->eventFiles.Count());
    for (u32 i = 0; i < out->scripts.Count(); ++i) {
        FileStream stream;
        bool opened = false;
        bool ok = BuildDataPath(path, Folder(eventDir), out->eventFiles[i].Get(), "red") &&
                  OpenWholeFile(path, stream, &opened);
        // A script whose file is not there stays empty: its pages run no
        // commands. One that is there but damaged fails the whole map.
        if (!ok && !opened) continue;
        if (!ok || !ParseEventScript(stream, &out->scripts[i])) {
            *out = {};
            return Fail(LoadFailure::BadScript);
        }
    }
    return Succeed();
}

// ---- Item records ----------------------------------------------------------

namespace {
// The start of a category's file names, with the byte and word counts of its records. The table
// below is indexed by category, so its rows must keep the order of the ITEM_ constants.
struct CategoryShape {
    const char* prefix;
    u8 bytes, words;
};
// The empty record's parameter counts, which are also what the rules read.
constexpr CategoryShape CATEGORY_SHAPES[ITEM_CATEGORY_COUNT] = {
    {"w", 14, 2},
    {"p", 12, 1},
    {"a", 17, 0},
    {"i", 2, 0},
};
} // namespace

bool ReadItemRecord(u8 category, u8 id, ItemFileRecord* out) {
    *out = {};
    if (category >= ITEM_CATEGORY_COUNT || id == NO_ITEM) return false;
    char name[16];
    // Category 0 with id 7 gives "w_07"; the padding sets only a minimum width, so id 123 gives
    // "w_123".
    if (!FormatPath(name, sizeof name, "%s_%02u", CATEGORY_SHAPES[category].prefix, id)) return false;
    return gameDataLoader.LoadItemFile(name, out);
}

// Always hands back a record. The result of ReadItemRecord is dropped on purpose of this: a
// missing or damaged file gives an empty record, which the Item readers show as zeros and blanks
// and ItemHasParameters refuses.
ItemFileRecord LoadItemRecord(u8 category, u8 id) {
    if (id == NO_ITEM) return MakeEmptyEquipmentRecord(category);
    ItemFileRecord record{};
    ReadItemRecord(category, id, &record);
    return record;
}

ItemFileRecord MakeEmptyEquipmentRecord(u8 category) {
    ItemFileRecord r{};
    // Written as Shift-JIS byte escapes, so the text does not depend on the encoding of the source
    // file.
    r.name = OwnedText::CopyOf("(\x91\x95\x94\xF5\x82\xC8\x82\xB5)"); // (装備なし)
    r.sortKey = OwnedText::CopyOf("");
    r.description = OwnedText::CopyOf("");
    r.category = category;
    // An unknown category has no row in the table, so its record gets the texts but no lists.
    if (category >= ITEM_CATEGORY_COUNT) return r;
    const CategoryShape& shape = CATEGORY_SHAPES[category];
    r.bytes = OwnedArray<u8>(shape.bytes);
    r.words = OwnedArray<u16>(shape.words);
    // Buy and sell price, in the places a loaded record has them.
    r.dwords = OwnedArray<u32>(2);
    if (category == ITEM_WEAPON) r.bytes[9] = 100;
    return r;
}

// Tells whether rules that read fixed positions may use the record. It goes by the category passed
// in, not the record's own, and leaves the prices out. Longer lists pass: an accessory with 16 or
// 17 bytes does, one with 15 does not.
bool ItemHasParameters(const ItemFileRecord& item, u8 category) {
    if (category >= ITEM_CATEGORY_COUNT) return false;
    // An accessory's rules read its bytes 0..15; the empty record has 17.
    u8 bytes = category == ITEM_ACCESSORY ? 16 : CATEGORY_SHAPES[category].bytes;
    return item.bytes.Count() >= bytes && item.words.Count() >= CATEGORY_SHAPES[category].words;
}
