/*
 * Copies a save described with standard containers into the game's fixed record, then writes that
 * record block by block. The header fields are copied as they stand, so a caller who wants them to
 * match the rest runs FillSaveHeader on the description first.
 */
#include "datakit/save_file_writer.h"

#include <cstring>

#include "base/file_stream.h"
#include "datakit/write_failure.h"

namespace datakit {

// Changes desc in place and returns it for chaining. The mask keeps the group index within the
// four groups.
SaveFileDesc& FillSaveHeader(SaveFileDesc& desc) {
    desc.headerPlayFrames = desc.playFrames;
    desc.headerMoney = desc.groups[desc.united ? 0 : desc.currentMember & 3].money;
    desc.portrait = desc.united ? SAVE_PORTRAIT_UNITED : desc.currentMember;
    return desc;
}

bool MakeSaveFileData(const SaveFileDesc& desc, SaveFileData* out) {
    if (!out) return false;
    *out = SaveFileData{};
    SaveFileData& d = *out;
    d.headerNumber = desc.headerNumber;
    d.headerPlayFrames = desc.headerPlayFrames;
    d.headerMoney = desc.headerMoney;
    d.progressMarks = desc.progressMarks;
    d.portrait = desc.portrait;
    d.currentMember = desc.currentMember;
    d.playFrames = desc.playFrames;
    for (u32 i = 0; i < 3; ++i)
        d.position[i] = desc.position[i];
    d.partyUnited = desc.united ? 1 : 0;
    // Groups past the count stay cleared, and their descriptions are not checked against the
    // limits.
    for (u8 i = 0; i < d.GroupCount(); ++i) {
        const SaveGroupDesc& g = desc.groups[i];
        SaveGroup& s = d.groups[i];
        // Checked before the sizes are narrowed to a byte and the name is copied. A false return
        // leaves the record partly filled.
        if (g.mapName.size() > SAVE_MAP_NAME_LIMIT || g.items.size() > 255) return false;
        s.money = g.money;
        s.mapNameLength = static_cast<u8>(g.mapName.size());
        std::memcpy(s.mapName, g.mapName.data(), g.mapName.size());
        s.mapX = g.x;
        s.mapZ = g.z;
        s.mapFloor = g.floor;
        s.itemCount = static_cast<u8>(g.items.size());
        for (size_t n = 0; n < g.items.size(); ++n)
            s.items[n] = g.items[n];
    }
    d.encounterSteps = desc.encounterSteps;
    d.poisonSteps = desc.poisonSteps;
    for (u32 i = 0; i < 4; ++i) {
        const SaveMemberDesc& m = desc.members[i];
        SaveMember& s = d.members[i];
        s.experience = m.experience;
        for (u32 k = 0; k < 4; ++k)
            s.equipment[k] = m.equipment[k];
        s.strategy = m.strategy;
        s.shortcuts = m.shortcuts;
        s.formationX = m.formationX;
        s.formationZ = m.formationZ;
        s.hp = m.hp;
        s.ap = m.ap;
        s.ailments = m.ailments;
        s.gb = m.gb;
        s.rb = m.rb;
        s.en = m.en;
    }
    // Flag n is bit n & 7 of byte n >> 3: flag 10 sets 0x04 in byte 1.
    for (u8 n : desc.flagsOn)
        d.flags[n >> 3] = static_cast<u8>(d.flags[n >> 3] | (1u << (n & 7)));
    // When a number appears twice, the later value stands.
    for (const auto& [n, value] : desc.variables)
        d.variables[n] = value;
    return true;
}

bool WriteSaveFile(const std::string& path, const SaveFileDesc& desc) {
    // One record serves all calls, so they must not overlap between threads.
    static SaveFileData data;
    return MakeSaveFileData(desc, &data) && WriteSaveFileData(path, data);
}

bool WriteSaveFileData(const std::string& path, const SaveFileData& data) {
    return NotedWrite(path, [&] {
        FileStream file;
        if (!file.Create(path.c_str())) return false;
        bool ok = true;
        // The call stands left of the &&, so the remaining blocks, the flush and the close still
        // run after a failure.
        for (u8 step = 1; step < SAVE_STEP_COUNT; ++step)
            ok = WriteSaveBlock(file, step, data) && ok;
        ok = file.FlushWrite() && ok;
        ok = file.CloseWrite() && ok;
        return ok;
    });
}

std::string SaveFileName(u8 number) {
    return "Vostrelane_data_" + std::to_string(number) + ".vls";
}

bool WriteSaveFileInto(const std::string& root, u8 number, const SaveFileDesc& desc) {
    return WriteSaveFile(root + SaveFileName(number), desc);
}

} // namespace datakit
