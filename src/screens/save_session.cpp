#include "screens/save_session.h"

#include <algorithm>
#include <cstring>

#include "base/file_stream.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "input/menu_navigation.h"
#include "platform/files.h"
#include "screens/screen_helpers.h"

SaveLoadState saveLoadState;

namespace {

constexpr u8 NO_NUMBER = 255;

// The shortcut word with every slot that names no ability the member knows
// emptied: a save may hold any four bits.
u16 CheckedShortcuts(u16 word, u8 abilityCount) {
    for (u32 shift = 0; shift < 16; shift += 4) {
        u32 index = (word >> shift) & 15u;
        if (index != SHORTCUT_EMPTY && index >= abilityCount) word = static_cast<u16>(word | (15u << shift));
    }
    return word;
}

// None for a group that stored no map.
OwnedText CopyName(const SaveGroup& g) {
    if (g.mapNameLength == 0) return {};
    OwnedText name = OwnedText::OfLength(g.mapNameLength);
    std::memcpy(name.Data(), g.mapName, g.mapNameLength);
    return name;
}

void ApplyInventory(u8 list, const SaveGroup& g) {
    InventoryList& l = partyBlock.inventories[list];
    l.entries = OwnedArray<InventoryEntry>(g.itemCount);
    for (u32 i = 0; i < g.itemCount; ++i) {
        const SaveInventoryItem& e = g.items[i];
        ItemFileRecord record = LoadItemRecord(e.category, e.id);
        l.entries[i] = {
            TakeText(record.name), TakeText(record.sortKey), e.category, e.id, e.quantity, e.order};
    }
}

// A save not yet put in place goes with its stream: the old file stays.
void CloseSessionFile() {
    saveLoadState.file.reset();
}

// The panel says only that the save failed; the terminal says why, and of
// which file.
void FailSession() {
    if (saveLoadState.file && !saveLoadState.LoadMode()) saveLoadState.file->ReportWriteFailure("the save");
    CloseSessionFile();
    saveLoadState.staging.reset();
    saveLoadState.subState = SAVE_FAILED;
}

// The number a save writes: the chosen file's, or on the new-file row the
// lowest number that no listed file has and under whose name nothing stands
// (a folder or a link there would fail the rename at the end, and a file put
// there since the list was read is someone's); none when all are taken.
u8 SaveNumberOfSelection() {
    const SaveLoadState& s = saveLoadState;
    u8 files = s.rowCount ? static_cast<u8>(s.rowCount - 1) : 0;
    if (s.selectedRow < files && !s.headers.Empty()) return s.headers[s.selectedRow].fileNumber;
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n) {
        bool taken = false;
        for (u8 i = 0; i < files && !s.headers.Empty(); ++i)
            taken = taken || s.headers[i].fileNumber == n;
        char path[PATH_BUFFER_SIZE];
        if (!taken && SaveFilePath(n, path, sizeof path) && !platform::NameTaken(path)) return n;
    }
    return NO_NUMBER;
}

void BeginStep() {
    SaveLoadState& s = saveLoadState;
    s.sessionNumber = NO_NUMBER;
    s.failure = SAVE_FAILURE_FILE;
    char path[PATH_BUFFER_SIZE];
    if (s.LoadMode()) {
        if (s.selectedRow >= s.headers.Count() || s.headers[s.selectedRow].damaged) return FailSession();
        u8 number = s.headers[s.selectedRow].fileNumber;
        if (!SaveFilePath(number, path, sizeof path)) return FailSession();
        s.file = std::make_unique<FileStream>();
        if (!s.file->Open(path)) return FailSession();
        s.sessionNumber = number;
        s.staging = std::make_unique<SaveFileData>();
        return;
    }
    u8 number = SaveNumberOfSelection();
    if (number == NO_NUMBER) {
        s.failure = SAVE_FAILURE_NO_NUMBER;
        return FailSession();
    }
    if (!SaveFilePath(number, path, sizeof path)) return FailSession();
    s.staging = std::make_unique<SaveFileData>();
    if (!CaptureSaveFileData(number, s.staging.get())) return FailSession();
    s.file = std::make_unique<FileStream>();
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
    s.staging.reset();
    gameGlobals.lastSaveSlot = s.sessionNumber;
    u8 row = s.selectedRow, first = s.firstVisibleRow;
    ReadSaveHeaders();
    s.selectedRow = row;
    s.firstVisibleRow = first;
    s.subState = SAVE_DONE;
}

} // namespace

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
        const char* name = p.mapName[i] ? p.mapName[i].Get() : "";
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
        g.itemCount = static_cast<u8>(l.entries.Count());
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
    for (PartyMember& m : p.members)
        m.shortcuts = CheckedShortcuts(m.shortcuts, m.abilities.Empty() ? 0 : m.abilityCount);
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

void ReadSaveHeaders() {
    SaveLoadState& s = saveLoadState;
    s.headers = {};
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
        if (!ReadSaveSlotHeader(file, &h)) h = SaveSlotHeader{0, 0, 0, 0, 0, true};
        h.fileNumber = n;
        if (h.fileNumber == gameGlobals.lastSaveSlot) s.selectedRow = count;
        ++count;
    }
    s.headers = OwnedArray<SaveSlotHeader>::CopyOf(found, count);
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
                  (s.LoadMode() ? ReadSaveBlock(*s.file, step, s.staging.get())
                                : WriteSaveBlock(*s.file, step, *s.staging));
        if (!ok) FailSession();
    } else {
        EndStep();
    }
    ++s.saveStep;
}

void ReleaseSaveSession() {
    // The file goes first, as a failed save's does: the old file stays.
    CloseSessionFile();
    saveLoadState = SaveLoadState{};
}
