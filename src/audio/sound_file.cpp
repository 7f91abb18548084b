/*
 * Reads WAV, KVSOUND and KSP sounds into raw PCM and writes raw PCM in the same three formats,
 * chosen by the lowercased ending. Open or OpenMemory checks the header and fills in the format
 * fields and kind, after which one ReadData call delivers the samples. KVSOUND is decoded straight
 * into the caller's buffer, while KSP is a stack of coding passes undone one after another in
 * numbered scratch slots. Save does the reverse: KVSOUND picks the op with the best estimated gain
 * at each position, and KSP keeps a pass when its output is no longer than its input.
 */
#include "audio/sound_file.h"

#include <cstring>

#include "base/string_util.h"

namespace {

// Buffered byte streams over one scratch slot, so that the stage-by-stage
// decoding does not make one system call per byte.
class ScratchInput {
  public:
    ScratchInput(ScratchFileSet& set, u16 slot, u32 length) : set_(set), slot_(slot), left_(length) {
        set_.Seek(0, slot_);
    }
    bool Byte(u8* out) {
        if (pos_ == fill_ && !Refill()) return false;
        *out = buffer_[pos_++];
        return true;
    }
    bool Bytes(u8* out, u32 count) {
        for (u32 i = 0; i < count; ++i)
            if (!Byte(out + i)) return false;
        return true;
    }
    // The integer is a count byte n from 0 to 4 followed by n bytes, lowest first: 2, 0x34, 0x12
    // gives 0x1234, and a lone 0 gives 0. Refusing a larger n also keeps the shift below 32.
    // *value is written on success only.
    bool SmallInt(u32* value) {
        u8 n;
        if (!Byte(&n) || n > 4) return false;
        u32 v = 0;
        for (u32 i = 0; i < n; ++i) {
            u8 b;
            if (!Byte(&b)) return false;
            v |= static_cast<u32>(b) << (8 * i);
        }
        *value = v;
        return true;
    }

  private:
    // left_ counts the bytes not yet fetched from the slot, so a stage of 5000 bytes is asked for
    // as 4096 and then 904. A short read is accepted and the next call asks for the rest; a read
    // of nothing ends the input.
    bool Refill() {
        if (left_ == 0) return false;
        u32 want = left_ < sizeof(buffer_) ? left_ : static_cast<u32>(sizeof(buffer_));
        u32 got = set_.Read(buffer_, want, slot_);
        if (got == 0) return false;
        left_ -= got;
        pos_ = 0;
        fill_ = got;
        return true;
    }
    ScratchFileSet& set_;
    u16 slot_;
    u32 left_;
    u32 pos_ = 0;
    u32 fill_ = 0;
    u8 buffer_[4096];
};

// Appends to a scratch slot from position 0, refusing to grow beyond a limit
// (a damaged stream could otherwise fill the disk).
class ScratchOutput {
  public:
    ScratchOutput(ScratchFileSet& set, u16 slot, u32 limit) : set_(set), slot_(slot), limit_(limit) {
        set_.Seek(0, slot_);
    }
    bool Byte(u8 b) {
        if (written_ + fill_ >= limit_) return false;
        buffer_[fill_++] = b;
        if (fill_ == sizeof(buffer_)) return Flush();
        return true;
    }
    bool Repeat(const u8* sample, u32 width, u32 count) {
        // The product is taken in 64 bits because a large count times width 2 could wrap in 32.
        // Testing the whole run first refuses it before any byte is stored.
        if (static_cast<u64>(width) * count > static_cast<u64>(limit_ - Length())) return false;
        for (u32 i = 0; i < count; ++i)
            for (u32 j = 0; j < width; ++j)
                if (!Byte(sample[j])) return false;
        return true;
    }
    bool Flush() {
        if (fill_ == 0) return true;
        bool ok = set_.Write(buffer_, fill_, slot_);
        written_ += fill_;
        fill_ = 0;
        return ok;
    }
    // Appends bytes [source, source + count) of what was written before.
    bool CopyEarlier(u32 source, u32 count) {
        // Earlier bytes may still sit in buffer_, but the copy reads them from the slot, so they
        // must go out first. After that written_ is the whole length.
        if (!Flush()) return false;
        // The source has to end inside what exists before the copy, so unlike the KVSOUND copy op
        // this one cannot run into its own output. With 100 bytes written, source 90 and count 10
        // pass, while count 11 fails.
        if (static_cast<u64>(source) + count > written_) return false;
        if (count > limit_ - written_) return false;
        u8 chunk[4096];
        while (count) {
            u32 n = count < sizeof(chunk) ? count : static_cast<u32>(sizeof(chunk));
            set_.Seek(source, slot_);
            if (set_.Read(chunk, n, slot_) != n) return false;
            // Flush writes without seeking, so each round has to leave the slot positioned at the
            // end of the output.
            set_.Seek(written_, slot_);
            if (!set_.Write(chunk, n, slot_)) return false;
            written_ += n;
            source += n;
            count -= n;
        }
        return true;
    }
    u32 Length() const { return written_ + fill_; }

  private:
    ScratchFileSet& set_;
    u16 slot_;
    u32 limit_;
    u32 written_ = 0;
    u32 fill_ = 0;
    u8 buffer_[4096];
};

} // namespace

// ---------------------------------------------------------------- reader

SoundFileReader::SoundFileReader() : kind(0), channels(0), bitsPerSample(0), sampleRate(0), dataSize(0) {}

SoundFileReader::~SoundFileReader() {
    Close();
}

// An open sound has to be closed or read first, as kind stays set until Close or ReadData. The
// lowered copy serves the ending test; the file is opened under the path as given.
bool SoundFileReader::Open(const char* path) {
    if (kind != SOUND_FILE_NONE) return Refuse(SoundFailure::AlreadyOpen);
    char lower[PATH_BUFFER_SIZE];
    if (!StringUtil::CopyLowered(path, lower, sizeof(lower))) return Refuse(SoundFailure::UnknownEnding);
    if (file.IsReadOpen()) file.CloseRead(); // a file of an unknown kind left open before
    if (!file.Open(path)) return Refuse(SoundFailure::NoFile);
    return ReadHeaderFor(lower);
}

