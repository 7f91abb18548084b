// Arrays and texts owned by the record that holds them. They move and never
// copy, so a record that holds one cannot be copied by mistake into a second
// owner of the same memory, and emptying a record is assigning it {}.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "base/string_util.h"
#include "types.h"

// n cleared elements and their count; empty (no memory) for n = 0.
template <class T> class OwnedArray {
  public:
    OwnedArray() = default;
    explicit OwnedArray(u32 n) : items(n ? new T[n]() : nullptr), count(n) {}
    OwnedArray(OwnedArray&& other) noexcept : items(std::move(other.items)), count(other.count) {
        other.count = 0;
    }
    OwnedArray& operator=(OwnedArray&& other) noexcept {
        items = std::move(other.items);
        count = other.count;
        other.count = 0;
        return *this;
    }
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;

    // A copy of n elements from memory someone else owns.
    static OwnedArray CopyOf(const T* from, u32 n) {
        OwnedArray a(from ? n : 0);
        for (u32 i = 0; i < a.count; ++i)
            a.items[i] = from[i];
        return a;
    }

    // A copy of the listed elements.
    static OwnedArray Of(std::initializer_list<T> from) {
        return CopyOf(from.begin(), static_cast<u32>(from.size()));
    }

    u32 Count() const { return count; }
    bool Empty() const { return count == 0; }
    // Null when empty.
    T* Data() { return items.get(); }
    const T* Data() const { return items.get(); }

    // An index past the end is a fault of the caller, never of a file (the
    // loaders check what they read), so it stops the game rather than reading
    // memory that is not the array's.
    T& operator[](u32 i) {
        if (i >= count) std::abort();
        return items[i];
    }
    const T& operator[](u32 i) const {
        if (i >= count) std::abort();
        return items[i];
    }
    // The element, or a cleared one past the end: how the rules read an
    // optional parameter.
    T ValueAt(u32 i) const { return i < count ? items[i] : T{}; }

    T* begin() { return items.get(); }
    T* end() { return items.get() + count; }
    const T* begin() const { return items.get(); }
    const T* end() const { return items.get() + count; }

  private:
    std::unique_ptr<T[]> items;
    u32 count = 0;
};

// A NUL-terminated text, or none (a text stored with length 0).
class OwnedText {
  public:
    OwnedText() = default;
    OwnedText(OwnedText&&) noexcept = default;
    OwnedText& operator=(OwnedText&&) noexcept = default;
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    // n cleared bytes and the NUL after them, for a reader to fill.
    static OwnedText OfLength(u32 n) {
        OwnedText t;
        t.text.reset(new char[static_cast<size_t>(n) + 1]());
        return t;
    }
    // A copy of a text; none for null.
    static OwnedText CopyOf(const char* from) {
        OwnedText t;
        t.text = StringUtil::CopyText(from);
        return t;
    }

    // Null for none.
    const char* Get() const { return text.get(); }
    char* Data() { return text.get(); }
    explicit operator bool() const { return text != nullptr; }

  private:
    std::unique_ptr<char[]> text;
};
