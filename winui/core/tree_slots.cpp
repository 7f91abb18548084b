/*
 * Climbs from each filed item through its parents and empties the slot when the climb meets the
 * item about to be deleted.
 */
#include "tree_slots.h"

namespace {
constexpr u32 TREE_DEPTH_LIMIT = 1u << 16;
} // namespace

void ClearDescendantSlots(TreeItem* items, u32 count, TreeItem deleted, TreeParentOf parentOf,
                          void* context) {
    if (!deleted) return;
    for (u32 i = 0; i < count; ++i) {
        if (!items[i] || items[i] == deleted) continue;
        // The bound keeps a broken parent answer from looping for ever.
        TreeItem up = parentOf(items[i], context);
        // The climb asks parentOf and not the array, so slots emptied earlier don't break later
        // climbs.
        for (u32 depth = 0; up && depth < TREE_DEPTH_LIMIT; ++depth) {
            if (up == deleted) {
                items[i] = nullptr;
                break;
            }
            up = parentOf(up, context);
        }
    }
}
