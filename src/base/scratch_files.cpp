/*
 * Keeps up to 512 numbered temporary files and moves each slot between three states: no file,
 * open, and closed with its handle parked. Open takes a parked handle back or makes a new file;
 * Close parks it; Delete drops the handle, the file and the name. A slot's handle sits in files or
 * in parked, not in both, and its existMask bit is set while its file is on disk.
 */
#include "base/scratch_files.h"

#include <cstring>
#include <utility>

#include "base/string_util.h"

ScratchFileSet::ScratchFileSet() : prefix("submem"), busy(0), files{}, parked{}, existMask{} {}

ScratchFileSet::~ScratchFileSet() {
    DeleteAll();
}

void ScratchFileSet::SetPrefix(const char* text) {
    // Open sets busy and nothing clears it, not even DeleteAll, so the prefix stays fixed from the
    // first accepted Open on.
    if (busy || !text || !text[0]) return;
    prefix = text;
}

bool ScratchFileSet::SlotPath(u16 slot, char* out, u32 outSize) const {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    return FormatPath(out, outSize, "%s%s%d-", directory, prefix.c_str(), static_cast<int>(slot));
}

const char* ScratchFileSet::FileName(u16 slot) const {
    return slot < SCRATCH_SLOT_COUNT && !names[slot].empty() ? names[slot].c_str() : nullptr;
}

// The first open of a slot makes its file under a fresh name, exclusively
// and through no link, as a save's new file is made: a file or link laid
// beside the game is never written through. A closed slot keeps its
// descriptor, so opening it again never goes by the name either.
bool ScratchFileSet::Open(u16 slot) {
    if (slot >= SCRATCH_SLOT_COUNT || files[slot]) return false;
    busy = 1;
    if (parked[slot]) {
        files[slot] = parked[slot];
        parked[slot] = nullptr;
        // The parked handle still stands where the last user left it, so it is rewound here.
        platform::SeekFile(files[slot], 0);
        return true;
    }
    char stem[PATH_BUFFER_SIZE];
    if (!SlotPath(slot, stem, sizeof(stem))) return false;
    std::string made;
    platform::FileHandle* handle = platform::CreateFreshFile(
        stem, ".smm", platform::FILE_ACCESS_READ | platform::FILE_ACCESS_WRITE, &made);
    if (!handle) return false;
    files[slot] = handle;
    names[slot] = std::move(made);
    // One bit per slot in 32-bit words: slot 37 is bit 5 of word 1.
    existMask[slot / 32] |= 1u << (slot % 32);
    return true;
}

bool ScratchFileSet::Write(const void* data, u32 count, u16 slot) {
    if (!IsOpen(slot)) return false;
    const u8* bytes = static_cast<const u8*>(data);
    u32 done = 0;
    // A single call may take fewer bytes than asked, so the rest is offered again until all are
    // written. On failure the bytes already written stay in the file.
    while (done < count) {
        u32 n = platform::WriteFile(files[slot], bytes + done, count - done);
        if (n == 0) return false;
        done += n;
    }
    return true;
}

u32 ScratchFileSet::Read(void* buffer, u32 count, u16 slot) {
    if (!IsOpen(slot)) return 0;
    u8* bytes = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        u32 n = platform::ReadFile(files[slot], bytes + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

void ScratchFileSet::Seek(i64 offset, u16 slot) {
    if (IsOpen(slot) && offset >= 0) platform::SeekFile(files[slot], offset);
}

i64 ScratchFileSet::Tell(u16 slot) const {
    return IsOpen(slot) ? platform::TellFile(files[slot]) : -1;
}

// A closed slot gives 0 even though its file may hold data; open it before asking.
i64 ScratchFileSet::GetSize(u16 slot) const {
    return IsOpen(slot) ? platform::FileSize(files[slot]) : 0;
}

void ScratchFileSet::Close(u16 slot) {
    if (!IsOpen(slot)) return;
    parked[slot] = files[slot];
    files[slot] = nullptr;
}

void ScratchFileSet::Delete(u16 slot) {
    if (slot >= SCRATCH_SLOT_COUNT) return;
    // Handles go before the file, since some systems refuse to delete a file that is still open.
    // The slot may be open, closed or unused here.
    platform::CloseFile(files[slot]);
    platform::CloseFile(parked[slot]);
    files[slot] = parked[slot] = nullptr;
    u32 bit = 1u << (slot % 32);
    // A clear bit means this slot has made no file, so there is no name to delete.
    if (!(existMask[slot / 32] & bit)) return;
    platform::DeleteFile(names[slot].c_str());
    names[slot].clear();
    existMask[slot / 32] &= ~bit;
}

void ScratchFileSet::DeleteAll() {
    for (u16 slot = 0; slot < SCRATCH_SLOT_COUNT; ++slot)
        Delete(slot);
}
