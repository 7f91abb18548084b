// The numbered save files beside the game, listed from their headers and
// written or read one block per frame while the save and load screen shows
// the progress.
//
// A save is written to a new file of a fresh name beside the old one and
// renamed over it only when every block is on the disk, so a save that
// fails or is cut off (the window closed, the process killed, the disk full)
// leaves the old file whole. A load reads the whole file into a staging
// record and checks it before the running game is touched.
#pragma once

#include "types.h"

class FileStream;

constexpr u8 SAVE_FILE_LIMIT = 15;
// Steps 0..12: open, eleven blocks (step 10 holds none), close.
constexpr u8 SAVE_STEP_COUNT = 12;
constexpr u8 SAVE_MAP_NAME_LIMIT = 255;
// The story state's block: the flag bytes, then every variable.
constexpr u16 STORY_FLAG_BYTES = 32;
constexpr u16 STORY_VARIABLE_COUNT = 256;
// SaveSlotHeader::portrait with the party united.
constexpr u8 SAVE_PORTRAIT_UNITED = 0x80;

// SaveSlotHeader::progressMarks: the seven marks a game can earn.
constexpr u8 SAVE_PROGRESS_MARKS = 0x7F;

struct SaveSlotHeader {
    u8 fileNumber; // from the file's name
    u32 playFrames;
    u32 money;
    u8 progressMarks;
    u8 portrait;
    // The header did not read cleanly: the values above are 0, and the row
    // can be saved over but not loaded.
    bool damaged;
};

// Everything a save file holds, block by block: what a save writes and what
// a load checks before it replaces the running game.
struct SaveInventoryItem {
    u8 category, id, quantity, order;
};

struct SaveGroup {
    u32 money;
    u8 mapNameLength;
    char mapName[SAVE_MAP_NAME_LIMIT + 1];
    f32 mapX, mapZ;
    u8 mapFloor;
    u8 itemCount;
    SaveInventoryItem items[255];
};

struct SaveMember {
    u32 experience;
    u8 equipment[4];
    u8 strategy;
    u16 shortcuts;
    f32 formationX, formationZ;
    u32 hp;
    u16 ap;
    u8 ailments, gb, rb, en;
};

struct SaveFileData {
    // Header (the list reads it; a load skips it).
    u8 headerNumber;
    u32 headerPlayFrames;
    u32 headerMoney;
    u8 progressMarks;
    u8 portrait;
    // Location.
    u8 currentMember;
    u32 playFrames;
    f32 position[3];
    // Maps and inventories: one group when united, else four.
    u8 partyUnited;
    SaveGroup groups[4];
    u16 encounterSteps;
    u8 poisonSteps;
    SaveMember members[4];
    // The story state.
    u8 flags[STORY_FLAG_BYTES];
    u32 variables[STORY_VARIABLE_COUNT];

    u8 GroupCount() const { return partyUnited ? 1 : 4; }
};

// One block of the file: step 1 the header ... step 11 the story state;
// step 10 and the others hold nothing. A read refuses a block that is cut
// short or holds a value no save of the game can hold.
bool WriteSaveBlock(FileStream& file, u8 step, const SaveFileData& data);
bool ReadSaveBlock(FileStream& file, u8 step, SaveFileData* data);
// Whether a game loaded from the file can go on: the map the party resumes
// on is named, every map a group stands on is a field map that can be read,
// and each group stands on a place of its map (IsPlaceOnMap). A load checks
// this before it touches the running game.
bool SaveFileCanResume(const SaveFileData& data);
// The number of save files 0..14 that can be opened for reading.
u8 CountSaveFiles();
// "<exe dir>\Vostrelane_data_<n>.vls"; false when it does not fit.
bool SaveFilePath(u8 number, char* path, u32 size);
bool WriteStoryState(FileStream& file, const u8* flags, const u32* variables);
// Writes nothing to flags or variables unless the whole block reads.
bool ReadStoryState(FileStream& file, u8* flags, u32* variables);
// The header block of a save file as the list shows it; false when it is cut
// short or holds what no save writes.
bool ReadSaveSlotHeader(FileStream& file, SaveSlotHeader* header);
