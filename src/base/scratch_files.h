// Numbered temporary files beside the executable, used as random-access
// byte streams by the sound packers while they unpack or pack a sound.
// Every file a set created is deleted again when the set is destroyed.
// Each is made under a fresh name and only ever reached through the handle
// that made it, never by its name again.
#pragma once

#include <string>

#include "platform/files.h"
#include "types.h"

constexpr u16 SCRATCH_SLOT_COUNT = 512;

class ScratchFileSet {
  public:
    ScratchFileSet();
    ~ScratchFileSet();
    ScratchFileSet(const ScratchFileSet&) = delete;
    ScratchFileSet& operator=(const ScratchFileSet&) = delete;

    // Only before the first Open, and only a non-empty text.
    void SetPrefix(const char* text);
    const char* GetPrefix() const { return prefix.c_str(); }

    // The first open makes the slot's file; opened again after a Close it
    // has its old content, from position 0. A user that needs an empty
    // stream writes from position 0 and keeps its own length.
    bool Open(u16 slot);
    // True when every byte was written.
    bool Write(const void* data, u32 count, u16 slot);
    // The number of bytes read; the rest of the buffer is left as it was.
    u32 Read(void* buffer, u32 count, u16 slot);
    void Seek(i64 offset, u16 slot);
    i64 Tell(u16 slot) const;
    i64 GetSize(u16 slot) const;
    // The file stays, its handle kept for the next Open.
    void Close(u16 slot);
    void Delete(u16 slot);
    void DeleteAll();

    bool IsOpen(u16 slot) const { return slot < SCRATCH_SLOT_COUNT && files[slot] != nullptr; }
    // The start of a slot's file name: the executable's directory, the
    // prefix, the slot number and '-'; fresh letters and ".smm" follow.
    // False when the path does not fit.
    bool SlotPath(u16 slot, char* out, u32 outSize) const;
    // The file the slot made; null before its first Open and after Delete.
    const char* FileName(u16 slot) const;

    std::string prefix;
    u8 busy;
    platform::FileHandle* files[SCRATCH_SLOT_COUNT];
    platform::FileHandle* parked[SCRATCH_SLOT_COUNT]; // closed slots' handles
    u32 existMask[SCRATCH_SLOT_COUNT / 32];
    std::string names[SCRATCH_SLOT_COUNT];
};