bool SoundFileReader::OpenMemory(const void* data, u32 size, const char* extension) {
    if (kind != SOUND_FILE_NONE) return Refuse(SoundFailure::AlreadyOpen);
    char lower[16];
    if (!StringUtil::CopyLowered(extension, lower, sizeof(lower))) return Refuse(SoundFailure::UnknownEnding);
    if (file.IsReadOpen()) file.CloseRead();
    if (!file.OpenMemory(data, size)) return Refuse(SoundFailure::NoFile);
    return ReadHeaderFor(lower);
}

bool SoundFileReader::ReadHeaderFor(const char* lower) {
    failure = SoundFailure::None;
    bool ok = false;
    if (StringUtil::HasEnding(lower, ".wav")) {
        ok = ReadWavHeader();
    } else if (StringUtil::HasEnding(lower, ".kvs")) {
        ok = ReadKvsHeader();
    } else if (StringUtil::HasEnding(lower, ".ksp")) {
        ok = ReadKspHeader();
    } else {
        return Refuse(SoundFailure::UnknownEnding);
    }
    if (!ok) {
        file.CloseRead();
        kind = SOUND_FILE_NONE;
    }
    return ok;
}

void SoundFileReader::Close() {
    if (kind != SOUND_FILE_NONE) file.CloseRead();
    kind = SOUND_FILE_NONE;
}

bool SoundFileReader::ReadSmallInt(u32* value) {
    u8 n;
    if (!file.ReadU8(&n) || n > 4) return false;
    u32 v = 0;
    for (u32 i = 0; i < n; ++i) {
        u8 b;
        if (!file.ReadU8(&b)) return false;
        v |= static_cast<u32>(b) << (8 * i);
    }
    *value = v;
    return true;
}

bool SoundFileReader::SkipBytes(u32 count) {
    if (static_cast<i64>(count) > file.RemainingRead()) return false;
    return file.SeekRead(file.TellRead() + count);
}

bool SoundFileReader::ReadChunkId(char id[5]) {
    return file.ReadString(id, 4) == 4;
}

// A sound can be read once: kind is cleared whether or not decoding worked, so a second call is
// refused until the next successful Open. A null out returns early and leaves the sound unread.
// For KSP, n must be the exact decoded size or the read fails.
bool SoundFileReader::ReadData(u8* out, u32 n) {
    if (!out) return false;
    failure = SoundFailure::None;
    bool ok = false;
    switch (kind) {
    case SOUND_FILE_WAV:
        ok = ReadRawPcm(out, n);
        break;
    case SOUND_FILE_KVS:
        ok = DecodeKvs(out, n);
        break;
    case SOUND_FILE_KSP:
        ok = DecodeKsp(out, n);
        break;
    default:
        return false;
    }
    if (!ok) failure = kind == SOUND_FILE_WAV ? SoundFailure::CutShort : SoundFailure::BadStream;
    kind = SOUND_FILE_NONE;
    return ok;
}

// WAV --------------------------------------------------------------------

bool SoundFileReader::ReadWavHeader() {
    char id[5];
    u32 riffSize, fmtSize, rate, bytesPerSecond, size;
    u16 tag, channelCount, blockAlign, bits;
    constexpr SoundFailure CUT = SoundFailure::CutShort;
    constexpr SoundFailure UNSUPPORTED = SoundFailure::Unsupported;
    // The chunks must come as fmt, an optional fact, then data; another chunk in between is
    // refused as unsupported. On success the file is left on the first sample byte, which is where
    // ReadRawPcm starts.
    if (!ReadChunkId(id) || !file.ReadU32(&riffSize)) return Refuse(CUT);
    if (!StringUtil::Equals(id, "RIFF")) return Refuse(SoundFailure::BadMagic);
    if (!ReadChunkId(id)) return Refuse(CUT);
    if (!StringUtil::Equals(id, "WAVE")) return Refuse(SoundFailure::BadMagic);
    if (!ReadChunkId(id)) return Refuse(CUT);
    if (!StringUtil::Equals(id, "fmt ")) return Refuse(UNSUPPORTED);
    if (!file.ReadU32(&fmtSize) || !file.ReadU16(&tag) || !file.ReadU16(&channelCount) ||
        !file.ReadU32(&rate) || !file.ReadU32(&bytesPerSecond) || !file.ReadU16(&blockAlign) ||
        !file.ReadU16(&bits))
        return Refuse(CUT);
    // A fmt chunk shorter than its fixed fields is not one we can read.
    if (fmtSize < 16 || tag != 1 || (channelCount != 1 && channelCount != 2) ||
        (rate != 11025 && rate != 22050 && rate != 44100) || (bits != 8 && bits != 16))
        return Refuse(UNSUPPORTED);
    // The fields read so far take 16 bytes, so a fmt chunk of 18 leaves 2 to skip. The test above
    // that fmtSize is at least 16 keeps the subtraction from wrapping.
    if (!SkipBytes(fmtSize - 16)) return Refuse(CUT);
    if (!ReadChunkId(id)) return Refuse(CUT);
    if (StringUtil::Equals(id, "fact")) {
        u32 factSize;
        if (!file.ReadU32(&factSize) || !SkipBytes(factSize)) return Refuse(CUT);
        if (!ReadChunkId(id)) return Refuse(CUT);
    }
    if (!StringUtil::Equals(id, "data")) return Refuse(UNSUPPORTED);
    if (!file.ReadU32(&size)) return Refuse(CUT);
    if (size > MAX_SOUND_DATA_SIZE) return Refuse(SoundFailure::TooLarge);
    // A data chunk longer than the file is a cut file: refused, not padded.
    if (static_cast<i64>(size) > file.RemainingRead()) return Refuse(CUT);
    channels = static_cast<u8>(channelCount);
    bitsPerSample = static_cast<u8>(bits);
    sampleRate = rate;
    dataSize = size;
    kind = SOUND_FILE_WAV;
    return true;
}

