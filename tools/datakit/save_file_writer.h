// Save files ("Vostrelane_data_<n>.vls") described with standard containers
// and written through the game's own block writer, so a fixture or a demo
// save has exactly the bytes a save of the game would have.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gamedata/save_files.h"
#include "types.h"

namespace datakit {

struct SaveGroupDesc {
    u32 money = 0;
    std::string mapName; // empty: no map
    f32 x = 0, z = 0;
    u8 floor = 0;
    std::vector<SaveInventoryItem> items; // category, id, quantity, order
};

struct SaveMemberDesc {
    u32 experience = 0;
    std::array<u8, 4> equipment{0, 0, 255, 255};
    u8 strategy = 0x34;
    u16 shortcuts = 0xFFFF;
    f32 formationX = 128.0f, formationZ = 128.0f;
    u32 hp = 0;
    u16 ap = 0;
    u8 ailments = 0, gb = 0, rb = 0, en = 0;
};

struct SaveFileDesc {
    // The header; a load skips it, the list shows it.
    u8 headerNumber = 0;
    u32 headerPlayFrames = 0;
    u32 headerMoney = 0;
    u8 progressMarks = 0;
    u8 portrait = 0;
    u8 currentMember = 0;
    u32 playFrames = 0;
    std::array<f32, 3> position{0, 0, 0};
    bool united = false;
    // One group when united (the others are not written), else four.
    std::array<SaveGroupDesc, 4> groups;
    u16 encounterSteps = 0;
    u8 poisonSteps = 0;
    std::array<SaveMemberDesc, 4> members;
    std::vector<u8> flagsOn; // event flags set
    std::vector<std::pair<u8, u32>> variables;
};

// The header's play time and money follow the location and the controlled
// group's purse unless set apart from them.
SaveFileDesc& FillSaveHeader(SaveFileDesc& desc);

// The record the game writes a save from; false when the description does
// not fit the file (a map name over 255 bytes, more than 255 items).
bool MakeSaveFileData(const SaveFileDesc& desc, SaveFileData* out);
bool WriteSaveFile(const std::string& path, const SaveFileDesc& desc);
// A record as the game writes it (one the game captured, say).
bool WriteSaveFileData(const std::string& path, const SaveFileData& data);
// Save file number n in the game folder root (ending with '/').
bool WriteSaveFileInto(const std::string& root, u8 number, const SaveFileDesc& desc);
std::string SaveFileName(u8 number);

} // namespace datakit
