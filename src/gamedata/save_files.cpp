#include "gamedata/save_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "input/menu_navigation.h"
#include "screens/screen_helpers.h"
#include "shell/file_stream.h"
#include "shell/game_globals.h"
#include "shell/string_util.h"

SaveLoadState saveLoadState;

namespace {

constexpr u8 NO_NUMBER = 255;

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

bool ReadVarAtMost(FileStream& file, u32 limit, u32* out) {
    u32 v = 0;
    if (!file.ReadVarU32(&v) || v > limit) return false;
    *out = v;
    return true;
}

// The story state goes through the interpreter's own save block; this one
// only carries it between the file and a staging record.
EventInterpreter& ScratchInterpreter() {
    static EventInterpreter scratch;
    return scratch;
}

bool WriteScenario(FileStream& file, const SaveFileData& d) {
    EventInterpreter& s = ScratchInterpreter();
    s.ClearFlagsAndVariables();
    for (u16 n = 0; n < EVENT_FLAG_COUNT; ++n)
        if ((d.flags[n >> 3] >> (n & 7)) & 1u) s.SetFlagRange(static_cast<u8>(n), static_cast<u8>(n), true);
    for (u16 n = 0; n < EVENT_VARIABLE_COUNT; ++n)
        s.SetVariable(static_cast<u8>(n), d.variables[n]);
    return s.SaveState(file);
}

bool ReadScenario(FileStream& file, SaveFileData* d) {
    EventInterpreter& s = ScratchInterpreter();
    if (!s.LoadState(file)) return false;
    std::memcpy(d->flags, s.GetFlagBytes(), sizeof d->flags);
    std::memcpy(d->variables, s.GetVariables(), sizeof d->variables);
    return true;
}

// The header as the list shows it; false when it is cut short or holds what
// no save writes (marks beyond the seven, a portrait of no member).
bool ReadHeader(FileStream& file, u8* inside, SaveSlotHeader* h) {
    if (!file.ReadU8(inside) || !file.ReadVarU32(&h->playFrames) || !file.ReadVarU32(&h->money) ||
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
    if (!file.ReadVarU32(&g->money)) return false;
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

bool ReadGroupItems(FileStream& file, SaveGroup* g) {
    if (!file.ReadU8(&g->itemCount)) return false;
    if (static_cast<i64>(g->itemCount) * 4 > file.RemainingRead()) return false;
    for (u32 i = 0; i < g->itemCount; ++i) {
        u8 b[4];
        if (file.ReadBytes(b, 4) != 4) return false;
        // The inventory never holds an item it could not have been given.
        if (b[0] >= ITEM_CATEGORY_COUNT || b[1] == NO_ITEM || b[2] == 0 || b[2] > ITEM_QUANTITY_LIMIT)
            return false;
        g->items[i] = {b[0], b[1], b[2], b[3]};
    }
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
    m->ap = static_cast<u16>(ap);
    m->ailments = tail[0];
    m->gb = tail[1];
    m->rb = tail[2];
    m->en = tail[3];
    return true;
}

char* CopyName(const SaveGroup& g) {
    if (g.mapNameLength == 0) return nullptr;
    char* name = new char[g.mapNameLength + 1u];
    std::memcpy(name, g.mapName, g.mapNameLength);
    name[g.mapNameLength] = 0;
    return name;
}

void ApplyInventory(u8 list, const SaveGroup& g) {
    InventoryList& l = partyBlock.inventories[list];
    l.count = g.itemCount;
    l.entries = g.itemCount ? new InventoryEntry[g.itemCount] : nullptr;
    for (u32 i = 0; i < g.itemCount; ++i) {
        const SaveInventoryItem& e = g.items[i];
        ItemFileRecord record = LoadItemRecord(e.category, e.id);
        l.entries[i] = {
            TakeText(record.name), TakeText(record.sortKey), e.category, e.id, e.quantity, e.order};
    }
}

// A save not yet put in place goes with its stream: the old file stays.
void CloseSessionFile() {
    delete saveLoadState.file;
    saveLoadState.file = nullptr;
}

void FailSession() {
    CloseSessionFile();
    delete saveLoadState.staging;
    saveLoadState.staging = nullptr;
    saveLoadState.subState = SAVE_FAILED;
}

// The number a save writes: the chosen file's, or on the new-file row the
// lowest number no listed file has; none when all fifteen are taken.
u8 SaveNumberOfSelection() {
    const SaveLoadState& s = saveLoadState;
    u8 files = s.rowCount ? static_cast<u8>(s.rowCount - 1) : 0;
    if (s.selectedRow < files && s.headers) return s.headers[s.selectedRow].fileNumber;
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n) {
        bool taken = false;
        for (u8 i = 0; i < files && s.headers; ++i)
            taken = taken || s.headers[i].fileNumber == n;
        if (!taken) return n;
    }
    return NO_NUMBER;
}

void BeginStep() {
    SaveLoadState& s = saveLoadState;
    s.sessionNumber = NO_NUMBER;
    char path[PATH_BUFFER_SIZE];
    if (s.LoadMode()) {
        if (!s.headers || s.selectedRow >= s.rowCount || s.headers[s.selectedRow].damaged)
            return FailSession();
        u8 number = s.headers[s.selectedRow].fileNumber;
        if (!SaveFilePath(number, path, sizeof path)) return FailSession();
        s.file = new FileStream;
        if (!s.file->Open(path)) return FailSession();
        s.sessionNumber = number;
        s.staging = new SaveFileData{};
        return;
    }
    u8 number = SaveNumberOfSelection();
    if (number == NO_NUMBER || !SaveFilePath(number, path, sizeof path)) return FailSession();
    s.staging = new SaveFileData{};
    if (!CaptureSaveFileData(number, s.staging)) return FailSession();
    s.file = new FileStream;
    if (!s.file->CreateBeside(path)) return FailSession();
    s.sessionNumber = number;
}

void EndStep() {
    SaveLoadState& s = saveLoadState;
    if (!s.file || !s.staging) return FailSession();
    if (s.LoadMode()) {
        CloseSessionFile();
        if (!SaveFileCanResume(*s.staging)) return FailSession();
        ApplySaveFileData(*s.staging);
    } else {
        if (!s.file->ReplaceWithWritten()) return FailSession();
        CloseSessionFile();
    }
    delete s.staging;
    s.staging = nullptr;
    gameGlobals.lastSaveSlot = s.sessionNumber;
    u8 row = s.selectedRow, first = s.firstVisibleRow;
    ReadSaveHeaders();
    s.selectedRow = row;
    s.firstVisibleRow = first;
    s.subState = SAVE_DONE;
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

bool CaptureSaveFileData(u8 fileNumber, SaveFileData* d) {
    if (!d) return false;
    *d = SaveFileData{};
    const PartyBlock& p = partyBlock;
    u8 controlled = PurseInUse();
    d->headerNumber = fileNumber;
    d->headerPlayFrames = gameGlobals.playTimeFrames;
    d->headerMoney = p.money[controlled];
    d->progressMarks = ComputeProgressMarks();
    d->portrait = p.partyUnited ? SAVE_PORTRAIT_UNITED : static_cast<u8>(p.currentMember & 3);
    d->currentMember = static_cast<u8>(p.currentMember & 3);
    d->playFrames = gameGlobals.playTimeFrames;
    d->position[0] = gameGlobals.playerPosition.x;
    d->position[1] = gameGlobals.playerPosition.y;
    d->position[2] = gameGlobals.playerPosition.z;
    d->partyUnited = p.partyUnited ? 1 : 0;
    for (u8 i = 0; i < d->GroupCount(); ++i) {
        SaveGroup& g = d->groups[i];
        g.money = p.money[i];
        const char* name = p.mapName[i] ? p.mapName[i] : "";
        size_t length = std::strlen(name);
        if (length > SAVE_MAP_NAME_LIMIT) return false;
        g.mapNameLength = static_cast<u8>(length);
        std::memcpy(g.mapName, name, length);
        g.mapX = p.mapX[i];
        g.mapZ = p.mapZ[i];
        g.mapFloor = p.mapFloor[i];
        // The character in control stands where its object is now; with the
        // player off the field its map place is all there is.
        const FieldObjectLayer& layer = fieldObjectLayer;
        if (i == controlled && layer.objectCount > 0 && layer.objects &&
            (layer.objects[0].flags & OBJECT_IN_USE)) {
            f32 y = 0;
            fieldObjectLayer.GetPosition(&g.mapX, &y, &g.mapZ, 0);
            u8 floor = fieldObjectLayer.FindNearestFloor(0);
            if (floor != 255) g.mapFloor = floor;
        }
        const InventoryList& l = p.inventories[i];
        g.itemCount = l.entries ? l.count : 0;
        for (u32 n = 0; n < g.itemCount; ++n) {
            const InventoryEntry& e = l.entries[n];
            g.items[n] = {e.category, e.id, e.quantity, e.order};
        }
    }
    d->encounterSteps = p.encounterSteps;
    d->poisonSteps = p.poisonSteps;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const PartyMember& m = p.members[i];
        SaveMember& s = d->members[i];
        s.experience = m.experience;
        std::memcpy(s.equipment, m.equipment, 4);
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
    std::memcpy(d->flags, eventInterpreter.GetFlagBytes(), sizeof d->flags);
    std::memcpy(d->variables, eventInterpreter.GetVariables(), sizeof d->variables);
    return true;
}

bool SaveFileCanResume(const SaveFileData& d) {
    // The party resumes on the map of the character in control; the others
    // stand on theirs until the player changes to them.
    u8 resumes = d.partyUnited ? 0 : d.currentMember;
    if (resumes >= d.GroupCount() || d.groups[resumes].mapNameLength == 0) return false;
    for (u8 i = 0; i < d.GroupCount(); ++i) {
        const SaveGroup& g = d.groups[i];
        if (g.mapNameLength == 0) continue;
        MapRecord map{};
        bool readable = gameDataLoader.LoadMapFile(g.mapName, &map);
        gameDataLoader.FreeMapRecord(&map);
        if (!readable) return false;
    }
    return true;
}

void ApplySaveFileData(const SaveFileData& d) {
    ResetParty();
    eventInterpreter.ClearFlagsAndVariables();
    PartyBlock& p = partyBlock;
    p.currentMember = d.currentMember;
    gameGlobals.playTimeFrames = d.playFrames;
    gameGlobals.playerPosition = {d.position[0], d.position[1], d.position[2]};
    p.partyUnited = d.partyUnited;
    for (u8 i = 0; i < d.GroupCount(); ++i) {
        const SaveGroup& g = d.groups[i];
        p.money[i] = g.money;
        p.mapName[i] = CopyName(g);
        p.mapX[i] = g.mapX;
        p.mapZ[i] = g.mapZ;
        p.mapFloor[i] = g.mapFloor;
        ApplyInventory(i, g);
    }
    p.encounterSteps = d.encounterSteps;
    p.poisonSteps = d.poisonSteps;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = p.members[i];
        const SaveMember& s = d.members[i];
        AddExperience(&m, s.experience);
        std::memcpy(m.equipment, s.equipment, 4);
        m.strategy = s.strategy;
        m.shortcuts = s.shortcuts;
        m.formationX = s.formationX;
        m.formationZ = s.formationZ;
        m.ailments = s.ailments;
        m.gb = s.gb;
        m.rb = s.rb;
        m.en = s.en;
    }
    ComputeBaseStats();
    ComputePartyDerivedStats();
    // Within the maxima of the loaded levels and equipment: a gauge above
    // its maximum is no state the game reaches.
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = p.members[i];
        m.hp = std::min(d.members[i].hp, m.maxHp);
        m.ap = std::min(d.members[i].ap, m.maxAp);
    }
    for (u16 n = 0; n < EVENT_FLAG_COUNT; ++n)
        if ((d.flags[n >> 3] >> (n & 7)) & 1u)
            eventInterpreter.SetFlagRange(static_cast<u8>(n), static_cast<u8>(n), true);
    for (u16 n = 0; n < EVENT_VARIABLE_COUNT; ++n)
        eventInterpreter.SetVariable(static_cast<u8>(n), d.variables[n]);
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

void ReadSaveHeaders() {
    SaveLoadState& s = saveLoadState;
    delete[] s.headers;
    s.headers = nullptr;
    s.rowCount = 0;
    // One pass over the files: one that goes away while the list is read is
    // not listed, rather than listed empty.
    SaveSlotHeader found[SAVE_FILE_LIMIT] = {};
    u8 count = 0;
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n) {
        char path[PATH_BUFFER_SIZE];
        if (!SaveFilePath(n, path, sizeof(path))) continue;
        FileStream file;
        if (!file.Open(path)) continue;
        // The row's number is the one in the file's name: the byte inside a
        // copied or damaged file would load, or overwrite, another file.
        // A header that does not read cleanly shows as a damaged row: none
        // of its values are shown, and it cannot be loaded.
        SaveSlotHeader& h = found[count];
        u8 inside = 0;
        if (!ReadHeader(file, &inside, &h)) h = SaveSlotHeader{0, 0, 0, 0, 0, true};
        h.fileNumber = n;
        if (h.fileNumber == gameGlobals.lastSaveSlot) s.selectedRow = count;
        ++count;
    }
    if (count) {
        s.headers = new SaveSlotHeader[count];
        std::memcpy(s.headers, found, sizeof(SaveSlotHeader) * count);
    }
    s.rowCount = count;
    if (!s.LoadMode()) ++s.rowCount;
    // The cursor stays on a row that exists, and among the four shown.
    if (s.rowCount == 0)
        s.selectedRow = 0;
    else if (s.selectedRow >= s.rowCount)
        s.selectedRow = static_cast<u8>(s.rowCount - 1);
    KeepInWindow(s.selectedRow, s.firstVisibleRow, SAVE_ROWS_SHOWN);
}

bool BeginSaveLoad(bool loadMode) {
    SaveLoadState& s = saveLoadState;
    // The mode is set, not added to: the camp opens both lists in turn.
    s.flags =
        loadMode ? static_cast<u8>(s.flags | SAVE_LOAD_MODE) : static_cast<u8>(s.flags & ~SAVE_LOAD_MODE);
    ReadSaveHeaders();
    return s.rowCount != 0;
}

void RunSaveFileStep() {
    SaveLoadState& s = saveLoadState;
    if (s.subState != SAVE_PROCESSING) return;
    u8 step = s.saveStep;
    if (step == 0) {
        BeginStep();
    } else if (step < SAVE_STEP_COUNT) {
        bool ok = s.file && s.staging &&
                  (s.LoadMode() ? ReadSaveBlock(*s.file, step, s.staging)
                                : WriteSaveBlock(*s.file, step, *s.staging));
        if (!ok) FailSession();
    } else {
        EndStep();
    }
    ++s.saveStep;
}

void ReleaseSaveSession() {
    CloseSessionFile();
    delete saveLoadState.staging;
    delete[] saveLoadState.headers;
    saveLoadState = SaveLoadState{};
}
