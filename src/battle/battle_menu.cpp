#include "battle/battle_menu.h"

#include "audio/sound_effect_pool.h"
#include "battle/actor_state.h"
#include "battle/battle_state.h"
#include "battle/party_control.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "input/pad_buttons.h"

namespace {

constexpr u16 SOUND_CONFIRM = 0;
constexpr u16 SOUND_CURSOR = 1;
constexpr u16 SOUND_CANCEL = 5;
constexpr u8 LOCKED_IN_PLACE = AILMENT_PARALYSIS | AILMENT_BIND;
constexpr u16 STRATEGY_COLUMNS = 3;

void Sound(u16 effect) {
    soundEffectPool.Play(0, effect);
}

// Sets a cursor and plays the cursor sound when it moved.
void MoveTo(u16* cursor, u32 value) {
    if (*cursor == value) return;
    *cursor = static_cast<u16>(value);
    Sound(SOUND_CURSOR);
}

u16 Wrap(u16 value, i32 delta, u16 count) {
    return static_cast<u16>((static_cast<i32>(value) + delta + count) % count);
}

PartyMember* Controlled() {
    return &partyBlock.members[battleState.controlledMember & 3];
}

void Confirm(BattleMenuState& m, bool* leave) {
    Sound(SOUND_CONFIRM);
    u8 controlled = battleState.controlledMember;
    switch (m.depth) {
    case 0:
        if (m.topChoice == MENU_ITEM) {
            if (battleState.itemCooldown != 0 || (Controlled()->ailments & AILMENTS_LOCKING)) return;
            m.depth = 1;
            m.cursor = 0;
            m.subCursor = 0;
            if (UsableItemCount()) LoadItemEffects(0);
        } else if (m.topChoice == MENU_STRATEGY) {
            m.depth = 1;
            m.cursor = controlled;
        } else {
            m.depth = 1;
            m.cursor = controlled;
            m.subCursor = 0;
            m.value = 0;
        }
        return;
    case 1:
        if (m.topChoice == MENU_ITEM) {
            if (!UsableItemCount() || !m.itemEffects) return;
            m.depth = 2;
            m.value = controlled;
        } else if (m.topChoice == MENU_STRATEGY) {
            m.depth = 2;
            m.subCursor = 0;
            m.value = partyBlock.members[m.cursor & 3].strategy;
        } else {
            m.depth = 2;
            m.subCursor = 0;
            m.value = 0;
        }
        return;
    default:
        if (m.topChoice == MENU_ITEM) {
            if (!UseRecoveryItem(static_cast<u8>(m.value & 3), static_cast<u8>(m.cursor))) return;
            battleState.itemCooldown = ITEM_COOLDOWN_FRAMES;
            m.depth = 0;
            *leave = true;
        } else if (m.topChoice == MENU_STRATEGY) {
            partyBlock.members[m.cursor & 3].strategy = static_cast<u8>(m.value);
            m.depth = 1;
        } else {
            SetShortcut(&partyBlock.members[m.cursor & 3], static_cast<u8>((m.cursor >> 8) & 3),
                        static_cast<u8>((m.subCursor - 1) & 15));
            m.subCursor = 0;
            m.depth = 1;
        }
        return;
    }
}

// The two-column grid of the usable items.
void MoveItemCursor(BattleMenuState& m, PadVector stick, u16 n) {
    u16 c = m.cursor;
    if (stick.x != 0) {
        u16 next = c ^ 1;
        if (next == n) next = next == 1 ? 0 : static_cast<u16>(c - 2);
        MoveTo(&m.cursor, next);
    } else if (stick.z > 0) {
        if (c > 1)
            MoveTo(&m.cursor, c - 2u);
        else
            MoveTo(&m.cursor, (n & 1) || (c & 1) ? n - 1u : n - 2u);
    } else if (stick.z < 0) {
        if (c + 2u < n)
            MoveTo(&m.cursor, c + 2u);
        else if (c + 1u < n && (n & 1))
            MoveTo(&m.cursor, n - 1u);
        else
            MoveTo(&m.cursor, c & 1u);
    }
}

void MoveByStick(BattleMenuState& m, PadVector stick) {
    bool united = partyBlock.partyUnited == 1;
    if (m.depth == 0) {
        if (stick.x) MoveTo(&m.topChoice, Wrap(m.topChoice, stick.x > 0 ? 1 : -1, MENU_COMMANDS));
        return;
    }
    if (m.topChoice == MENU_ITEM) {
        u8 n = UsableItemCount();
        // With nothing usable there is no entry to move over or read.
        if (n == 0) return;
        if (m.cursor >= n) m.cursor = static_cast<u16>(n - 1);
        if (m.depth == 1) {
            MoveItemCursor(m, stick, n);
            LoadItemEffects(static_cast<u8>(m.cursor));
        } else {
            CycleSelector(stick, &m.value);
        }
        return;
    }
    if (m.topChoice == MENU_STRATEGY) {
        if (m.depth == 1) {
            if (united && stick.x) MoveTo(&m.cursor, Wrap(m.cursor, stick.x > 0 ? 1 : -1, PARTY_SIZE));
        } else if (stick.x) {
            MoveTo(&m.subCursor, Wrap(m.subCursor, stick.x > 0 ? 1 : -1, STRATEGY_COLUMNS));
        } else if (stick.z) {
            u8 field = static_cast<u8>(m.subCursor);
            MoveTo(&m.value, StepStrategyField(static_cast<u8>(m.value), field, stick.z > 0 ? 1 : 0));
        }
        return;
    }
    if (m.depth == 1) {
        u16 member = m.cursor & 0xFF, slot = (m.cursor >> 8) & 3;
        if (united && stick.x)
            member = Wrap(member & 3, stick.x > 0 ? 1 : -1, PARTY_SIZE);
        else if (stick.z < 0)
            slot = Wrap(slot, 1, 4);
        else if (stick.z > 0)
            slot = Wrap(slot, -1, 4);
        MoveTo(&m.cursor, static_cast<u16>(member | slot << 8));
    } else if (stick.z) {
        u16 rows = AbilityListRows(&partyBlock.members[m.cursor & 3]);
        MoveTo(&m.subCursor, Wrap(m.subCursor < rows ? m.subCursor : 0, stick.z < 0 ? 1 : -1, rows));
    }
}

} // namespace

