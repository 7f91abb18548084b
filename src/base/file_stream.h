// The one file class: a read side and a write side opened and closed
// separately, typed little-endian reads and writes, LEB128 values, texts and
// raw blocks.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "types.h"

class FileStream {
  public:
    FileStream();
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Write side. Every write does nothing without an open write side and
    // reports whether all of its bytes were taken. The bytes are gathered
    // and handed on in blocks, so a write the disk refuses may only show at
    // SeekWrite, FlushWrite, CloseWrite or ReplaceWithWritten, which report
    // it, and a file of a failed write is never put in place. A write side
    // of OpenReadWrite writes as it goes.
    //
    // Create writes a fresh file beside filePath, made as CreateBeside makes
    // one, and CloseWrite puts it in filePath's place: a link laid at either
    // name is never written through, and a write that failed leaves the old
    // file as it was. The file at filePath is held meanwhile, so the create
    // fails while another opener has it.
    bool Create(const char* filePath);
    bool WriteBytes(const void* data, u32 count);
    bool WriteU8(u8 value) { return WriteBytes(&value, 1); }
    bool WriteI8(i8 value) { return WriteU8(static_cast<u8>(value)); }
    bool WriteU16(u16 value);
    bool WriteI16(i16 value) { return WriteU16(static_cast<u16>(value)); }
    bool WriteU32(u32 value);
    bool WriteI32(i32 value) { return WriteU32(static_cast<u32>(value)); }
    bool WriteVarU32(u32 value);
    bool WriteString(const char* text);
    bool SeekWrite(i64 offset);
    // Closes the write side. A file made by Create is put in place unless a
    // write to it failed; one made by CreateBeside that was not put in place
    // is removed. True when a Create's file is in place.
    bool CloseWrite();
    // Forces the written bytes to the disk (saves, before their rename).
    bool FlushWrite();
    // A write side on a fresh file beside filePath (path then names it);
    // ReplaceWithWritten puts it in filePath's place once it is whole, so
    // a write cut off anywhere leaves the file at filePath as it was.
    bool CreateBeside(const char* filePath);
    // Forces the bytes to the disk, closes the write side and renames the
    // new file over the one it was made beside; on failure the new file is
    // removed and the old one stays.
    bool ReplaceWithWritten();

    // Read side. A read that ends early (end of file) leaves the rest of
    // its target unchanged and reports false.
    bool Open(const char* filePath);
    // A read side over a copy of a block in memory (decoders and tests).
    bool OpenMemory(const void* data, u32 size);
    u32 ReadBytes(void* buffer, u32 count);
    bool ReadU8(u8* out) { return ReadBytes(out, 1) == 1; }
    bool ReadI8(i8* out) { return ReadBytes(out, 1) == 1; }
    bool ReadU16(u16* out);
    bool ReadI16(i16* out);
    bool ReadU32(u32* out);
    bool ReadI32(i32* out);
    // LEB128. False when the file ends inside the value or the value needs
    // more than 32 bits; the target is then 0. Bits above a narrow target's
    // width are dropped, as the format has always done.
    bool ReadVarU8(u8* out);
    bool ReadVarI8(i8* out);
    bool ReadVarU16(u16* out);
    bool ReadVarI16(i16* out);
    bool ReadVarU32(u32* out);
    bool ReadVarI32(i32* out);
    // Reads up to count bytes and stores a terminator at buffer[count]; the
    // buffer must hold count + 1 bytes.
    u32 ReadString(char* buffer, u32 count);
    i64 TellRead() const;
    bool SeekRead(i64 offset);
    i64 GetSize() const;
    // Bytes between the read position and the end (0 without a read side).
    i64 RemainingRead() const;
    void CloseRead();

    // Why the last write side failed: the system's reason and the file the
    // write was for, as "No space left on device (/games/Vostrelane_sys.vls)";
    // empty while nothing failed.
    const std::string& WriteFailure() const { return writeFailure; }
    // Says on stderr that `what` could not be written, and WriteFailure;
    // nothing when nothing failed.
    void ReportWriteFailure(const char* what) const;

    bool IsReadOpen() const { return readHandle != nullptr || memoryOpen; }
    bool IsWriteOpen() const { return writeHandle != nullptr; }

    // File-system helpers the game itself does not call.
    bool OpenReadWrite(const char* filePath);
    void CloseReadWrite();
    bool RemoveFile(const char* filePath);
    static void StripFileName(char* text);
    const char* FindFirst(const char* pattern);
    const char* FindNext();
    bool FoundIsDirectory() const;
    u64 FoundSize() const;
    void EndFind();
    static bool MakeDirectory(const char* directory);
    static bool RemoveEmptyDirectory(const char* directory);

    platform::FileHandle* writeHandle = nullptr;
    platform::FileHandle* readHandle = nullptr;
    platform::FindHandle* findHandle = nullptr;
    platform::FoundFile findData;
    char path[PATH_BUFFER_SIZE] = {};
    char title[PATH_BUFFER_SIZE] = {};

  private:
    bool SetPath(const char* filePath);
    bool ReadVar(u32* out);
    void NoteWriteFailure(const char* filePath);
    bool WriteThrough(const u8* bytes, u32 count);
    bool WritePending();

    bool sharedHandle = false;                  // OpenReadWrite: one handle serves both sides
    char replaces[PATH_BUFFER_SIZE] = {};       // CreateBeside: the file the write side will replace
    bool replacesOnClose = false;               // Create: CloseWrite renames the new file over it
    platform::FileHandle* heldTarget = nullptr; // Create: the file being replaced, held
    bool writeFailed = false;
    std::string writeFailure;
    // The bytes written and not yet handed to the file system.
    static constexpr u32 WRITE_BEHIND = 64 * 1024;
    std::vector<u8> pending;
    bool memoryOpen = false;
    std::vector<u8> memoryData;
    u64 memoryPosition = 0;
    // The read side's block read ahead of the position, and how far into it
    // the reads have come.
    static constexpr u32 READ_AHEAD = 4096;
    void DropReadAhead();
    std::vector<u8> readBuffer;
    u32 readBufferLength = 0;
    u32 readBufferCursor = 0;
};
