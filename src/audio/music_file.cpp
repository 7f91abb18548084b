/*
 * Reads and writes music files in two forms, chosen by the path's ending. Open or OpenMemory
 * checks the header and fills kind, bodyLength, title and the loop pairs; ReadBody then delivers
 * the body, and Close readies the reader for another file. Bit 0 of flags marks an opened file and
 * gates both Open and ReadBody. On the writing side, title and loop pairs are set first, and Save
 * lays them out in the order ReadKmpHeader expects. Both sides key the scramble with the body
 * length, so the stored length must match exactly.
 */
#include "audio/music_file.h"

#include <cstring>

#include "base/running_key_xor.h"
#include "base/string_util.h"
#include "platform/encoding.h"

MusicFileReader::MusicFileReader() : flags(0), kind(0), bodyLength(0), loopKinds{}, loopValues{}, title{} {}

MusicFileReader::~MusicFileReader() {
    Close();
}

bool MusicFileReader::ReadVarU32(u32* value) {
    return file.ReadVarU32(value);
}

bool MusicFileReader::Open(const char* path) {
    // The reason for a failure is stored before the check it belongs to, so each early return
    // already carries the right one.
    failure = MusicFailure::AlreadyOpen;
    if (flags & 1) return false;
    char lower[PATH_BUFFER_SIZE];
    failure = MusicFailure::UnknownEnding;
    if (!StringUtil::CopyLowered(path, lower, sizeof(lower))) return false;
    if (file.IsReadOpen()) file.CloseRead(); // left open by an earlier refused ending
    failure = MusicFailure::NoFile;
    if (!file.Open(path)) return false;
    return ReadHeaderFor(lower);
}

bool MusicFileReader::OpenMemory(const void* data, u32 size, const char* extension) {
    failure = MusicFailure::AlreadyOpen;
    if (flags & 1) return false;
    char lower[16];
    failure = MusicFailure::UnknownEnding;
    if (!StringUtil::CopyLowered(extension, lower, sizeof(lower))) return false;
    if (file.IsReadOpen()) file.CloseRead();
    failure = MusicFailure::NoFile;
    if (!file.OpenMemory(data, size)) return false;
    return ReadHeaderFor(lower);
}

bool MusicFileReader::ReadHeaderFor(const char* lower) {
    title[0] = 0;
    failure = MusicFailure::None;
    if (StringUtil::EqualSuffix(lower, ".mid", 4) || StringUtil::EqualSuffix(lower, "midi", 4)) {
        i64 size = file.GetSize();
        if (size <= 0 || size > MAX_MUSIC_BODY_SIZE) {
            failure = MusicFailure::BadBodySize;
            file.CloseRead();
            return false;
        }
        // The whole file is the body here. The loop pairs stay at zero, so a MIDI file asks for no
        // loop.
        bodyLength = static_cast<u32>(size);
        ReadMidiTitle();
        kind = MUSIC_FILE_MIDI;
    } else if (StringUtil::EqualSuffix(lower, ".kmp", 4)) {
        if (!ReadKmpHeader()) {
            // The header may have failed after the title was filled, so every field is put back
            // before the refusal.
            file.CloseRead();
            bodyLength = 0;
            loopKinds[0] = loopKinds[1] = loopValues[0] = loopValues[1] = 0;
            title[0] = 0;
            return false;
        }
        kind = MUSIC_FILE_KMP;
    } else {
        failure = MusicFailure::UnknownEnding;
        return false;
    }
    flags |= 1;
    return true;
}

// Finding no title is no error: each early return leaves the title empty and the file still opens.
// The name counts only as the track's first event, after a delta time of one byte.
void MusicFileReader::ReadMidiTitle() {
    char id[5];
    if (file.ReadString(id, 4) != 4) return;
    if (StringUtil::Equals(id, "MThd")) {
        // A header chunk takes 14 bytes: a 4-byte id, a 4-byte length and 6 bytes of data. The
        // first track chunk follows it.
        if (!file.SeekRead(14) || file.ReadString(id, 4) != 4) return;
    }
    if (!StringUtil::Equals(id, "MTrk")) return;
    u32 trackLength;
    u8 delta, status, type, n;
    if (!file.ReadU32(&trackLength) || !file.ReadU8(&delta)) return;
    if (!file.ReadU8(&status) || !file.ReadU8(&type) || status != 0xFF || type != 0x03) return;
    if (!file.ReadU8(&n)) return;
    // A longer name is cut to the field.
    u32 keep = n < MUSIC_TITLE_SIZE ? n : MUSIC_TITLE_SIZE - 1;
    // For n = 100, 67 bytes are read and the last place is left for the terminator. A file that
    // ends early gives fewer, so the terminator goes after what was really read.
    u32 got = file.ReadBytes(title, keep);
    title[got] = 0;
}

