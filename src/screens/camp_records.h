// What the camp keeps of the member its equipment and status screens show:
// the item records of the four things it wears, and the preview, a copy of
// the member with one slot changed, whose derived stats the equipment
// screen compares with the member's own.
#pragma once

#include "types.h"

// The records of campState.member's weapon, shield and accessories, in slot
// order; an empty slot holds the empty record "(装備なし)", an item whose
// file is gone a cleared one.
void LoadEquippedItemRecords();
// Empties the four records and the equipment list's candidate.
void FreeEquippedItemRecords();
// The preview afresh from the member: its maximum gauges, base stats, base
// weight, level and four equipment ids, the id in slot (0..3) replaced by
// id when slot is given, then its derived stats.
void RefreshEquipPreview(u8 slot = 255, u8 id = 0);
// Everything the camp's records hold, the preview's lists included: as the
// camp opens afresh and as the game shuts down.
void ReleaseCampRecords();
// As the game shuts down: ReleaseCampRecords, then the whole camp state
// cleared, as a fresh start has it.
void ClearCampState();
