#include "base/scratch_files.h"

#include <cstring>

#include "base/string_util.h"

ScratchFileSet::ScratchFileSet() : prefix(StringUtil::CopyText("submem")), busy(0), files{}, existMask{} {}

ScratchFileSet::~ScratchFileSet() {
    DeleteAll();
    delete[] prefix;
}

void ScratchFileSet::SetPrefix(const char* text) {
    if (busy || !text || !text[0]) return;
    char* copy = StringUtil::CopyText(text);
    delete[] prefix;
    prefix = copy;
}

bool ScratchFileSet::SlotPath(u16 slot, char* out, u32 outSize) const {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    return FormatPath(out, outSize, "%s%s%d.smm", directory, prefix, static_cast<int>(slot));
}

bool ScratchFileSet::Open(u16 slot) {
    if (slot >= SCRATCH_SLOT_COUNT || files[slot]) return false;
    busy = 1;
    char path[PATH_BUFFER_SIZE];
    if (!SlotPath(slot, path, sizeof(path))) return false;
    platform::FileHandle* handle =
        platform::OpenFile(path, platform::FILE_ACCESS_READ | platform::FILE_ACCESS_WRITE,
                           platform::FileDisposition::OpenAlways);
    if (!handle) return false;
    files[slot] = handle;
    existMask[slot / 32] |= 1u << (slot % 32);
    return true;
}

bool ScratchFileSet::Write(const void* data, u32 count, u16 slot) {
    if (!IsOpen(slot)) return false;
    const u8* bytes = static_cast<const u8*>(data);
    u32 done = 0;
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

i64 ScratchFileSet::GetSize(u16 slot) const {
    return IsOpen(slot) ? platform::FileSize(files[slot]) : 0;
}

void ScratchFileSet::Close(u16 slot) {
    if (!IsOpen(slot)) return;
    platform::CloseFile(files[slot]);
    files[slot] = nullptr;
}

void ScratchFileSet::Delete(u16 slot) {
    if (slot >= SCRATCH_SLOT_COUNT) return;
    Close(slot);
    u32 bit = 1u << (slot % 32);
    if (!(existMask[slot / 32] & bit)) return;
    char path[PATH_BUFFER_SIZE];
    if (SlotPath(slot, path, sizeof(path))) platform::DeleteFile(path);
    existMask[slot / 32] &= ~bit;
}

void ScratchFileSet::DeleteAll() {
    for (u16 slot = 0; slot < SCRATCH_SLOT_COUNT; ++slot)
        Delete(slot);
}
