// A tree control deletes an item's whole subtree, but the tree set files
// items by caller-chosen slots in any order: a child may sit in a lower slot
// than its parent. Before an item goes, the slots of its descendants are
// emptied, so no deleted item's handle is ever handed to the control again.
#pragma once

#include "types.h"

using TreeItem = void*;
// The parent of an item, null at the root.
using TreeParentOf = TreeItem (*)(TreeItem item, void* context);

// Empties every slot whose item lies under deleted (deleted's own slot is
// left to the caller).
void ClearDescendantSlots(TreeItem* items, u32 count, TreeItem deleted, TreeParentOf parentOf, void* context);
