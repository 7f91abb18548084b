// Packed image and model files (.kgf, .kpf) and their plain forms (.bmp,
// .dds, .x): a magic, the payload length as LEB128 and the payload under
// the running-key scramble. The reader hands the caller the plain payload.
#pragma once

#include "base/file_stream.h"
#include "types.h"

// Why the last Open failed.
enum class PackedFailure : u8 {
    None,
    AlreadyOpen,
    NoFile,        // not there or not readable
    UnknownEnding, // not one of the packed or plain endings
    BadMagic,      // the magic is not the ending's (or is cut)
    BadLength,     // the stored length is unreadable or runs past the end
};

class PackedFileReader {
  public:
    PackedFileReader() = default;
    ~PackedFileReader();
    PackedFileReader(const PackedFileReader&) = delete;
    PackedFileReader& operator=(const PackedFileReader&) = delete;

    // The payload length, 0 on failure. A packed file whose stored length
    // runs past its end is refused, so callers never allocate more than the
    // file can fill.
    u32 Open(const char* path);
    // Fills exactly the length Open reported; bytes a shrunken file no
    // longer holds read as 0.
    void Read(u8* buffer);
    void Close();

    PackedFailure failure = PackedFailure::None;
    u8 state = 0; // 0 closed, 1 plain file, 2 packed file
    u32 payloadLength = 0;
    FileStream stream;
};

class PackedFileWriter {
  public:
    // .bmp and .dds are written plain, .kgf and .kpf packed; any other
    // ending writes nothing. False when nothing (or not everything) was written.
    static bool Write(const char* path, const u8* data, u32 size);
};
