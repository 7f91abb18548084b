#include "gamedata/save_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/file_stream.h"
#include "base/string_util.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"

namespace {

bool WriteF32(FileStream& file, f32 v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return file.WriteU32(bits);
}

// A position or formation that is not a number would reach the float to
// integer conversions of the field and the battle.
bool ReadF32(FileStream& file, f32* out) {
    u32 bits = 0;
    if (!file.ReadU32(&bits)) return false;
    f32 v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Money past the purse's limit is no sum the game keeps or shows: above it
// the screens' sums would leave their range, so it loads as the limit.
bool ReadMoney(FileStream& file, u32* out) {
    if (!file.ReadVarU32(out)) return false;
    if (*out > MONEY_LIMIT) *out = MONEY_LIMIT;
    return true;
}

bool ReadVarAtMost(FileStream& file, u32 limit, u32* out) {
    u32 v = 0;
    if (!file.ReadVarU32(&v) || v > limit) return false;
    *out = v;
    return true;
}

bool WriteScenario(FileStream& file, const SaveFileData& d) {
    return WriteStoryState(file, d.flags, d.variables);
}

bool ReadScenario(FileStream& file, SaveFileData* d) {
    return ReadStoryState(file, d->flags, d->variables);
}

// The header as the list shows it; false when it is cut short or holds what
// no save writes (marks beyond the seven, a portrait of no member).
bool ReadHeader(FileStream& file, u8* inside, SaveSlotHeader* h) {
    if (!file.ReadU8(inside) || !file.ReadVarU32(&h->playFrames) || !ReadMoney(file, &h->money) ||
        !file.ReadU8(&h->progressMarks) || !file.ReadU8(&h->portrait))
        return false;
    return h->progressMarks <= SAVE_PROGRESS_MARKS &&
           (h->portrait == SAVE_PORTRAIT_UNITED || h->portrait < PARTY_SIZE);
}

bool WriteGroupMap(FileStream& file, const SaveGroup& g) {
    bool ok = file.WriteVarU32(g.money);
    ok = file.WriteVarU32(g.mapNameLength) && ok;
    ok = file.WriteBytes(g.mapName, g.mapNameLength) && ok;
    ok = WriteF32(file, g.mapX) && ok;
    ok = WriteF32(file, g.mapZ) && ok;
    return file.WriteVarU32(g.mapFloor) && ok;
}

bool ReadGroupMap(FileStream& file, SaveGroup* g) {
    u32 length = 0, floor = 0;
    if (!ReadMoney(file, &g->money)) return false;
    if (!ReadVarAtMost(file, SAVE_MAP_NAME_LIMIT, &length) || length > file.RemainingRead()) return false;
    std::memset(g->mapName, 0, sizeof g->mapName);
    if (file.ReadString(g->mapName, length) != length) return false;
    g->mapNameLength = static_cast<u8>(length);
    // A name with a terminator inside, or one that leaves the map folder,
    // is no map of ours.
    if (std::strlen(g->mapName) != length || !IsSafeDataName(g->mapName)) return false;
    if (!ReadF32(file, &g->mapX) || !ReadF32(file, &g->mapZ)) return false;
    if (!ReadVarAtMost(file, 255, &floor)) return false;
    g->mapFloor = static_cast<u8>(floor);
    return true;
}

bool WriteGroupItems(FileStream& file, const SaveGroup& g) {
    bool ok = file.WriteU8(g.itemCount);
    for (u32 i = 0; i < g.itemCount; ++i) {
        const SaveInventoryItem& e = g.items[i];
        const u8 bytes[4] = {e.category, e.id, e.quantity, e.order};
        ok = file.WriteBytes(bytes, 4) && ok;
    }
    return ok;
}

// An item listed more than once is merged into its first entry and cut at
// the limit one entry holds: the inventory keeps one entry an item, and the
// screens and the shop take the first they find as all there is.
bool ReadGroupItems(FileStream& file, SaveGroup* g) {
    u8 listed = 0;
    if (!file.ReadU8(&listed)) return false;
    if (static_cast<i64>(listed) * 4 > file.RemainingRead()) return false;
    u8 kept = 0;
    for (u32 i = 0; i < listed; ++i) {
        u8 b[4];
        if (file.ReadBytes(b, 4) != 4) return false;
        // The inventory never holds an item it could not have been given.
        if (b[0] >= ITEM_CATEGORY_COUNT || b[1] == NO_ITEM || b[2] == 0 || b[2] > ITEM_QUANTITY_LIMIT)
            return false;
        SaveInventoryItem* first = nullptr;
        for (u8 k = 0; k < kept && !first; ++k)
            if (g->items[k].category == b[0] && g->items[k].id == b[1]) first = &g->items[k];
        if (first)
            first->quantity = static_cast<u8>(std::min<u32>(first->quantity + b[2], ITEM_QUANTITY_LIMIT));
        else
            g->items[kept++] = {b[0], b[1], b[2], b[3]};
    }
    g->itemCount = kept;
    return true;
}

bool WriteMember(FileStream& file, const SaveMember& m) {
    bool ok = file.WriteVarU32(m.experience);
    ok = file.WriteBytes(m.equipment, 4) && ok;
    ok = file.WriteU8(m.strategy) && ok;
    ok = file.WriteU16(m.shortcuts) && ok;
    ok = WriteF32(file, m.formationX) && ok;
    ok = WriteF32(file, m.formationZ) && ok;
    ok = file.WriteVarU32(m.hp) && ok;
    ok = file.WriteVarU32(m.ap) && ok;
    const u8 tail[4] = {m.ailments, m.gb, m.rb, m.en};
    return file.WriteBytes(tail, 4) && ok;
}

bool ReadMember(FileStream& file, SaveMember* m) {
    u32 ap = 0;
    u8 tail[4];
    if (!file.ReadVarU32(&m->experience) || file.ReadBytes(m->equipment, 4) != 4 ||
        !file.ReadU8(&m->strategy) || !file.ReadU16(&m->shortcuts) || !ReadF32(file, &m->formationX) ||
        !ReadF32(file, &m->formationZ) || !file.ReadVarU32(&m->hp) || !ReadVarAtMost(file, 0xFFFF, &ap) ||
        file.ReadBytes(tail, 4) != 4)
        return false;
    // A strategy past its points, or a state that ends with the battle, is
    // no member a save of the game holds. Any gauge of 0..255 is a stock the
    // supply station sells.
    if (!IsStrategyInRange(m->strategy) || (tail[0] & ~AILMENTS_LASTING) != 0) return false;
    m->ap = static_cast<u16>(ap);
    m->ailments = tail[0];
    m->gb = tail[1];
    m->rb = tail[2];
    m->en = tail[3];
    return true;
}

} // namespace

bool WriteSaveBlock(FileStream& file, u8 step, const SaveFileData& d) {
    bool ok = true;
    switch (step) {
    case 1:
        ok = file.WriteU8(d.headerNumber);
        ok = file.WriteVarU32(d.headerPlayFrames) && ok;
        ok = file.WriteVarU32(d.headerMoney) && ok;
        ok = file.WriteU8(d.progressMarks) && ok;
        return file.WriteU8(d.portrait) && ok;
    case 2:
        ok = file.WriteU8(d.currentMember);
        ok = file.WriteU32(d.playFrames) && ok;
        for (f32 v : d.position)
            ok = WriteF32(file, v) && ok;
        return ok;
    case 3:
        ok = file.WriteU8(d.partyUnited);
        for (u8 i = 0; i < d.GroupCount(); ++i)
            ok = WriteGroupMap(file, d.groups[i]) && ok;
        return ok;
    case 4:
        for (u8 i = 0; i < d.GroupCount(); ++i)
            ok = WriteGroupItems(file, d.groups[i]) && ok;
        return ok;
    case 5:
        ok = file.WriteU16(d.encounterSteps);
        return file.WriteU8(d.poisonSteps) && ok;
    case 6:
    case 7:
    case 8:
    case 9:
        return WriteMember(file, d.members[step - 6]);
    case 11:
        return WriteScenario(file, d);
    default:
        return true;
    }
}

bool ReadSaveBlock(FileStream& file, u8 step, SaveFileData* d) {
    if (!d) return false;
    switch (step) {
    case 1: {
        SaveSlotHeader h{};
        if (!ReadHeader(file, &d->headerNumber, &h)) return false;
        d->headerPlayFrames = h.playFrames;
        d->headerMoney = h.money;
        d->progressMarks = h.progressMarks;
        d->portrait = h.portrait;
        return true;
    }
    case 2:
        return file.ReadU8(&d->currentMember) && d->currentMember < PARTY_SIZE &&
               file.ReadU32(&d->playFrames) && ReadF32(file, &d->position[0]) &&
               ReadF32(file, &d->position[1]) && ReadF32(file, &d->position[2]);
    case 3:
        if (!file.ReadU8(&d->partyUnited) || d->partyUnited > 1) return false;
        for (u8 i = 0; i < d->GroupCount(); ++i)
            if (!ReadGroupMap(file, &d->groups[i])) return false;
        return true;
    case 4:
        for (u8 i = 0; i < d->GroupCount(); ++i)
            if (!ReadGroupItems(file, &d->groups[i])) return false;
        return true;
    case 5:
        return file.ReadU16(&d->encounterSteps) && file.ReadU8(&d->poisonSteps);
    case 6:
    case 7:
    case 8:
    case 9:
        return ReadMember(file, &d->members[step - 6]);
    case 11:
        return ReadScenario(file, d);
    default:
        return true;
    }
}

bool SaveFileCanResume(const SaveFileData& d) {
    // The party resumes on the map of the character in control; the others
    // stand on theirs until the player changes to them.
    u8 resumes = d.partyUnited ? 0 : d.currentMember;
    if (resumes >= d.GroupCount() || d.groups[resumes].mapNameLength == 0) return false;
    for (u8 i = 0; i < d.GroupCount(); ++i) {
        const SaveGroup& g = d.groups[i];
        if (g.mapNameLength == 0) continue;
        // The arena is entered only by a battle; walked as a field it has no
        // door out.
        if (std::strcmp(g.mapName, BATTLE_ARENA_MAP) == 0) return false;
        MapRecord map{};
        if (!gameDataLoader.LoadMapFile(g.mapName, &map)) return false;
        if (!IsPlaceOnMap(map, g.mapX, g.mapZ, g.mapFloor)) return false;
    }
    return true;
}

bool SaveFilePath(u8 number, char* path, u32 size) {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    return FormatPath(path, size, "%s\\Vostrelane_data_%u.vls", directory, static_cast<unsigned>(number));
}

u8 CountSaveFiles() {
    u8 count = 0;
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n) {
        char path[PATH_BUFFER_SIZE];
        if (!SaveFilePath(n, path, sizeof(path))) continue;
        FileStream file;
        if (file.Open(path)) ++count;
    }
    return count;
}

bool WriteStoryState(FileStream& file, const u8* flags, const u32* variables) {
    bool ok = file.WriteBytes(flags, STORY_FLAG_BYTES);
    for (u16 n = 0; n < STORY_VARIABLE_COUNT; ++n)
        ok = file.WriteVarU32(variables[n]) && ok;
    return ok;
}

bool ReadStoryState(FileStream& file, u8* flags, u32* variables) {
    u8 readFlags[STORY_FLAG_BYTES] = {};
    u32 readVariables[STORY_VARIABLE_COUNT] = {};
    if (file.ReadBytes(readFlags, sizeof readFlags) != sizeof readFlags) return false;
    for (u32& v : readVariables)
        if (!file.ReadVarU32(&v)) return false;
    std::memcpy(flags, readFlags, sizeof readFlags);
    std::memcpy(variables, readVariables, sizeof readVariables);
    return true;
}

bool ReadSaveSlotHeader(FileStream& file, SaveSlotHeader* header) {
    u8 inside = 0;
    return ReadHeader(file, &inside, header);
}
