/*
 * Reads and writes image and model files, choosing the format from the path's lowercased ending.
 * Open checks the header and sets the state and payload length that Read and Close depend on, so
 * the order is Open, Read, Close. Write produces the same layout in one call.
 */
#include "graphics/packed_file.h"

#include <cstring>

#include "base/running_key_xor.h"
#include "base/string_util.h"

namespace {

enum class Kind { None, Plain, Image, Model };

Kind KindOf(const char* path) {
    char lower[PATH_BUFFER_SIZE];
    if (!StringUtil::CopyLowered(path, lower, sizeof lower)) return Kind::None;
    auto endsWith = [&](const char* ending) { return StringUtil::HasEnding(lower, ending); };
    if (endsWith(".bmp") || endsWith(".dds") || endsWith(".x")) return Kind::Plain;
    if (endsWith(".kgf")) return Kind::Image;
    if (endsWith(".kpf")) return Kind::Model;
    return Kind::None;
}

} // namespace

PackedFileReader::~PackedFileReader() {
    Close();
}

u32 PackedFileReader::Open(const char* path) {
    if (state != 0) {
        failure = PackedFailure::AlreadyOpen;
        return 0;
    }
    failure = PackedFailure::NoFile;
    if (!path || !stream.Open(path)) return 0;
    Kind kind = KindOf(path);
    failure = PackedFailure::None;
    if (kind == Kind::Plain) {
        state = 1;
        payloadLength = static_cast<u32>(stream.GetSize());
        return payloadLength;
    }
    // An unknown ending also gets the model magic here, but the first test below rejects it before
    // any comparison.
    const char* expected = kind == Kind::Image ? "KGF " : "KPF ";
    char magic[4] = {};
    u32 length = 0;
    if (kind == Kind::None)
        failure = PackedFailure::UnknownEnding;
    else if (stream.ReadBytes(magic, 4) != 4 || std::memcmp(magic, expected, 4) != 0)
        failure = PackedFailure::BadMagic;
    else if (!stream.ReadVarU32(&length) || static_cast<i64>(length) > stream.RemainingRead())
        failure = PackedFailure::BadLength;
    if (failure != PackedFailure::None) {
        // State is still 0, so Close would skip the stream; it has to be closed here.
        stream.CloseRead();
        return 0;
    }
    state = 2;
    // A stored length of 0 also returns 0, but with failure None and the file open until Close.
    payloadLength = length;
    return payloadLength;
}

void PackedFileReader::Read(u8* buffer) {
    if (state == 0 || !buffer) return;
    u32 got = stream.ReadBytes(buffer, payloadLength);
    if (got < payloadLength) std::memset(buffer + got, 0, payloadLength - got);
    // The key starts from the payload length, just as Write starts it from size.
    if (state == 2) RunningKeyXor(payloadLength).UnscrambleInPlace(buffer, payloadLength);
}

void PackedFileReader::Close() {
    if (state != 0) stream.CloseRead();
    state = 0;
}

bool PackedFileWriter::Write(const char* path, const u8* data, u32 size) {
    if (!path || (!data && size > 0)) return false;
    Kind kind = KindOf(path);
    char lower[PATH_BUFFER_SIZE];
    if (!StringUtil::CopyLowered(path, lower, sizeof lower)) return false;
    // A .x path counts as Plain for reading but is refused here, before Create touches the disk.
    bool plain = kind == Kind::Plain && !StringUtil::HasEnding(lower, ".x");
    if (kind == Kind::None || (kind == Kind::Plain && !plain)) return false;
    FileStream out;
    if (!out.Create(path)) return false;
    bool ok = true;
    if (plain) {
        ok = out.WriteBytes(data, size);
    } else {
        ok = out.WriteBytes(kind == Kind::Image ? "KGF " : "KPF ", 4) && out.WriteVarU32(size);
        RunningKeyXor key(size);
        u8 chunk[4096];
        for (u32 done = 0; ok && done < size;) {
            // 10000 bytes go out as 4096, 4096 and 1808; the one key runs on across chunks.
            u32 count = size - done < sizeof chunk ? size - done : static_cast<u32>(sizeof chunk);
            for (u32 i = 0; i < count; ++i)
                chunk[i] = key.Scramble(data[done + i]);
            ok = out.WriteBytes(chunk, count);
            done += count;
        }
    }
    // CloseWrite comes first so that it runs even after a failed write.
    ok = out.CloseWrite() && ok;
    return ok;
}
