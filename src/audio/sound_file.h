// Sound files: the WAV subset, the KVSOUND container (".kvs") and the KSP
// packed stream (".ksp"), read into mono or stereo PCM, and written from it.
//
// SmallInt, the integer coding of both packed formats: a count byte n (0 to
// 4), then n value bytes, least significant first.
#pragma once

#include <vector>

#include "base/file_stream.h"
#include "base/scratch_files.h"
#include "types.h"

// The largest decoded sound a file may declare. Effects are a few hundred
// kilobytes; a bigger size comes from a damaged file, and allocating it
// would be the file's choice, not ours.
constexpr u32 MAX_SOUND_DATA_SIZE = 16u << 20;

enum SoundFileKind : u8 {
    SOUND_FILE_NONE = 0,
    SOUND_FILE_WAV = 1,
    SOUND_FILE_KVS = 2,
    SOUND_FILE_KSP = 3,
};

// Why the last Open or ReadData failed.
enum class SoundFailure : u8 {
    None,
    AlreadyOpen,
    NoFile,        // not there or not readable
    UnknownEnding, // not ".wav", ".kvs" or ".ksp"
    BadMagic,      // not the format its ending names
    Unsupported,   // a format outside what the game plays (tag, channels, rate, width, chunk)
    MissingChunk,  // a packed stream without its head
    TooLarge,      // a declared size beyond MAX_SOUND_DATA_SIZE
    CutShort,      // the file ends inside its header or before its declared data
    BadStream,     // the coded samples do not decode to the declared size
};

class SoundFileReader {
  public:
    SoundFileReader();
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // The extension (".wav", ".kvs", ".ksp", any case) chooses the format.
    bool Open(const char* path);
    // The same on a copy of a file held in memory; extension (".kvs", ...)
    // chooses the format as a path's ending would.
    bool OpenMemory(const void* data, u32 size, const char* extension);
    u8 GetChannels() const { return channels; }
    u8 GetBits() const { return bitsPerSample; }
    u32 GetRate() const { return sampleRate; }
    u32 GetDataSize() const { return dataSize; }
    // Decodes n bytes of PCM into out, once per Open. False when the file
    // could not give all n bytes (cut short or damaged); nothing is ever
    // written beyond out[n - 1].
    bool ReadData(u8* out, u32 n);
    void Close();

    // One SmallInt; false at the end of the file or on a count above 4.
    bool ReadSmallInt(u32* value);

    SoundFailure failure = SoundFailure::None;
    u8 kind;
    u8 channels;
    u8 bitsPerSample;
    u32 sampleRate;
    u32 dataSize;
    FileStream file;
    ScratchFileSet scratch;

  private:
    bool Refuse(SoundFailure why) {
        failure = why;
        return false;
    }
    bool ReadHeaderFor(const char* lowerPath);
    bool ReadWavHeader();
    bool ReadKvsHeader();
    bool ReadKspHeader();
    bool ReadRawPcm(u8* out, u32 n);
    bool DecodeKvs(u8* out, u32 n);
    bool DecodeKsp(u8* out, u32 n);
    bool DecodeKspDataChunk(const u8* passes, u8 passCount, u8* out, u32 n);
    bool SkipBytes(u32 count);
    bool ReadChunkId(char id[5]);
};

class SoundFileWriter {
  public:
    SoundFileWriter();
    ~SoundFileWriter() = default;
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    void SetChannels(u8 value) { channels = value; }
    void SetBits(u8 value) { bitsPerSample = value; }
    void SetRate(u16 value) { sampleRate = value; }
    // ".wav", ".kvs" or ".ksp"; false for any other ending, for samples
    // other than 8 or 16 bits and when the file cannot be written.
    bool Save(const char* path, const u8* data, u32 size);

    bool WriteSmallInt(u32 value);
    static u8 SmallIntSize(u32 value);

    bool WriteWav(const char* path, const u8* pcm, u32 size);
    bool WriteKvs(const char* path, const u8* pcm, u32 size);
    bool WriteKsp(const char* path, const u8* pcm, u32 size);

    // The encoder's candidates at one position, as gains in bytes.
    u32 EstimateFillGain(const u8* at, u32 remaining) const;
    u32 EstimatePairGain(const u8* at, u32 remaining) const;
    u32 FindBackReference(const u8* pcm, u32 position, u32 remaining, u32* start = nullptr,
                          u32* length = nullptr) const;

    u8 channels;
    u8 bitsPerSample;
    u32 sampleRate;
    FileStream file;
    ScratchFileSet scratch;

  private:
    enum PendingOp { PENDING_NONE, PENDING_FILL, PENDING_PAIR, PENDING_COPY };
    PendingOp ChooseOp(const u8* pcm, u32 position, u32 size) const;
    u32 RunLength(const u8* at, u32 remaining) const;
    void PairExtents(const u8* at, u32 remaining, u32* even, u32* odd) const;
    u32 WriteFillOp(const u8* at, u32 remaining);
    u32 WritePairRunOp(const u8* at, u32 remaining);
    u32 WriteCopyOp(const u8* pcm, u32 position, u32 remaining);
    u32 WriteLiteralRun(const u8* pcm, u32 position, u32 size, PendingOp* pending);

    bool PutStage(u16 slot, const std::vector<u8>& bytes);
    bool GetStage(u16 slot, u32 length, std::vector<u8>* bytes);
    bool WriteHeadChunk(u8 passCount, const u8* order, u32 pcmSize);
    bool WriteDataChunk(u16 slot, u32 length);

    bool writeFailed = false;
};

// The pass streams of the KSP format, in memory. Shared by the encoder and
// by tests that build streams by hand.
namespace ksp {
enum PassKind : u8 { PASS_RUN_LENGTH = 0, PASS_BACK_REFERENCE = 1, PASS_BYTE_PAIRS = 2 };
// SmallInt with at least one value byte, as the pass streams hold them.
void AppendStreamSmallInt(std::vector<u8>* out, u32 value);
std::vector<u8> DownmixMono8(const std::vector<u8>& in);
std::vector<u8> DownmixMono16(const std::vector<u8>& in);
std::vector<u8> RunLengthPass(const std::vector<u8>& in, u8 bits);
std::vector<u8> BytePairPass(const std::vector<u8>& in);
std::vector<u8> BackReferencePass(const std::vector<u8>& in);
} // namespace ksp
