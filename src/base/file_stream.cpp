/*
 * Wraps the platform's file handles in a buffered write side and a buffered read side, the latter
 * also working over a block of memory. Written bytes gather in pending and go out through
 * WriteThrough. A new file is built under a temporary name in path while replaces holds the final
 * name, and CloseWrite or ReplaceWithWritten settles whether it is renamed or deleted. Reads go
 * through ReadBytes, which the typed and variable-length readers build on. OpenReadWrite puts one
 * handle on both sides and turns both buffers off, so reads and writes meet in the file.
 */
#include "base/file_stream.h"

#include <cstdio>
#include <cstring>

FileStream::FileStream() = default;

// CloseWrite and CloseRead both return at once for a shared handle, so that case needs its own
// close. Otherwise CloseWrite still settles an unfinished file: one from Create is put in place if
// its writes succeeded, one from CreateBeside is removed.
FileStream::~FileStream() {
    if (sharedHandle) {
        CloseReadWrite();
    } else {
        CloseWrite();
        CloseRead();
    }
    EndFind();
}

bool FileStream::SetPath(const char* filePath) {
    if (!filePath) return false;
    size_t length = std::strlen(filePath);
    // A path that does not fit is refused rather than cut: a cut path could
    // name another file.
    if (length >= sizeof(path)) return false;
    std::memcpy(path, filePath, length + 1);
    return true;
}

// Marks the write side as failed, which keeps its file from being put in place. Only the first
// reason is kept, since later failures usually follow from it.
void FileStream::NoteWriteFailure(const char* filePath) {
    writeFailed = true;
    if (!writeFailure.empty()) return;
    std::string reason = platform::LastFileFailureReason();
    writeFailure =
        (reason.empty() ? std::string("failed") : reason) + " (" + platform::MapPath(filePath) + ")";
}

void FileStream::ReportWriteFailure(const char* what) const {
    if (writeFailure.empty()) return;
    std::fprintf(stderr, "Vostrelane: %s could not be written: %s\n", what, writeFailure.c_str());
}

bool FileStream::Create(const char* filePath) {
    if (writeHandle || !filePath) return false;
    writeFailure.clear();
    // The file there now is held from here to the rename, as an open of it
    // for writing would hold it: while another opener has it, no create.
    platform::FileHandle* held = nullptr;
    // The hold comes before the new file is made, so a refused hold leaves nothing to clean up. If
    // CreateBeside then fails, the hold must be released here, because heldTarget is not set yet.
    if (!platform::HoldForReplacing(filePath, &held)) {
        NoteWriteFailure(filePath);
        return false;
    }
    if (!CreateBeside(filePath)) {
        platform::CloseFile(held);
        return false;
    }
    heldTarget = held;
    replacesOnClose = true;
    return true;
}

// The platform may take fewer bytes than asked, so this loops until all are gone; zero bytes taken
// counts as a failure. The failure is noted under the final name when there is one, since path
// then holds the temporary name.
bool FileStream::WriteThrough(const u8* bytes, u32 count) {
    u32 done = 0;
    while (done < count) {
        u32 n = platform::WriteFile(writeHandle, bytes + done, count - done);
        if (n == 0) {
            NoteWriteFailure(replaces[0] ? replaces : path);
            return false;
        }
        done += n;
    }
    return true;
}

// With nothing pending it still reports an earlier failure, so callers can rely on the result
// alone. The pending bytes are dropped even when the write fails, and writeFailed stays set until
// the next CreateBeside.
bool FileStream::WritePending() {
    if (pending.empty()) return !writeFailed;
    bool ok = !writeFailed && WriteThrough(pending.data(), static_cast<u32>(pending.size()));
    pending.clear();
    return ok;
}

bool FileStream::WriteBytes(const void* data, u32 count) {
    if (!writeHandle) return false;
    // Marking the failure here matters: the caller's data has a gap, so the file must not replace
    // the old one.
    if (count && !data) {
        writeFailed = true;
        return false;
    }
    const u8* bytes = static_cast<const u8*>(data);
    // A shared handle's reads must meet its writes, so those go as they
    // come; every other write side gathers its bytes and hands them to the
    // file system in blocks (a save's fields would each be a call).
    if (sharedHandle) return WriteThrough(bytes, count);
    if (writeFailed) return false;
    // Flushing first keeps the bytes in order. With 65,000 bytes pending, a write of 1,000 would
    // make 66,000, above 65,536, so the 65,000 go out and the 1,000 start a new block.
    if (pending.size() + count > WRITE_BEHIND && !WritePending()) return false;
    // Pending is empty by now: any byte in it would have pushed the sum over the limit above. A
    // large block can therefore go straight out without overtaking earlier bytes.
    if (count >= WRITE_BEHIND) return WriteThrough(bytes, count);
    pending.insert(pending.end(), bytes, bytes + count);
    return true;
}

