/*
 * Keeps each inventory as one array of entries that mixes the item categories, and spends recovery
 * items from it on party members. Lookups count matching entries from the front, so a position n
 * holds only until the list is next changed or sorted. Besides its place in the array an entry
 * carries an order rank, 0 for the item added to last. Adding and removing renumber the other
 * ranks, while sorting moves entries and leaves their ranks alone.
 */
#include "gamedata/inventory.h"

#include <algorithm>
#include <utility>

#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"

namespace {

RevivePlacement revivePlacement = nullptr;

InventoryList& CurrentList() {
    return partyBlock.inventories[PurseInUse()];
}

// The pointer leads into the list's array, so it is good only until entries are moved or the array
// is replaced.
InventoryEntry* FindEntry(InventoryList& list, u8 category, u8 id) {
    for (InventoryEntry& entry : list.entries)
        if (entry.category == category && entry.id == id) return &entry;
    return nullptr;
}

// Index in the list of the n-th entry of the category, or -1.
i32 FindNth(const InventoryList& list, u8 category, u8 n) {
    // With entries of categories 0, 1, 0 and a search for category 0, n = 1, the first match
    // raises seen to 1 and the second returns index 2.
    u32 seen = 0;
    for (u32 i = 0; i < list.entries.Count(); ++i) {
        if (list.entries[i].category != category) continue;
        if (seen++ == n) return static_cast<i32>(i);
    }
    return -1;
}

bool AddUnits(InventoryList& list, u8 category, u8 id, i8 delta) {
    InventoryEntry* entry = FindEntry(list, category, id);
    if (!entry) {
        // Both refusals come before the list is touched, so a full list or an unreadable item file
        // leaves it as it was.
        if (list.entries.Count() >= INVENTORY_ENTRY_LIMIT) return false;
        ItemFileRecord record;
        if (!ReadItemRecord(category, id, &record)) return false;
        u32 n = list.entries.Count();
        OwnedArray<InventoryEntry> grown(n + 1);
        std::move(list.entries.begin(), list.entries.end(), grown.begin());
        // Rank 255 lies above the ranks 0 to 254 that a list of at most 255 entries needs, so the
        // renumbering below raises the others by one.
        grown[n] = {TakeText(record.name), TakeText(record.sortKey), category, id, 0, 255};
        list.entries = std::move(grown);
        // The assignment freed the old array, so the entry must be found again in the new one.
        entry = &list.entries[n];
    }
    if (entry->quantity >= ITEM_QUANTITY_LIMIT) return false;
    // With 12 held and a delta of 5, 5 is not below the room of 3, so the quantity becomes 15 and
    // the surplus is dropped.
    entry->quantity = delta < ITEM_QUANTITY_LIMIT - entry->quantity ? static_cast<u8>(entry->quantity + delta)
                                                                    : ITEM_QUANTITY_LIMIT;
    // To the front, the entries before it shifting back by one.
    InventoryEntry* first = list.entries.begin();
    std::rotate(first, entry, entry + 1);
    // Only ranks below the item's old one rise: with rank 2 moving to 0, ranks 0 and 1 become 1
    // and 2, and 3 stays.
    u8 rank = first->order;
    for (u32 i = 1; i < list.entries.Count(); ++i)
        if (list.entries[i].order < rank) ++list.entries[i].order;
    list.entries[0].order = 0;
    return true;
}

bool RemoveUnits(InventoryList& list, u8 category, u8 id, i8 delta) {
    InventoryEntry* entry = FindEntry(list, category, id);
    if (!entry) return false;
    // As an i32, a delta of -128 becomes 128, which an i8 could not hold.
    i32 take = -static_cast<i32>(delta);
    if (take < entry->quantity) {
        entry->quantity = static_cast<u8>(entry->quantity - take);
        return true;
    }
    // Reached also when more is asked for than is held: taking 3 from 2 deletes the entry and
    // still returns true.
    u8 rank = entry->order;
    OwnedArray<InventoryEntry> kept(list.entries.Count() - 1);
    InventoryEntry* rest = std::move(list.entries.begin(), entry, kept.begin());
    std::move(entry + 1, list.entries.end(), rest);
    list.entries = std::move(kept);
    // Closes the gap in the ranks: when 1 leaves 0, 1, 2, the 2 becomes 1.
    for (InventoryEntry& e : list.entries)
        if (e.order > rank) --e.order;
    return true;
}

bool KeyGreater(const InventoryEntry& a, const InventoryEntry& b, u8 mode) {
    switch (mode) {
    case SORT_BY_ORDER:
        return a.order > b.order;
    case SORT_BY_NAME:
        return IsNameGreater(a.sortKey.Get(), b.sortKey.Get());
    default:
        return a.id > b.id;
    }
}

} // namespace

OwnedText TakeText(OwnedText& text) {
    return text ? std::move(text) : OwnedText::CopyOf("");
}

void FreeInventoryList(u8 list) {
    if (list < PARTY_SIZE) partyBlock.inventories[list] = {};
}

u8 GetNthItemId(u8 category, u8 n) {
    InventoryList& list = CurrentList();
    i32 i = FindNth(list, category, n);
    return i < 0 ? NO_ITEM : list.entries[i].id;
}

