// The one loader of the item, monster, placement, map and event-script files.
// It fills records the caller owns; it keeps nothing.
//
// Every count, length and index read from a file is checked against the
// bytes left in the file and against the list it indexes. A file that is
// missing, cut short or inconsistent fails its load: the Load* call returns
// false and leaves the record empty (every list and text empty).
#pragma once

#include "base/string_util.h"
#include "gamedata/data_records.h"
#include "types.h"

class FileStream;

// Why the last load or parse failed, so that a caller (and a test of a
// hostile file) can tell which check refused it.
enum class LoadFailure : u8 {
    None,
    NoFile,         // a name that names no file of ours, or a file not there or not readable whole
    CutShort,       // a count, length or text runs past the end of the file
    BadEventBlock,  // an event command's block does not hold its lists
    BadCategory,    // an item category above 3
    TooManyEntries, // more placement entries than a battle holds
    BadIndex,       // an index or number outside the list it names
    BadRange,       // a range given backwards, a zone without groups
    UnsafeName,     // a name inside the file with '/', '\\' or ".."
    BadMonster,     // a monster file a placement names is missing, damaged or unusable
    BadScript,      // an event-script file a map names is damaged
    BadCellShift,   // a map's cell shift above MAP_CELL_SHIFT_LIMIT
};
// Of the last Parse* or Load* call: None after one that succeeded.
LoadFailure LastLoadFailure();
// A few words for the player on the terminal.
const char* DescribeLoadFailure(LoadFailure why);

// The read side of the shared layouts (data_format.h) over a FileStream.
class DataReader {
  public:
    static constexpr bool READING = true;
    explicit DataReader(FileStream& stream) : file(stream) {}

    bool U8(u8& v);
    bool U16(u16& v);
    bool U32(u32& v);
    bool VarU16(u16& v);
    bool Fits(u64 bytes) const;
    bool Count(u8& n, u32 minBytes) { return U8(n) && Fits(static_cast<u64>(n) * minBytes); }
    template <class T> bool Alloc(OwnedArray<T>& a, u32 n) {
        a = OwnedArray<T>(n);
        return true;
    }
    bool ShortScrambled(OwnedText& s);
    bool Scrambled(OwnedText& s);
    bool Plain(OwnedText& s);
    bool Block(OwnedArray<u8>& data, u32& length);
    // What a failed transfer ran into: the end of the file unless a block
    // said otherwise.
    LoadFailure failure = LoadFailure::CutShort;

  private:
    bool String(OwnedText& s, u32 n, bool scrambled);
    FileStream& file;
};

// The parse steps of the loaders, on a stream already open for reading (a
// file or a memory block). Each returns false on a damaged or inconsistent
// file and then leaves the record empty.
bool ParseItemFile(FileStream& stream, ItemFileRecord* out);
bool ParseMonsterFile(FileStream& stream, MonsterFileRecord* out);
// The placement file itself; the monster files it names are not read.
bool ParsePlacementFile(FileStream& stream, PlacementRecord* out);
// The map file itself; its event scripts are not read.
bool ParseMapFile(FileStream& stream, MapRecord* out);
bool ParseEventScript(FileStream& stream, EventScript* out);

// Whether a raw event-command block holds its string, byte, word and dword
// lists within length bytes (each string ending in a NUL inside the block).
// The block may end after any complete list; the lists it leaves out count
// as empty.
bool EventBlockIsWellFormed(const u8* block, u32 length);

// What the rules read of table 0 of a monster file when they build an enemy:
// one name, 33 bytes, 15 words, 1 dword, and drops of item categories 0..3.
bool IsUsableMonster(const MonsterFileRecord& monster);
// What the rules read of table 0 of a party character file "p_%u": one
// name, 19 bytes and 4 words.
bool IsUsableCharacter(const MonsterFileRecord& character);

class GameDataLoader {
  public:
    // All five folders start as the executable's directory.
    GameDataLoader();

    void SetItemDir(const char* path);
    void SetMonsterDir(const char* path);
    void SetPlacementDir(const char* path);
    void SetMapDir(const char* path);
    void SetEventDir(const char* path);
    void SetEventDirUnderExe(const char* name);

    // LEB128 length n, then n bytes; null when n is 0 (or the string cannot
    // be read).
    OwnedText ReadPlainString(FileStream& stream);
    // u8 / LEB128 length n, then n bytes under the running-key scramble.
    OwnedText ReadScrambledShortString(FileStream& stream);
    OwnedText ReadScrambledString(FileStream& stream);

    // Names are without folder and extension. What out held before is
    // freed first.
    bool LoadItemFile(const char* name, ItemFileRecord* out);
    bool LoadMonsterFile(const char* name, MonsterFileRecord* out);
    // Reads the placement file, then one monster record per name into a new
    // array handed over through monstersOut. False, with both emptied, when
    // the placement file is bad, an entry's kind names no monster, there are
    // more entries than a battle holds, or a named monster file is missing
    // or lacks what an enemy is built from (IsUsableMonster).
    bool LoadPlacementFile(const char* name, PlacementRecord* out,
                           OwnedArray<MonsterFileRecord>* monstersOut);

    // Reads the map file, then every event script it names. An event-script
    // file that is not there leaves its script empty (no commands). False,
    // with the record empty, when the map file is missing or bad or a script
    // file is bad.
    bool LoadMapFile(const char* name, MapRecord* out);

    // Empty until set or first used: an empty folder stands for the
    // executable's directory.
    char itemDir[PATH_BUFFER_SIZE] = {};
    char monsterDir[PATH_BUFFER_SIZE] = {};
    char placementDir[PATH_BUFFER_SIZE] = {};
    char mapDir[PATH_BUFFER_SIZE] = {};
    char eventDir[PATH_BUFFER_SIZE] = {};

  private:
    const char* Folder(char* dir);
};

extern GameDataLoader gameDataLoader;

// An item's record, read from its file afresh on every call. Id 255 gives MakeEmptyEquipmentRecord; a
// missing or bad file, or a category above 3, gives a cleared record.
ItemFileRecord LoadItemRecord(u8 category, u8 id);
// LoadItemRecord for ids 0..254 with the result of the read: false (and a
// cleared record) when the item has no readable file.
bool ReadItemRecord(u8 category, u8 id, ItemFileRecord* out);
// "(装備なし)": the record of an empty equipment slot of the category.
ItemFileRecord MakeEmptyEquipmentRecord(u8 category);
// The parameter counts the rules read of an item of the category.
bool ItemHasParameters(const ItemFileRecord& item, u8 category);