bool SoundFileReader::ReadRawPcm(u8* out, u32 n) {
    return file.ReadBytes(out, n) == n;
}

// KVSOUND ------------------------------------------------------------------

bool SoundFileReader::ReadKvsHeader() {
    char magic[9];
    if (file.ReadString(magic, 8) != 8) return Refuse(SoundFailure::CutShort);
    if (!StringUtil::Equals(magic, "KVSOUND ")) return Refuse(SoundFailure::BadMagic);
    u32 size;
    u8 format;
    if (!ReadSmallInt(&size) || !file.ReadU8(&format)) return Refuse(SoundFailure::CutShort);
    // Rate 0 cannot be played; sizes beyond the bound are damage.
    if ((format & 7) == 0) return Refuse(SoundFailure::Unsupported);
    if (size > MAX_SOUND_DATA_SIZE) return Refuse(SoundFailure::TooLarge);
    dataSize = size;
    channels = 1;
    // The low three bits of format count steps of 11025 and the bit above them selects 16-bit
    // samples. A format of 10 is 2 plus 8, which means 22050 Hz and 16 bits.
    sampleRate = static_cast<u32>(format & 7) * 11025;
    bitsPerSample = static_cast<u8>((format & 8) + 8);
    kind = SOUND_FILE_KVS;
    return true;
}

// The stream has no end op: decoding stops once n bytes are out. Each op is checked against room
// before it writes, so a damaged count cannot overrun out. Counts are in output bytes, except in
// the pair run, which counts pairs.
bool SoundFileReader::DecodeKvs(u8* out, u32 n) {
    const bool wide = bitsPerSample == 16;
    u32 produced = 0;
    while (produced < n) {
        u8 op;
        if (!file.ReadU8(&op)) return false; // the stream ended early
        u32 room = n - produced;
        u8* at = out + produced;
        switch (op) {
        case 0: { // literal
            u32 count;
            if (!ReadSmallInt(&count) || count > room) return false;
            if (file.ReadBytes(at, count) != count) return false;
            produced += count;
            break;
        }
        case 1: { // fill
            u32 count;
            u8 sample[2] = {0, 0};
            if (!ReadSmallInt(&count) || count > room) return false;
            if (!file.ReadU8(&sample[0]) || (wide && !file.ReadU8(&sample[1]))) return false;
            // The count is in bytes even for 16-bit sound, so i & 1 alternates between the two
            // bytes of the sample: count 4 with 0x34, 0x12 gives 34 12 34 12.
            for (u32 i = 0; i < count; ++i)
                at[i] = wide ? sample[i & 1] : sample[0];
            produced += count;
            break;
        }
        case 2: { // pair run
            u8 side, constant;
            u32 pairs;
            if (!file.ReadU8(&side) || !ReadSmallInt(&pairs) || !file.ReadU8(&constant)) return false;
            if (static_cast<u64>(pairs) * 2 > room) return false;
            // A side of 0 puts the constant first in each pair, any other value puts it second.
            // Side 0, constant 9 and the bytes 1, 2, 3 give 9 1 9 2 9 3.
            for (u32 i = 0; i < pairs; ++i) {
                u8 b;
                if (!file.ReadU8(&b)) return false;
                at[2 * i] = side == 0 ? constant : b;
                at[2 * i + 1] = side == 0 ? b : constant;
            }
            produced += pairs * 2;
            break;
        }
        case 3: { // copy of earlier output, byte by byte so that it may overlap itself
            u32 source, count;
            if (!ReadSmallInt(&source) || !ReadSmallInt(&count)) return false;
            // Testing the first source byte is enough, as source and output advance together. With
            // a b c decoded, source 1 and count 4 append b c b c.
            if (count > room || (count && source >= produced)) return false;
            for (u32 i = 0; i < count; ++i)
                at[i] = out[source + i];
            produced += count;
            break;
        }
        default:
            break; // unknown ops carry no operands
        }
    }
    return true;
}

// KSP ----------------------------------------------------------------------

bool SoundFileReader::ReadKspHeader() {
    char id[5];
    if (!ReadChunkId(id)) return Refuse(SoundFailure::CutShort);
    if (!StringUtil::Equals(id, "KSP ")) return Refuse(SoundFailure::BadMagic);
    u32 pcmSize = 0;
    u16 rate = 0;
    u8 bits = 0;
    bool head = false;
    for (;;) {
        // A file cut before its end chunk is damaged, not endless.
        if (!ReadChunkId(id)) return Refuse(SoundFailure::CutShort);
        if (StringUtil::Equals(id, "END ")) break;
        // The end chunk has no length, so it is recognised before this read. For HEAD the length
        // is read but not used, since its fields are taken one by one.
        u32 length;
        if (!ReadSmallInt(&length)) return Refuse(SoundFailure::CutShort);
        if (StringUtil::Equals(id, "HEAD")) {
            u8 passCount;
            if (!ReadSmallInt(&pcmSize) || !file.ReadU8(&passCount) || !SkipBytes(passCount) ||
                !file.ReadU16(&rate) || !file.ReadU8(&bits))
                return Refuse(SoundFailure::CutShort);
            head = true;
        } else if (!SkipBytes(length)) {
            return Refuse(SoundFailure::CutShort);
        }
    }
    if (!head) return Refuse(SoundFailure::MissingChunk);
    if (pcmSize > MAX_SOUND_DATA_SIZE) return Refuse(SoundFailure::TooLarge);
    if (pcmSize == 0 || rate == 0 || (bits != 8 && bits != 16)) return Refuse(SoundFailure::Unsupported);
    dataSize = pcmSize;
    sampleRate = rate;
    bitsPerSample = bits;
    channels = 1;
    kind = SOUND_FILE_KSP;
    return true;
}