u8 CountItemsInCategory(u8 category) {
    InventoryList& list = CurrentList();
    u8 count = 0;
    for (const InventoryEntry& entry : list.entries)
        if (entry.category == category) ++count;
    return count;
}

u8 GetItemQuantity(u8 category, u8 id) {
    InventoryEntry* entry = FindEntry(CurrentList(), category, id);
    return entry ? entry->quantity : 0;
}

u8 GetNthItemQuantity(u8 category, u8 n) {
    InventoryList& list = CurrentList();
    i32 i = FindNth(list, category, n);
    return i < 0 ? 0 : list.entries[i].quantity;
}

ItemFileRecord GetNthItemRecord(u8 category, u8 n) {
    InventoryList& list = CurrentList();
    i32 i = FindNth(list, category, n);
    if (i < 0) return ItemFileRecord{};
    return LoadItemRecord(category, list.entries[i].id);
}

bool ChangeItemCount(u8 category, u8 id, i8 delta) {
    if (delta > 0) return AddUnits(CurrentList(), category, id, delta);
    if (delta < 0) return RemoveUnits(CurrentList(), category, id, delta);
    return false;
}

// Sorts across categories; since ranks stay untouched, SORT_BY_ORDER can bring back the
// latest-first order after another sort.
void SortInventory(u8 mode) {
    if (mode > SORT_BY_ID) return;
    InventoryList& list = CurrentList();
    i32 n = static_cast<i32>(list.entries.Count());
    InventoryEntry* e = list.entries.Data();
    // The wider gaps only move entries roughly into place; the last pass, with gap 1, is a full
    // insertion sort and settles the order.
    for (i32 gap = n / 2; gap > 0; gap /= 2) {
        for (i32 b = gap; b < n; b += gap) {
            for (i32 j = b - gap; j >= 0; j -= gap) {
                if (!KeyGreater(e[j], e[j + gap], mode)) break;
                std::swap(e[j], e[j + gap]);
            }
        }
    }
}

bool IsNameGreater(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The signed casts make lead byte 0x82 count as -126, below 'A' at 65.
    return static_cast<i8>(*a) > static_cast<i8>(*b);
}

u8 UseRecoveryItem(u8 member, u8 n) {
    u8 mask;
    u32 pct;
    {
        ItemFileRecord rec = GetNthItemRecord(ITEM_USABLE, n);
        if (rec.bytes.Count() < 2 || member >= PARTY_SIZE) return 0;
        mask = rec.bytes[0];
        pct = rec.bytes[1];
    }
    u8 used = 0;
    u8 first = member, last = member;
    if (partyBlock.partyUnited == 1 && (mask & ITEM_WHOLE_PARTY)) {
        first = 0;
        last = PARTY_SIZE - 1;
    }
    for (u32 i = first; i <= last; ++i) {
        PartyMember* t = &partyBlock.members[i];
        // An amount that rounds down to 0 heals nothing; given to the gauge
        // rule, 0 would empty the gauge instead.
        if ((mask & ITEM_HEAL_HP) && t->hp != t->maxHp && t->hp != 0) {
            // The product is formed in 64 bits so that it cannot wrap; 1 percent of 80 gives 0 and
            // is skipped.
            if (i32 amount = static_cast<i32>(static_cast<u64>(pct) * t->maxHp / 100)) {
                AdjustGauges(t, GAUGE_HP, amount);
                used = 1;
            }
        }
        if ((mask & ITEM_HEAL_AP) && t->ap != t->maxAp) {
            if (i32 amount = static_cast<i32>(static_cast<u32>(t->maxAp) * pct / 100)) {
                AdjustGauges(t, GAUGE_AP, amount);
                used = 1;
            }
        }
        if ((mask & ITEM_HEAL_EN) && t->en != 255) {
            if (i32 amount = static_cast<i32>(pct * 255 / 100)) {
                AdjustGauges(t, GAUGE_EN, amount);
                used = 1;
            }
        }
        if ((mask & ITEM_CURE_POISON) && (t->ailments & AILMENT_POISON)) {
            SetStatusFlags(t, AILMENT_POISON, 0);
            used = 1;
        }
        if ((mask & ITEM_CURE_PARALYSIS) && (t->ailments & AILMENT_PARALYSIS)) {
            SetStatusFlags(t, AILMENT_PARALYSIS, 0);
            used = 1;
        }
        // The healing step above passes over members at 0 HP, so an item with both flags applies
        // only one of them to a member.
        if ((mask & ITEM_REVIVE) && t->hp == 0) {
            if (i32 amount = static_cast<i32>(static_cast<u64>(pct) * t->maxHp / 100)) {
                AdjustGauges(t, GAUGE_HP, amount);
                if (revivePlacement) revivePlacement(static_cast<u8>(i));
                used = 1;
            }
        }
    }
    // One unit goes however many members were helped. If it was the last, the entry is deleted and
    // n then names the next usable item.
    if (used) ChangeItemCount(ITEM_USABLE, GetNthItemId(ITEM_USABLE, n), -1);
    return used;
}

void SetRevivePlacement(RevivePlacement placement) {
    revivePlacement = placement;
}