bool FileStream::WriteU16(u16 value) {
    u8 b[2] = {static_cast<u8>(value), static_cast<u8>(value >> 8)};
    return WriteBytes(b, 2);
}

bool FileStream::WriteU32(u32 value) {
    u8 b[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
               static_cast<u8>(value >> 24)};
    return WriteBytes(b, 4);
}

// Seven bits go into each byte, lowest first, with the top bit set while more follow. 300 is
// written as 0xAC 0x02. The loop tests at its end so that 0 still produces one byte.
bool FileStream::WriteVarU32(u32 value) {
    if (!writeHandle) return false;
    bool ok = true;
    do {
        u8 b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        ok = WriteU8(b) && ok;
    } while (value);
    return ok;
}

bool FileStream::WriteString(const char* text) {
    if (!text) return false;
    return WriteBytes(text, static_cast<u32>(std::strlen(text)));
}

// The pending bytes belong at the old position, so they must go out before the handle moves.
bool FileStream::SeekWrite(i64 offset) {
    return writeHandle && WritePending() && platform::SeekFile(writeHandle, offset);
}

bool FileStream::FlushWrite() {
    if (!writeHandle || !WritePending()) return false;
    if (platform::FlushFile(writeHandle)) return true;
    NoteWriteFailure(replaces[0] ? replaces : path);
    return false;
}

bool FileStream::CloseWrite() {
    // The read side still uses this handle; CloseReadWrite closes it for both.
    if (sharedHandle) return true;
    bool placed = false;
    if (replacesOnClose && writeHandle) {
        WritePending();
        platform::CloseFile(writeHandle);
        writeHandle = nullptr;
        // The rename needs the last bytes written and the handle closed. Clearing replaces on
        // success keeps the cleanup below from deleting anything.
        placed = !writeFailed && platform::RenameFile(path, replaces);
        if (placed)
            replaces[0] = 0;
        else if (!writeFailed)
            NoteWriteFailure(replaces);
    }
    pending.clear();
    platform::CloseFile(writeHandle);
    writeHandle = nullptr;
    platform::CloseFile(heldTarget);
    heldTarget = nullptr;
    replacesOnClose = false;
    // A name still in replaces means the new file was not put in place, through a failed write, a
    // failed rename or a CreateBeside without ReplaceWithWritten. Its temporary file goes, and the
    // old file stays.
    if (replaces[0]) {
        platform::DeleteFile(path);
        replaces[0] = 0;
    }
    return placed;
}

bool FileStream::CreateBeside(const char* filePath) {
    if (writeHandle || !filePath) return false;
    size_t length = std::strlen(filePath);
    // Checked before anything is created, so a name too long to keep leaves no temporary file
    // behind.
    if (length >= sizeof(replaces)) return false;
    writeFailure.clear();
    std::string made;
    platform::FileHandle* handle = platform::CreateFileBeside(filePath, &made);
    if (!handle) {
        NoteWriteFailure(filePath);
        return false;
    }
    if (!SetPath(made.c_str())) {
        platform::CloseFile(handle);
        platform::DeleteFile(made.c_str());
        return false;
    }
    writeHandle = handle;
    writeFailed = false;
    pending.clear();
    std::memcpy(replaces, filePath, length + 1);
    return true;
}

// Works for any write side with a replacement target, including one from Create, whose hold is
// released after the rename. Either way the write side ends closed and replaces is emptied, so a
// later CloseWrite has nothing to place or delete.
bool FileStream::ReplaceWithWritten() {
    if (!writeHandle || !replaces[0]) return false;
    bool ok = FlushWrite();
    pending.clear();
    platform::CloseFile(writeHandle);
    writeHandle = nullptr;
    if (ok && !platform::RenameFile(path, replaces)) {
        NoteWriteFailure(replaces);
        ok = false;
    }
    if (!ok) platform::DeleteFile(path);
    replaces[0] = 0;
    platform::CloseFile(heldTarget);
    heldTarget = nullptr;
    replacesOnClose = false;
    return ok;
}

bool FileStream::Open(const char* filePath) {
    if (IsReadOpen()) return false;
    if (!SetPath(filePath)) return false;
    readHandle =
        platform::OpenFile(path, platform::FILE_ACCESS_READ, platform::FileDisposition::OpenExisting);
    return readHandle != nullptr;
}

