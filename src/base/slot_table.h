// A fixed-size table of entries addressed by slot number, as the devices'
// resource tables are: allocated once, only while empty and only for a
// non-zero count; a slot beyond the table reaches nothing.
#pragma once

#include <memory>

#include "types.h"

template <typename Entry> class SlotTable {
  public:
    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    // False (and the table as it was) when it already holds entries or
    // count is 0.
    bool Alloc(u16 count) {
        if (size != 0 || count == 0) return false;
        entries = std::make_unique<Entry[]>(count);
        size = count;
        return true;
    }

    // Drops the entries; whatever they own must be released first.
    void Free() {
        entries.reset();
        size = 0;
    }

    u16 Count() const { return size; }
    bool Empty() const { return size == 0; }

    // Null for a slot beyond the table.
    Entry* At(u16 slot) { return slot < size ? &entries[slot] : nullptr; }
    const Entry* At(u16 slot) const { return slot < size ? &entries[slot] : nullptr; }

    Entry* begin() { return entries.get(); }
    Entry* end() { return entries.get() + size; }
    const Entry* begin() const { return entries.get(); }
    const Entry* end() const { return entries.get() + size; }

  private:
    std::unique_ptr<Entry[]> entries;
    u16 size = 0;
};