void CycleSelector(PadVector stick, u16* index) {
    if (partyBlock.partyUnited != 1) return;
    if (stick.x > 0)
        *index = Wrap(*index & 3, 1, PARTY_SIZE);
    else if (stick.x < 0)
        *index = Wrap(*index & 3, -1, PARTY_SIZE);
}

u8 UsableItemCount() {
    return CountItemsInCategory(ITEM_USABLE);
}

void LoadItemEffects(u8 n) {
    ItemFileRecord item = GetNthItemRecord(ITEM_USABLE, n);
    // A record too short to say what it does shows as having no effect.
    battleState.menu.itemEffects = item.byteCount > 0 ? item.bytes[0] : 0;
    battleState.menu.itemPercent = item.byteCount > 1 ? item.bytes[1] : 0;
    gameDataLoader.FreeItemRecord(&item);
}

u8 GetShortcut(const PartyMember* member, u8 slot) {
    u8 index = static_cast<u8>((member->shortcuts >> (4 * (slot & 3))) & 15);
    // A save may hold an index past the member's list.
    return index < member->abilityCount ? index : SHORTCUT_EMPTY;
}

void SetShortcut(PartyMember* member, u8 slot, u8 index) {
    u32 shift = 4 * (slot & 3u);
    member->shortcuts = static_cast<u16>((member->shortcuts & ~(15u << shift)) | ((index & 15u) << shift));
}

u8 AbilityListRows(const PartyMember* member) {
    u8 count = member->abilityCount < SHORTCUT_ABILITY_LIMIT ? member->abilityCount : SHORTCUT_ABILITY_LIMIT;
    return static_cast<u8>(count + 1);
}

bool StepCommandMenu(PadVector stick, u16 pressed) {
    BattleMenuState& m = battleState.menu;
    bool leave = false;
    if (pressed & PAD_CONFIRM) {
        Confirm(m, &leave);
    } else if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        if (m.depth == 0)
            leave = true;
        else
            --m.depth;
    } else {
        MoveByStick(m, stick);
    }
    return leave;
}

bool StepMemberSelect(PadVector stick, u16 pressed) {
    if (pressed & PAD_CONFIRM) {
        Sound(SOUND_CONFIRM);
        battleState.controlledMember = battleState.memberCursor & 3;
        return true;
    }
    if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        return true;
    }
    if (partyBlock.partyUnited == 1 && stick.x) {
        Sound(SOUND_CONFIRM);
        i32 delta = stick.x > 0 ? 1 : -1;
        u8 cursor = battleState.memberCursor & 3;
        for (u8 step = 0; step < PARTY_SIZE; ++step) {
            cursor = static_cast<u8>(Wrap(cursor, delta, PARTY_SIZE));
            const PartyMember& c = partyBlock.members[cursor];
            if (c.hp > 0 && !(c.ailments & LOCKED_IN_PLACE)) break;
        }
        battleState.memberCursor = cursor;
    }
    return false;
}