bool FileStream::OpenMemory(const void* data, u32 size) {
    if (IsReadOpen()) return false;
    if (size && !data) return false;
    memoryData.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    memoryPosition = 0;
    memoryOpen = true;
    path[0] = 0;
    return true;
}

// Returns the bytes delivered, fewer than count at the end of the data or when a read yields
// nothing. Buffered bytes are used up first: with 100 buffered, a request for 5,000 copies those,
// then reads the other 4,900 directly, as that is at least READ_AHEAD.
u32 FileStream::ReadBytes(void* buffer, u32 count) {
    if (!buffer || count == 0) return 0;
    u8* bytes = static_cast<u8*>(buffer);
    if (memoryOpen) {
        u64 left = memoryData.size() - memoryPosition;
        u32 n = static_cast<u32>(count < left ? count : left);
        if (n) std::memcpy(bytes, memoryData.data() + memoryPosition, n);
        memoryPosition += n;
        return n;
    }
    if (!readHandle) return 0;
    u32 done = 0;
    while (done < count) {
        u32 buffered = readBufferLength - readBufferCursor;
        if (buffered) {
            u32 n = count - done < buffered ? count - done : buffered;
            std::memcpy(bytes + done, readBuffer.data() + readBufferCursor, n);
            readBufferCursor += n;
            done += n;
            continue;
        }
        // The loaders read a byte or a word at a time: those come from a
        // block read ahead, not from a call to the file system each. A
        // shared handle's writes would pass a read-ahead by; it reads as
        // asked.
        if (sharedHandle || count - done >= READ_AHEAD) {
            u32 n = platform::ReadFile(readHandle, bytes + done, count - done);
            if (n == 0) break;
            done += n;
            continue;
        }
        // Only fills the buffer; the next turn of the loop copies from it. A block shorter than
        // READ_AHEAD is fine, since readBufferLength records what arrived.
        readBuffer.resize(READ_AHEAD);
        readBufferCursor = 0;
        readBufferLength = platform::ReadFile(readHandle, readBuffer.data(), READ_AHEAD);
        if (readBufferLength == 0) break;
    }
    return done;
}

void FileStream::DropReadAhead() {
    readBufferCursor = readBufferLength = 0;
}

namespace {
// Assembles the value byte by byte, so the result does not depend on the machine's byte order:
// 0x34 0x12 gives 0x1234. A short read leaves the target alone but still consumes the bytes it
// got.
template <typename T> bool ReadLittle(FileStream& stream, T* out) {
    u8 b[sizeof(T)];
    if (!out || stream.ReadBytes(b, sizeof(T)) != sizeof(T)) return false;
    u32 v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<u32>(b[i]) << (8 * i);
    *out = static_cast<T>(v);
    return true;
}
} // namespace

bool FileStream::ReadU16(u16* out) {
    return ReadLittle(*this, out);
}
bool FileStream::ReadI16(i16* out) {
    return ReadLittle(*this, out);
}
bool FileStream::ReadU32(u32* out) {
    return ReadLittle(*this, out);
}
bool FileStream::ReadI32(i32* out) {
    return ReadLittle(*this, out);
}

// Reverses WriteVarU32: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The shifts 0, 7, 14, 21 and 28
// allow five bytes at most, and the check on the fifth also refuses its continuation bit.
bool FileStream::ReadVar(u32* out) {
    u32 value = 0;
    for (u32 shift = 0; shift < 35; shift += 7) {
        u8 b;
        if (!ReadU8(&b)) break; // cut by the end of the file
        // The fifth byte may carry only the top four bits of a 32-bit value.
        if (shift == 28 && (b & 0xF0) != 0) break;
        value |= static_cast<u32>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *out = value;
            return true;
        }
    }
    *out = 0;
    return false;
}

// The narrow readers cut the decoded value without failing: 300 read here gives 44 and true.
bool FileStream::ReadVarU8(u8* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = static_cast<u8>(v);
    return ok;
}
bool FileStream::ReadVarI8(i8* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = static_cast<i8>(static_cast<u8>(v));
    return ok;
}
bool FileStream::ReadVarU16(u16* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = static_cast<u16>(v);
    return ok;
}
bool FileStream::ReadVarI16(i16* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = static_cast<i16>(static_cast<u16>(v));
    return ok;
}
bool FileStream::ReadVarU32(u32* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = v;
    return ok;
}
bool FileStream::ReadVarI32(i32* out) {
    u32 v;
    bool ok = ReadVar(&v);
    if (out) *out = static_cast<i32>(v);
    return ok;
}