bool SoundFileReader::DecodeKsp(u8* out, u32 n) {
    char id[5];
    u8 passes[255];
    u8 passCount = 0;
    // Both walks start right after the 4-byte magic. This one collects the pass list and the next
    // decodes, so HEAD may also stand after DATA.
    if (!file.SeekRead(4)) return false;
    for (;;) {
        if (!ReadChunkId(id)) return false;
        if (StringUtil::Equals(id, "END ")) break;
        u32 length;
        if (!ReadSmallInt(&length)) return false;
        if (StringUtil::Equals(id, "HEAD")) {
            u32 pcmSize;
            u16 rate;
            u8 bits;
            if (!ReadSmallInt(&pcmSize) || !file.ReadU8(&passCount)) return false;
            if (file.ReadBytes(passes, passCount) != passCount) return false;
            if (!file.ReadU16(&rate) || !file.ReadU8(&bits)) return false;
        } else if (!SkipBytes(length)) {
            return false;
        }
    }
    // Each kind is applied at most once by the encoder, and each undo has a
    // stream of its own; a list that repeats a kind is damage.
    bool seen[3] = {false, false, false};
    for (u32 i = 0; i < passCount; ++i) {
        if (passes[i] > 2) continue;
        if (seen[passes[i]]) return false;
        seen[passes[i]] = true;
    }
    if (!file.SeekRead(4)) return false;
    bool decoded = false;
    for (;;) {
        if (!ReadChunkId(id)) return false;
        if (StringUtil::Equals(id, "END ")) break;
        if (StringUtil::Equals(id, "DATA")) {
            // On success the chunk has been read to its end, which leaves the file at the next
            // chunk id. A second DATA chunk is decoded over the first.
            if (!DecodeKspDataChunk(passes, passCount, out, n)) return false;
            decoded = true;
        } else {
            u32 length;
            if (!ReadSmallInt(&length) || !SkipBytes(length)) return false;
        }
    }
    return decoded;
}

namespace {

// The frame every undo pass shares: the stage in *slot is read op by op
// into the stage `target` until the end op (2), which a damaged stream may
// lack; handleOp takes one op and its operands. On success *slot and
// *length name the new stage.
template <typename OpHandler>
bool UndoPass(ScratchFileSet& set, u16* slot, u32* length, u32 limit, u16 target, OpHandler handleOp) {
    // target has to differ from *slot, since one is read while the other is written. The raw
    // stream is in slot 0, the three undo passes write to 1, 2 and 3, and DecodeKsp refuses a
    // repeated kind, so they never meet.
    if (!set.Open(*slot) || !set.Open(target)) return false;
    ScratchInput in(set, *slot, *length);
    ScratchOutput out(set, target, limit);
    for (;;) {
        u8 op;
        if (!in.Byte(&op)) return false; // no end op
        if (op == 2) break;
        if (!handleOp(op, in, out)) return false;
    }
    if (!out.Flush()) return false;
    *length = out.Length();
    set.Close(*slot);
    set.Close(target);
    *slot = target;
    return true;
}

// count bytes copied as they stand.
bool CopyLiterals(ScratchInput& in, ScratchOutput& out, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        u8 b;
        if (!in.Byte(&b) || !out.Byte(b)) return false;
    }
    return true;
}

// The count is in samples, not bytes: width 2 and count 3 append 6 bytes. width must be 1 or 2 to
// fit the sample buffer. Ops other than 0 and 1 are taken to have no operands.
bool UndoRunLengthPass(ScratchFileSet& set, u16* slot, u32* length, u32 limit, u32 width) {
    return UndoPass(set, slot, length, limit, 1, [width](u8 op, ScratchInput& in, ScratchOutput& out) {
        u32 count;
        if (op == 0) return in.SmallInt(&count) && CopyLiterals(in, out, count);
        if (op == 1) {
            u8 sample[2];
            return in.SmallInt(&count) && in.Bytes(sample, width) && out.Repeat(sample, width, count);
        }
        return true;
    });
}

bool UndoBackReferencePass(ScratchFileSet& set, u16* slot, u32* length, u32 limit) {
    return UndoPass(set, slot, length, limit, 2, [](u8 op, ScratchInput& in, ScratchOutput& out) {
        u32 count;
        if (op == 0) return in.SmallInt(&count) && CopyLiterals(in, out, count);
        if (op == 1) {
            u32 source;
            return in.SmallInt(&source) && in.SmallInt(&count) && out.CopyEarlier(source, count);
        }
        return true;
    });
}

bool UndoBytePairPass(ScratchFileSet& set, u16* slot, u32* length, u32 limit) {
    return UndoPass(set, slot, length, limit, 3, [](u8 op, ScratchInput& in, ScratchOutput& out) {
        u32 count;
        // The count is read before the op is looked at, so an unknown op carries a count here,
        // while in the other two passes it carries nothing.
        if (!in.SmallInt(&count)) return false;
        if (op == 0) return CopyLiterals(in, out, count);
        if (op == 1) {
            u8 constant;
            if (!in.Byte(&constant)) return false;
            for (u32 i = 0; i < count; ++i) {
                u8 b;
                if (!in.Byte(&b) || !out.Byte(constant) || !out.Byte(b)) return false;
            }
        }
        return true;
    });
}

} // namespace

