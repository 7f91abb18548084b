// The save and load session of the save screen: the list of save files, the
// running game captured for a save or replaced by a load, and the file
// written or read one block per frame while the screen shows the progress.
#pragma once

#include <memory>

#include "base/file_stream.h"
#include "gamedata/owned_array.h"
#include "gamedata/save_files.h"
#include "types.h"

// The list shows this many rows at a time.
constexpr u8 SAVE_ROWS_SHOWN = 4;

// SaveLoadState::flags
constexpr u8 SAVE_LOAD_MODE = 0x01;

// SaveLoadState::subState
constexpr u8 SAVE_LIST = 0;
constexpr u8 SAVE_CONFIRM = 1;
constexpr u8 SAVE_OVERWRITE = 2;
constexpr u8 SAVE_PROCESSING = 3;
constexpr u8 SAVE_FAILED = 4;
constexpr u8 SAVE_DONE = 5;

// SaveLoadState::failure: why the last session failed.
constexpr u8 SAVE_FAILURE_FILE = 0;      // the file did not read, write or replace
constexpr u8 SAVE_FAILURE_NO_NUMBER = 1; // no number was free for a new file

// SaveLoadState::exitResult
constexpr u8 SAVE_EXIT_CANCELLED = 1;
constexpr u8 SAVE_EXIT_SAVED = 2;
constexpr u8 SAVE_EXIT_LOADED = 4;

// The running game as a save holds it; false when it does not fit the file
// (a map name over 255 bytes).
bool CaptureSaveFileData(u8 fileNumber, SaveFileData* data);
// Replaces the party, the play time, the player's position and the story
// state by the file's, then computes the stats from the loaded levels and
// equipment; HP and AP are kept within the maxima those give.
void ApplySaveFileData(const SaveFileData& data);

struct SaveLoadState {
    u8 rowCount;
    // The files listed, in the list's order (the save mode's new-file row
    // has none).
    OwnedArray<SaveSlotHeader> headers;
    // The six slot fields the entry point fills.
    u16 markQuad;
    u16 firstPortraitQuad;
    u16 gaugeQuad;
    u16 highlightTarget;
    u16 fadeTarget;
    u16 fontSlot;
    u8 flags;
    u8 selectedRow;
    u8 firstVisibleRow;
    u8 blinkCounter;
    u8 subState;
    u8 fadePhase;
    u8 exitResult;
    u8 yesNo;
    u8 saveStep;
    // The file of the running save or load, and the load's staging record.
    std::unique_ptr<FileStream> file;
    u8 sessionNumber;
    std::unique_ptr<SaveFileData> staging;
    u8 failure;

    bool LoadMode() const { return flags & SAVE_LOAD_MODE; }
};

extern SaveLoadState saveLoadState;

void ReadSaveHeaders();
// Sets the mode, reads the list; whether it has any row.
bool BeginSaveLoad(bool loadMode);
void RunSaveFileStep();
// Ends the session: a save still running leaves its old file as it was.
void ReleaseSaveSession();