u32 FileStream::ReadString(char* buffer, u32 count) {
    if (!buffer || !IsReadOpen()) return 0;
    u32 n = ReadBytes(buffer, count);
    // The terminator goes to buffer[count] even after a short read; the returned count tells how
    // many characters arrived.
    buffer[count] = 0;
    return n;
}

// The handle stands at the end of the block read ahead, so the unread part is subtracted: after a
// block of 4,096 with 10 bytes used, 4,096 - 4,086 = 10.
i64 FileStream::TellRead() const {
    if (memoryOpen) return static_cast<i64>(memoryPosition);
    if (!readHandle) return -1;
    i64 at = platform::TellFile(readHandle);
    return at < 0 ? at : at - static_cast<i64>(readBufferLength - readBufferCursor);
}

bool FileStream::SeekRead(i64 offset) {
    if (offset < 0) return false;
    // A position past the end is clamped rather than refused, which keeps the subtraction in
    // ReadBytes from wrapping.
    if (memoryOpen) {
        memoryPosition =
            static_cast<u64>(offset) < memoryData.size() ? static_cast<u64>(offset) : memoryData.size();
        return true;
    }
    // A seek the file system refuses leaves the position, and so the bytes
    // read ahead of it, as they were.
    if (!readHandle || !platform::SeekFile(readHandle, offset)) return false;
    DropReadAhead();
    return true;
}

i64 FileStream::GetSize() const {
    if (memoryOpen) return static_cast<i64>(memoryData.size());
    return readHandle ? platform::FileSize(readHandle) : 0;
}

i64 FileStream::RemainingRead() const {
    if (!IsReadOpen()) return 0;
    i64 left = GetSize() - TellRead();
    return left > 0 ? left : 0;
}

void FileStream::CloseRead() {
    if (sharedHandle) return;
    platform::CloseFile(readHandle);
    readHandle = nullptr;
    DropReadAhead();
    memoryOpen = false;
    memoryData.clear();
    memoryData.shrink_to_fit();
    memoryPosition = 0;
}

// Both sides must be closed, since the one handle is about to fill both pointers.
bool FileStream::OpenReadWrite(const char* filePath) {
    if (IsReadOpen() || writeHandle) return false;
    if (!SetPath(filePath)) return false;
    platform::FileHandle* handle =
        platform::OpenFile(path, platform::FILE_ACCESS_READ | platform::FILE_ACCESS_WRITE,
                           platform::FileDisposition::OpenAlways);
    if (!handle) return false;
    readHandle = writeHandle = handle;
    sharedHandle = true;
    return true;
}

void FileStream::CloseReadWrite() {
    if (!sharedHandle) return;
    // One handle serves both sides; it is closed once.
    platform::CloseFile(readHandle);
    readHandle = writeHandle = nullptr;
    sharedHandle = false;
}

bool FileStream::RemoveFile(const char* filePath) {
    if (IsReadOpen() || writeHandle) return false;
    return platform::DeleteFile(filePath);
}

// Cuts after the last backslash and keeps it, so data\bgm\a.wav becomes data\bgm\. Text without a
// backslash becomes empty.
void FileStream::StripFileName(char* text) {
    if (!text) return;
    char* last = std::strrchr(text, '\\');
    if (!last) {
        text[0] = 0;
        return;
    }
    last[1] = 0;
}

// One search runs at a time; another needs EndFind first or a FindNext that reached the end. The
// returned name lives in findData, so copy it before the next search call.
const char* FileStream::FindFirst(const char* pattern) {
    if (findHandle) return nullptr;
    findHandle = platform::FindFirstFile(pattern, &findData);
    return findHandle ? findData.name.c_str() : nullptr;
}

const char* FileStream::FindNext() {
    if (!findHandle) return nullptr;
    if (platform::FindNextFile(findHandle, &findData)) return findData.name.c_str();
    EndFind();
    return nullptr;
}

bool FileStream::FoundIsDirectory() const {
    return findHandle && findData.isDirectory;
}
u64 FileStream::FoundSize() const {
    return findHandle ? findData.size : 0;
}

void FileStream::EndFind() {
    platform::FindClose(findHandle);
    findHandle = nullptr;
}

bool FileStream::MakeDirectory(const char* directory) {
    return platform::MakeDirectory(directory);
}
bool FileStream::RemoveEmptyDirectory(const char* directory) {
    return platform::RemoveDirectory(directory);
}