// The raw chunk goes to slot 0, then each undo reads the slot named by current and moves current
// on to its own. The final stage must be exactly n bytes long before it is read into out.
bool SoundFileReader::DecodeKspDataChunk(const u8* passes, u8 passCount, u8* out, u32 n) {
    u32 length;
    if (!ReadSmallInt(&length) || static_cast<i64>(length) > file.RemainingRead()) return false;
    // A stage in between is a coded stream, which may be somewhat longer
    // than the sound; the last stage is the sound. Bounding both keeps a
    // damaged stream from filling the disk.
    const u32 codedLimit = n > (0xFFFFFFFFu - 4096) / 2 ? 0xFFFFFFFFu : 2 * n + 4096;
    if (length > codedLimit) return false;
    bool ok = scratch.Open(0);
    ok = ok && [&] {
        u8 chunk[4096];
        u32 left = length;
        while (left) {
            u32 count = left < sizeof(chunk) ? left : static_cast<u32>(sizeof(chunk));
            if (file.ReadBytes(chunk, count) != count) return false;
            if (!scratch.Write(chunk, count, 0)) return false;
            left -= count;
        }
        return true;
    }();
    scratch.Close(0);
    u16 current = 0;
    i32 lastPass = -1; // the first listed kind, whose undo gives the sound
    for (i32 i = 0; i < passCount && lastPass < 0; ++i)
        if (passes[i] <= 2) lastPass = i;
    // The list names the passes in the order they were applied, so they are undone from the back.
    // For the list 0, 2, 1 the undo order is 1, 2, 0; the undo of 0 yields the sound and gets the
    // limit n, the others the wider one.
    for (i32 i = static_cast<i32>(passCount) - 1; ok && i >= 0; --i) {
        u32 limit = i == lastPass ? n : codedLimit;
        switch (passes[i]) {
        case 0:
            ok = UndoRunLengthPass(scratch, &current, &length, limit, bitsPerSample / 8u);
            break;
        case 1:
            ok = UndoBackReferencePass(scratch, &current, &length, limit);
            break;
        case 2:
            ok = UndoBytePairPass(scratch, &current, &length, limit);
            break;
        default:
            break;
        }
    }
    if (ok) ok = length == n && scratch.Open(current);
    if (ok) {
        scratch.Seek(0, current);
        ok = scratch.Read(out, n, current) == n;
    }
    // Runs after a failure as well, so that no stage is left over for the next sound.
    scratch.DeleteAll();
    return ok;
}

// ---------------------------------------------------------------- writer

SoundFileWriter::SoundFileWriter() : channels(2), bitsPerSample(16), sampleRate(44100) {
    scratch.SetPrefix("ksp_encode_mem");
}

bool SoundFileWriter::Save(const char* path, const u8* data, u32 size) {
    char lower[PATH_BUFFER_SIZE];
    if (!StringUtil::CopyLowered(path, lower, sizeof(lower)) || (size && !data)) return false;
    // Every format stores 8- or 16-bit samples; another width would be
    // written as a different rate (KVSOUND) or as a file no reader takes.
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    if (StringUtil::HasEnding(lower, ".wav")) return WriteWav(path, data, size);
    if (StringUtil::HasEnding(lower, ".kvs")) return WriteKvs(path, data, size);
    if (StringUtil::HasEnding(lower, ".ksp")) return WriteKsp(path, data, size);
    return false;
}

// The length byte is counted too: 0 takes 1 byte, 255 takes 2 and 256 takes 3.
u8 SoundFileWriter::SmallIntSize(u32 value) {
    u8 n = 0;
    while (value) {
        ++n;
        value >>= 8;
    }
    return static_cast<u8>(n + 1);
}

bool SoundFileWriter::WriteSmallInt(u32 value) {
    u8 bytes[5];
    u8 n = static_cast<u8>(SmallIntSize(value) - 1);
    bytes[0] = n;
    for (u8 i = 0; i < n; ++i)
        bytes[1 + i] = static_cast<u8>(value >> (8 * i));
    bool ok = file.WriteBytes(bytes, n + 1u);
    // The op writers ignore the return value, so the failure is kept here; WriteKvs and WriteKsp
    // clear the flag before their first integer and test it at the end.
    if (!ok) writeFailed = true;
    return ok;
}

bool SoundFileWriter::WriteWav(const char* path, const u8* pcm, u32 size) {
    if (!file.Create(path)) return false;
    u16 blockAlign = static_cast<u16>(channels * (bitsPerSample / 8));
    // The 36 is what follows the RIFF size in the fixed header: 4 for WAVE, 24 for the fmt chunk
    // and 8 for the id and size of the data chunk. For 16-bit stereo at 44100, blockAlign is 4 and
    // the byte rate 176400.
    bool ok = file.WriteBytes("RIFF", 4) && file.WriteU32(36 + size) && file.WriteBytes("WAVEfmt ", 8) &&
              file.WriteU32(16) && file.WriteU16(1) && file.WriteU16(channels) && file.WriteU32(sampleRate) &&
              file.WriteU32(sampleRate * blockAlign) && file.WriteU16(blockAlign) &&
              file.WriteU16(bitsPerSample) && file.WriteBytes("data", 4) && file.WriteU32(size) &&
              file.WriteBytes(pcm, size);
    // CloseWrite stands first so that the file is closed even after a failed write.
    ok = file.CloseWrite() && ok;
    return ok;
}

// KVSOUND encoder ----------------------------------------------------------

u32 SoundFileWriter::RunLength(const u8* at, u32 remaining) const {
    // The result is in bytes for both widths, and a 16-bit run covers whole samples, so a lone
    // last byte gives 0. Nothing is read when remaining is 0, which lets ChooseOp be asked at the
    // very end of the data.
    if (bitsPerSample == 16) {
        u32 r = 0;
        while (r + 2 <= remaining && at[r] == at[0] && at[r + 1] == at[1])
            r += 2;
        return r;
    }
    u32 r = 0;
    while (r < remaining && at[r] == at[0])
        ++r;
    return r;
}

u32 SoundFileWriter::EstimateFillGain(const u8* at, u32 remaining) const {
    u32 r = RunLength(at, remaining);
    // A fill takes at most an op byte, five bytes of count and the sample, which makes 7 or 8. A
    // run of 20 equal 8-bit samples therefore scores 13.
    u32 cost = bitsPerSample == 16 ? 8 : 7;
    return r > cost ? r - cost : 0;
}