// Success leaves the read position on the first byte of the body, where ReadBody carries on. The
// loop pairs and bodyLength are stored only once all checks have passed.
bool MusicFileReader::ReadKmpHeader() {
    char magic[5];
    failure = MusicFailure::BadMagic;
    if (file.ReadString(magic, 4) != 4 || !StringUtil::Equals(magic, "KMP ")) return false;
    failure = MusicFailure::CutShort;
    u32 titleLength;
    if (!ReadVarU32(&titleLength)) return false;
    if (titleLength > file.RemainingRead()) return false;
    // A title longer than the field is cut; the rest is passed over.
    u32 keep = titleLength < MUSIC_TITLE_SIZE ? titleLength : MUSIC_TITLE_SIZE - 1;
    if (file.ReadBytes(title, keep) != keep) return false;
    title[keep] = 0;
    // A title of 100 bytes keeps 67 and passes over 33, so the loop settings are read from the
    // right place.
    if (!file.SeekRead(file.TellRead() + (titleLength - keep))) return false;
    u8 kind0, kind1;
    u32 value0, value1, length;
    if (!file.ReadU8(&kind0) || !ReadVarU32(&value0) || !file.ReadU8(&kind1) || !ReadVarU32(&value1))
        return false;
    if (!ReadVarU32(&length)) return false;
    // The body must be in the file; its length sizes an allocation.
    if (length == 0 || length > MAX_MUSIC_BODY_SIZE) {
        failure = MusicFailure::BadBodySize;
        return false;
    }
    // The failure is still CutShort from above, which fits a body that runs past the end of the
    // file.
    if (length > file.RemainingRead()) return false;
    failure = MusicFailure::None;
    loopKinds[0] = kind0;
    loopValues[0] = value0;
    loopKinds[1] = kind1;
    loopValues[1] = value1;
    bodyLength = length;
    return true;
}

bool MusicFileReader::ReadBody(u8* out) {
    if (!(flags & 1) || !out) return false;
    if (kind == MUSIC_FILE_MIDI) {
        // Reading the title moved the position, so the body starts again from byte 0.
        if (!file.SeekRead(0)) return false;
        return file.ReadBytes(out, bodyLength) == bodyLength;
    }
    if (kind == MUSIC_FILE_KMP) return ReadScrambledBody(out, bodyLength);
    return false;
}

// Must begin at the first body byte, since each call starts a new scrambler. A short read is still
// unscrambled as far as it got, but returns false.
bool MusicFileReader::ReadScrambledBody(u8* out, u32 n) {
    if (!out) return false;
    u32 got = file.ReadBytes(out, n);
    // The key comes from the full body length and not from n, because the writer keyed it with the
    // full size.
    RunningKeyXor scramble(bodyLength);
    scramble.UnscrambleInPlace(out, got);
    return got == n;
}

// The title and failure are left as they are; the next Open sets both anew.
void MusicFileReader::Close() {
    flags &= static_cast<u8>(~1u);
    bodyLength = 0;
    kind = 0;
    loopKinds[0] = loopKinds[1] = 0;
    loopValues[0] = loopValues[1] = 0;
    file.CloseRead();
}

// ---------------------------------------------------------------- writer

MusicFileWriter::MusicFileWriter() : loopKinds{}, loopValues{}, title{} {}

void MusicFileWriter::SetLoopPair(u32 kindValue, u32 value, u8 index) {
    if (index >= 2) return;
    loopKinds[index] = kindValue;
    loopValues[index] = value;
}

void MusicFileWriter::SetTitle(const char* text) {
    title[0] = 0;
    if (!text) return;
    // At most 64 bytes are kept, so the terminator fits the 68-byte field.
    u32 n = platform::SjisFittingLength(text, MUSIC_TITLE_WRITTEN);
    std::memcpy(title, text, n);
    title[n] = 0;
}

bool MusicFileWriter::Save(const char* path, const u8* data, u32 size) {
    if (!path || !data || size == 0) return false;
    char lower[PATH_BUFFER_SIZE];
    if (!StringUtil::CopyLowered(path, lower, sizeof(lower))) return false;
    // The lowered copy only picks the form; the file is created under the path as given.
    if (StringUtil::EqualSuffix(lower, ".mid", 4)) return WriteMidi(path, data, size);
    if (StringUtil::EqualSuffix(lower, ".kmp", 4)) return WriteKmp(path, data, size);
    return false;
}

bool MusicFileWriter::WriteKmp(const char* path, const u8* data, u32 size) {
    if (!file.Create(path)) return false;
    // SetTitle keeps this at 64 or less, and a LEB128 value below 128 is one plain byte, so
    // ReadVarU32 reads it back correctly.
    u8 titleLength = static_cast<u8>(std::strlen(title));
    bool ok = file.WriteBytes("KMP ", 4) && file.WriteU8(titleLength) &&
              file.WriteBytes(title, titleLength) && file.WriteU8(static_cast<u8>(loopKinds[0])) &&
              WriteVarU32(loopValues[0]) && file.WriteU8(static_cast<u8>(loopKinds[1])) &&
              WriteVarU32(loopValues[1]) && WriteVarU32(size);
    // One scrambler serves all chunks, since the reader undoes the body in a single run. A new one
    // per chunk would break every body longer than 4096 bytes.
    RunningKeyXor scramble(size);
    u8 chunk[4096];
    for (u32 done = 0; ok && done < size;) {
        u32 n = size - done < sizeof(chunk) ? size - done : static_cast<u32>(sizeof(chunk));
        std::memcpy(chunk, data + done, n);
        scramble.ScrambleInPlace(chunk, n);
        ok = file.WriteBytes(chunk, n);
        done += n;
    }
    ok = ok && file.FlushWrite();
    // CloseWrite stands first so that the file is closed even when an earlier write failed.
    ok = file.CloseWrite() && ok;
    return ok;
}

// Title and loop pairs set on the writer are not stored in this form.
bool MusicFileWriter::WriteMidi(const char* path, const u8* data, u32 size) {
    // A plain MIDI file is the body itself.
    if (!file.Create(path)) return false;
    bool ok = file.WriteBytes(data, size) && file.FlushWrite();
    ok = file.CloseWrite() && ok;
    return ok;
}
