/*
 * Fills and empties the item records of the member that campState.member selects, and rebuilds a
 * trial copy of that member with one equipment slot swapped. Loading and preview read the same
 * member, so campState.member has to be set before either runs. Neither follows later changes by
 * itself: after a new member or new equipment the caller runs them again.
 */
#include "screens/camp_records.h"

#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "screens/screen_helpers.h"

namespace {

// The categories of the four slots.
constexpr u8 SLOT_CATEGORY[4] = {ITEM_WEAPON, ITEM_SHIELD, ITEM_ACCESSORY, ITEM_ACCESSORY};

PartyMember& ShownMember() {
    return partyBlock.members[campState.member & 3];
}

} // namespace

void LoadEquippedItemRecords() {
    const PartyMember& m = ShownMember();
    for (u32 slot = 0; slot < 4; ++slot)
        campState.equippedRecords[slot] = LoadItemRecord(SLOT_CATEGORY[slot], m.equipment[slot]);
}

void FreeEquippedItemRecords() {
    for (ItemFileRecord& record : campState.equippedRecords)
        record = {};
    campState.candidateRecord = {};
}

void RefreshEquipPreview(u8 slot, u8 id) {
    const PartyMember& m = ShownMember();
    PartyMember& p = campState.preview;
    ResetActor(&p);
    p.maxHp = m.maxHp;
    p.maxAp = m.maxAp;
    p.baseStrength = m.baseStrength;
    p.baseDefence = m.baseDefence;
    p.baseSpeed = m.baseSpeed;
    p.basePsychicPower = m.basePsychicPower;
    p.baseAccuracy = m.baseAccuracy;
    p.baseEvasion = m.baseEvasion;
    p.baseWeight = m.baseWeight;
    p.level = m.level;
    for (u32 k = 0; k < 4; ++k)
        p.equipment[k] = m.equipment[k];
    // The default slot 255 fails this test and keeps the member's own equipment; slot 2 with id 7
    // changes the first accessory alone.
    if (slot < 4) p.equipment[slot] = id;
    ComputeDerivedStats(&p, campState.member & 3);
}

void ReleaseCampRecords() {
    FreeEquippedItemRecords();
    ResetActor(&campState.preview);
}

void ClearCampState() {
    ReleaseCampRecords();
    campState = CampState{};
}