// Measures how far every second byte stays the same, once from at[0] and once from at[1], both as
// even byte lengths. The bytes 5 1 5 2 5 3 9 9 give even 6 and odd 2. Callers ensure at least 4
// bytes remain.
void SoundFileWriter::PairExtents(const u8* at, u32 remaining, u32* even, u32* odd) const {
    u32 limit = (bitsPerSample != 16 && remaining > 3) ? remaining - 1 : remaining;
    u32 e = 2;
    while (e < limit && at[e] == at[0])
        e += 2;
    u32 o = 3;
    while (o < limit && at[o] == at[1])
        o += 2;
    o -= 1;
    // The extents never reach past the data, whatever its parity.
    while (e > remaining)
        e -= 2;
    while (o > remaining)
        o -= 2;
    *even = e;
    *odd = o;
}

u32 SoundFileWriter::EstimatePairGain(const u8* at, u32 remaining) const {
    if (remaining < 4) return 0;
    u32 e, o;
    PairExtents(at, remaining, &e, &o);
    u32 m = e > o ? e : o;
    return m > 9 ? m / 2 - 4 : 0;
}

u32 SoundFileWriter::FindBackReference(const u8* pcm, u32 position, u32 remaining, u32* start,
                                       u32* length) const {
    if (remaining <= 8) return 0;
    u32 limit = remaining - 8;
    u32 s = position > 4096 ? position - 4096 : 0;
    u32 k = 0, runStart = 0, foundStart = 0, foundLength = 0;
    for (; s < position && k < limit; ++s) {
        if (pcm[s] == pcm[position + k]) {
            if (k == 0) runStart = s;
            ++k;
        } else if (k > 0) {
            foundStart = runStart;
            foundLength = k;
            // The loop's ++s then steps to one past the start of the failed run, so a match that
            // begins inside that run is still tried.
            s = runStart;
            k = 0;
        }
    }
    if (start) *start = foundStart;
    if (length) *length = foundLength;
    // A copy takes at most 11 bytes, an op byte and two integers of up to 5 each. A match of 30
    // scores 19.
    return foundLength > 11 ? foundLength - 11 : 0;
}

// The comparisons are strict, so on equal gains fill goes before pair and pair before copy, and no
// gain at all leaves PENDING_NONE. At position == size each estimate is 0.
SoundFileWriter::PendingOp SoundFileWriter::ChooseOp(const u8* pcm, u32 position, u32 size) const {
    u32 remaining = size - position;
    PendingOp pending = PENDING_NONE;
    u32 best = 0, g;
    if ((g = EstimateFillGain(pcm + position, remaining)) > best) pending = PENDING_FILL, best = g;
    if ((g = EstimatePairGain(pcm + position, remaining)) > best) pending = PENDING_PAIR, best = g;
    if ((g = FindBackReference(pcm, position, remaining)) > best) pending = PENDING_COPY;
    return pending;
}

u32 SoundFileWriter::WriteFillOp(const u8* at, u32 remaining) {
    u32 r = RunLength(at, remaining);
    file.WriteU8(1);
    WriteSmallInt(r);
    file.WriteU8(at[0]);
    if (bitsPerSample == 16) file.WriteU8(at[1]);
    return r;
}

u32 SoundFileWriter::WritePairRunOp(const u8* at, u32 remaining) {
    u32 e, o;
    PairExtents(at, remaining, &e, &o);
    file.WriteU8(2);
    if (e > o) {
        file.WriteU8(0);
        WriteSmallInt(e / 2);
        file.WriteU8(at[0]);
        for (u32 i = 1; i < e; i += 2)
            file.WriteU8(at[i]);
        return e;
    }
    file.WriteU8(1);
    WriteSmallInt(o / 2);
    file.WriteU8(at[1]);
    for (u32 i = 0; i + 1 < o; i += 2)
        file.WriteU8(at[i]);
    return o;
}

u32 SoundFileWriter::WriteCopyOp(const u8* pcm, u32 position, u32 remaining) {
    u32 start = 0, length = 0;
    FindBackReference(pcm, position, remaining, &start, &length);
    file.WriteU8(3);
    WriteSmallInt(start);
    WriteSmallInt(length);
    return length;
}

// Extends the literal sample by sample until an op would pay, and hands that op back through
// pending. WriteKvs calls this when ChooseOp found nothing at position, so the run holds at least
// one byte and the encoder moves on.
u32 SoundFileWriter::WriteLiteralRun(const u8* pcm, u32 position, u32 size, PendingOp* pending) {
    u32 step = bitsPerSample == 16 ? 2 : 1;
    u32 end = position;
    *pending = ChooseOp(pcm, end, size);
    while (*pending == PENDING_NONE && end < size) {
        end += step;
        if (end > size) end = size;
        *pending = ChooseOp(pcm, end, size);
    }
    file.WriteU8(0);
    WriteSmallInt(end - position);
    file.WriteBytes(pcm + position, end - position);
    return end - position;
}

bool SoundFileWriter::WriteKvs(const char* path, const u8* pcm, u32 size) {
    // The header has three bits for the rate in steps of 11025, hence codes 1 to 7. bitsPerSample
    // - 8 is 0 or 8 and lands in the bit above them.
    u32 rateCode = sampleRate / 11025;
    if (rateCode == 0 || rateCode > 7 || (size && !pcm)) return false;
    if (!file.Create(path)) return false;
    writeFailed = false;
    bool ok = file.WriteBytes("KVSOUND ", 8) && WriteSmallInt(size) &&
              file.WriteU8(static_cast<u8>(rateCode | static_cast<u32>(bitsPerSample - 8)));
    u32 position = 0;
    PendingOp pending = PENDING_NONE;
    while (ok && position < size) {
        if (pending == PENDING_NONE) pending = ChooseOp(pcm, position, size);
        u32 remaining = size - position;
        switch (pending) {
        case PENDING_NONE:
            position += WriteLiteralRun(pcm, position, size, &pending);
            // Skips the reset below, because pending already holds the op that ended the literal.
            continue;
        case PENDING_FILL:
            position += WriteFillOp(pcm + position, remaining);
            break;
        case PENDING_PAIR:
            position += WritePairRunOp(pcm + position, remaining);
            break;
        case PENDING_COPY:
            position += WriteCopyOp(pcm, position, remaining);
            break;
        }
        pending = PENDING_NONE;
    }
    // The single writes above report through the stream; check it once.
    ok = ok && !writeFailed && file.FlushWrite();
    ok = file.CloseWrite() && ok;
    return ok;
}

