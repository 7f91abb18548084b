// Music files: the game's own KMP form (a title, two loop settings and a
// Standard MIDI File under the running-key scramble) and plain ".mid"/".midi"
// files, whose title is the first track's leading name event.
#pragma once

#include "base/file_stream.h"
#include "types.h"

constexpr u32 MUSIC_TITLE_SIZE = 68;
// Titles the writer stores, so that their length fits one byte.
constexpr u32 MUSIC_TITLE_WRITTEN = 64;
// The largest body a music file may declare.
constexpr u32 MAX_MUSIC_BODY_SIZE = 8u << 20;

enum MusicFileKind : u8 { MUSIC_FILE_NONE = 0, MUSIC_FILE_MIDI = 1, MUSIC_FILE_KMP = 2 };
// Loop pair 1 of this kind makes the track loop.
constexpr u32 MUSIC_LOOP_KIND_LOOP = 1;

// Why the last Open failed.
enum class MusicFailure : u8 {
    None,
    AlreadyOpen,
    NoFile,        // not there or not readable
    UnknownEnding, // not ".mid", ".midi" or ".kmp"
    BadMagic,      // not the format its ending names
    BadBodySize,   // a body that is empty or longer than MAX_MUSIC_BODY_SIZE
    CutShort,      // the file ends inside its header, or before its body
};

class MusicFileReader {
  public:
    MusicFileReader();
    ~MusicFileReader();
    MusicFileReader(const MusicFileReader&) = delete;
    MusicFileReader& operator=(const MusicFileReader&) = delete;

    bool Open(const char* path);
    // The same on a copy of a file held in memory; extension (".kmp", ".mid")
    // chooses the form as a path's ending would.
    bool OpenMemory(const void* data, u32 size, const char* extension);
    bool ReadKmpHeader();
    // One LEB128 value; false when cut or over-long.
    bool ReadVarU32(u32* value);
    u8 GetKind() const { return kind; }
    u32 GetBodyLength() const { return bodyLength; }
    u32 GetLoopKind(u8 index) const { return index < 2 ? loopKinds[index] : 0; }
    u32 GetLoopValue(u8 index) const { return index < 2 ? loopValues[index] : 0; }
    const char* GetTitle() const { return title; }
    // out holds GetBodyLength() bytes; false when the file could not give
    // them all.
    bool ReadBody(u8* out);
    bool ReadScrambledBody(u8* out, u32 n);
    void Close();
    static bool AlwaysFalse(const void*) { return false; }

    MusicFailure failure = MusicFailure::None;
    u8 flags;
    u8 kind;
    u32 bodyLength;
    u32 loopKinds[2];
    u32 loopValues[2];
    char title[MUSIC_TITLE_SIZE];
    FileStream file;

  private:
    bool ReadHeaderFor(const char* lowerPath);
    void ReadMidiTitle();
};

class MusicFileWriter {
  public:
    MusicFileWriter();
    ~MusicFileWriter() = default;
    MusicFileWriter(const MusicFileWriter&) = delete;
    MusicFileWriter& operator=(const MusicFileWriter&) = delete;

    void SetLoopPair(u32 kindValue, u32 value, u8 index);
    // Keeps at most 64 bytes, never cutting a Shift-JIS character in two.
    void SetTitle(const char* text);
    // ".kmp" or ".mid"; false for other endings (".midi" included) and when
    // the file cannot be written.
    bool Save(const char* path, const u8* data, u32 size);
    bool WriteKmp(const char* path, const u8* data, u32 size);
    bool WriteMidi(const char* path, const u8* data, u32 size);
    bool WriteVarU32(u32 value) { return file.WriteVarU32(value); }

    u32 loopKinds[2];
    u32 loopValues[2];
    char title[MUSIC_TITLE_SIZE];
    FileStream file;
};