// KSP encoder --------------------------------------------------------------

namespace ksp {

// Writes at least one value byte, so 0 becomes the bytes 1, 0 where WriteSmallInt writes a single
// 0; the reader takes both. Stopping at n 4 keeps the shift below 32.
void AppendStreamSmallInt(std::vector<u8>* out, u32 value) {
    u8 n = 1;
    while (n < 4 && (value >> (8 * n)))
        ++n;
    out->push_back(n);
    for (u8 i = 0; i < n; ++i)
        out->push_back(static_cast<u8>(value >> (8 * i)));
}

namespace {
void AppendLiteral(std::vector<u8>* out, const std::vector<u8>& in, u32 from, u32 to) {
    // An empty stretch writes nothing, so callers can flush before each run without testing for
    // it.
    if (to <= from) return;
    out->push_back(0);
    AppendStreamSmallInt(out, to - from);
    out->insert(out->end(), in.begin() + from, in.begin() + to);
}
} // namespace

// Averages each pair of bytes as unsigned left and right samples, rounding down: 100 and 103 give
// 101. An odd last byte is kept as it is.
std::vector<u8> DownmixMono8(const std::vector<u8>& in) {
    std::vector<u8> out;
    size_t i = 0;
    for (; i + 1 < in.size(); i += 2)
        out.push_back(static_cast<u8>((in[i] + in[i + 1]) / 2));
    if (i < in.size()) out.push_back(in[i]);
    return out;
}

std::vector<u8> DownmixMono16(const std::vector<u8>& in) {
    std::vector<u8> out;
    size_t i = 0;
    for (; i + 3 < in.size(); i += 4) {
        i32 left = static_cast<i16>(in[i] | in[i + 1] << 8);
        i32 right = static_cast<i16>(in[i + 2] | in[i + 3] << 8);
        i32 mixed = (left + right) >> 1;
        out.push_back(static_cast<u8>(mixed));
        out.push_back(static_cast<u8>(mixed >> 8));
    }
    for (; i < in.size(); ++i)
        out.push_back(in[i]);
    return out;
}

std::vector<u8> RunLengthPass(const std::vector<u8>& in, u8 bits) {
    const u32 length = static_cast<u32>(in.size());
    // This input comes back uncoded and without an end op, so it must not be listed as a pass.
    // WriteKsp skips inputs this short before calling.
    if (length <= 11) return in;
    const u32 w = bits == 16 ? 2 : 1;
    auto same = [&](u32 a, u32 b) { return std::memcmp(&in[a], &in[b], w) == 0; };
    std::vector<u8> out;
    // compare is the first sample of the current run and repeats counts the equal samples after
    // it. Fifteen equal 8-bit samples make repeats 14: a run of 14 is written and the fifteenth
    // sample opens the next literal.
    u32 literalStart = 0, compare = 0, repeats = 0;
    auto emitRun = [&]() {
        AppendLiteral(&out, in, literalStart, compare);
        out.push_back(1);
        AppendStreamSmallInt(&out, repeats);
        out.insert(out.end(), in.begin() + compare, in.begin() + compare + w);
        // The run's last sample opens the next literal.
        literalStart = compare + repeats * w;
    };
    u32 i = w;
    for (; i + w <= length; i += w) {
        if (same(i, compare)) {
            ++repeats;
            continue;
        }
        if (repeats * w >= 12) emitRun();
        compare = i;
        repeats = 0;
    }
    // A run that reaches the end meets no differing sample to close it, so it is written here. An
    // odd byte after the last 16-bit sample goes out with the final literal.
    if (repeats * w >= 12) emitRun();
    AppendLiteral(&out, in, literalStart, length);
    out.push_back(2);
    return out;
}

std::vector<u8> BytePairPass(const std::vector<u8>& in) {
    const u32 length = static_cast<u32>(in.size());
    std::vector<u8> out;
    u32 literalStart = 0, p = 0;
    for (;;) {
        u8 c = in.size() > p ? in[p] : 0;
        u32 k = 1, span = 2;
        bool atEnd = false;
        for (;;) {
            u32 t = p + 2 * (k - 1);
            // Once the scan comes this close to the end the whole search stops, and everything
            // from literalStart on, an unfinished run included, is written as a literal. The test
            // also keeps in[p + 2 * k] inside the data and ends the loop for empty input.
            if (t + 3 >= length) {
                atEnd = true;
                break;
            }
            if (in[p + 2 * k] != c) break;
            span += 2;
            ++k;
        }
        if (atEnd) break;
        // Ten pairs or more are coded. A span of 20 takes 14 bytes: the op, two for the count, the
        // constant and ten others.
        if (span >= 20) {
            AppendLiteral(&out, in, literalStart, p);
            out.push_back(1);
            AppendStreamSmallInt(&out, span / 2);
            out.push_back(c);
            for (u32 j = p + 1; j < p + span; j += 2)
                out.push_back(in[j]);
            literalStart = p = p + span;
        } else {
            p += 1;
        }
    }
    AppendLiteral(&out, in, literalStart, length);
    out.push_back(2);
    return out;
}

// Remembers for each byte value the last 1024 positions at which the search stood on it, and
// compares the data at p with each of them. Positions inside a copied stretch are stepped over and
// not entered.
std::vector<u8> BackReferencePass(const std::vector<u8>& in) {
    const u32 length = static_cast<u32>(in.size());
    constexpr u32 RING = 1024;
    std::vector<u32> rings(256 * RING);
    u16 counts[256] = {};
    std::vector<u8> out;
    u32 literalStart = 0, p = 0;
    while (p < length) {
        u8 b = in[p];
        // The top bit of counts says the ring has filled once, so that all 1024 entries are valid;
        // the low 15 bits are the next entry to write. After entry 1023 the value becomes 0x8000,
        // which is entry 0 with the bit set.
        u32 candidates = (counts[b] & 0x8000) ? RING : counts[b];
        u32 best = 0, bestSource = 0;
        for (u32 c = 0; c < candidates; ++c) {
            u32 q = rings[b * RING + c];
            u32 n = 0;
            // Holding q + n below p keeps the source within bytes decoded before the copy starts,
            // which ScratchOutput::CopyEarlier demands.
            while (q + n < p && p + n < length && in[q + n] == in[p + n])
                ++n;
            if (n > best) best = n, bestSource = q;
        }
        // The coded copy takes at most 11 bytes, so a match of 14 is shorter even with the largest
        // operands.
        bool matched = best >= 14;
        if (matched) {
            AppendLiteral(&out, in, literalStart, p);
            out.push_back(1);
            AppendStreamSmallInt(&out, bestSource);
            AppendStreamSmallInt(&out, best);
        }
        rings[b * RING + (counts[b] & 0x7FFF)] = p;
        ++counts[b];
        if ((counts[b] & 0x7FFF) > RING - 1) counts[b] = 0x8000;
        if (matched)
            literalStart = p = p + best;
        else
            ++p;
    }
    AppendLiteral(&out, in, literalStart, length);
    out.push_back(2);
    return out;
}

} // namespace ksp

bool SoundFileWriter::PutStage(u16 slot, const std::vector<u8>& bytes) {
    if (!scratch.Open(slot)) return false;
    scratch.Seek(0, slot);
    bool ok = scratch.Write(bytes.data(), static_cast<u32>(bytes.size()), slot);
    scratch.Close(slot);
    return ok;
}

bool SoundFileWriter::GetStage(u16 slot, u32 length, std::vector<u8>* bytes) {
    if (!scratch.Open(slot)) return false;
    bytes->assign(length, 0);
    scratch.Seek(0, slot);
    bool ok = scratch.Read(bytes->data(), length, slot) == length;
    scratch.Close(slot);
    return ok;
}

bool SoundFileWriter::WriteHeadChunk(u8 passCount, const u8* order, u32 pcmSize) {
    // order is indexed by kind and holds the turn at which the pass was applied, counted from 1,
    // or 0 when it was not used. list turns that around: order 1, 0, 2 gives the list 0, 2.
    u8 list[3] = {};
    for (u8 k = 0; k < 3; ++k)
        if (order[k] > 0) list[order[k] - 1] = k;
    // The 4 covers the passCount byte, two bytes of rate and one of bits. With two passes and a
    // pcmSize of 10000, which takes 3 bytes, the length is 9.
    return file.WriteBytes("HEAD", 4) && WriteSmallInt(passCount + SmallIntSize(pcmSize) + 4u) &&
           WriteSmallInt(pcmSize) && file.WriteU8(passCount) && file.WriteBytes(list, passCount) &&
           file.WriteU16(static_cast<u16>(sampleRate)) && file.WriteU8(bitsPerSample);
}

bool SoundFileWriter::WriteDataChunk(u16 slot, u32 length) {
    std::vector<u8> bytes;
    if (!GetStage(slot, length, &bytes)) return false;
    return file.WriteBytes("DATA", 4) && WriteSmallInt(length) && file.WriteBytes(bytes.data(), length);
}

bool SoundFileWriter::WriteKsp(const char* path, const u8* pcm, u32 size) {
    if ((size && !pcm) || sampleRate == 0 || sampleRate > 0xFFFF) return false;
    std::vector<u8> stage(pcm, pcm + size);
    bool ok = PutStage(0, stage);
    u16 current = 0, accepted = 0;
    u32 acceptedLength = size;
    u8 passCount = 0;
    u8 order[3] = {};
    // The reader takes KSP as mono, so other sound is mixed down first. pcmSize below is the size
    // after mixing, which decoding has to reproduce.
    if (ok && channels != 1) {
        stage = bitsPerSample == 16 ? ksp::DownmixMono16(stage) : ksp::DownmixMono8(stage);
        current = accepted = 1;
        acceptedLength = static_cast<u32>(stage.size());
        ok = PutStage(1, stage);
    }
    const u32 pcmSize = acceptedLength;
    struct PassStep {
        u8 kind;
        u16 slot;
    };
    const PassStep steps[3] = {
        {ksp::PASS_RUN_LENGTH, 2}, {ksp::PASS_BYTE_PAIRS, 4}, {ksp::PASS_BACK_REFERENCE, 3}};
    for (const PassStep& step : steps) {
        if (!ok) break;
        std::vector<u8> input;
        ok = GetStage(current, acceptedLength, &input);
        if (!ok) break;
        if (step.kind == ksp::PASS_RUN_LENGTH && input.size() <= 11) continue; // too short to code
        std::vector<u8> output = step.kind == ksp::PASS_RUN_LENGTH ? ksp::RunLengthPass(input, bitsPerSample)
                                 : step.kind == ksp::PASS_BYTE_PAIRS ? ksp::BytePairPass(input)
                                                                     : ksp::BackReferencePass(input);
        // A skipped pass leaves current and order alone, so the next one works on the last
        // accepted stage. Output of equal length is still accepted.
        if (output.size() > acceptedLength) continue; // the pass would not pay
        ok = PutStage(step.slot, output);
        order[step.kind] = ++passCount;
        current = accepted = step.slot;
        acceptedLength = static_cast<u32>(output.size());
    }
    (void)accepted;
    writeFailed = false;
    // The target file is created after all stages are done, so a failed pass leaves an existing
    // file untouched.
    if (ok) ok = file.Create(path);
    if (ok) {
        ok = file.WriteBytes("KSP ", 4) && WriteHeadChunk(passCount, order, pcmSize) &&
             WriteDataChunk(current, acceptedLength) && file.WriteBytes("END ", 4) && !writeFailed &&
             file.FlushWrite();
        ok = file.CloseWrite() && ok;
    }
    scratch.DeleteAll();
    return ok;
}
