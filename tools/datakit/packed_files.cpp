/*
 * Hands payloads to the game's packed file writer, or builds a container in memory from magic,
 * length and scrambled bytes.
 */
#include "datakit/packed_files.h"

#include "base/running_key_xor.h"
#include "datakit/write_failure.h"
#include "graphics/packed_file.h"

namespace datakit {

bool WritePackedFile(const std::string& path, const std::vector<u8>& payload) {
    return NotedWrite(path, [&] {
        return PackedFileWriter::Write(path.c_str(), payload.data(), static_cast<u32>(payload.size()));
    });
}

std::vector<u8> PackBytes(const char magic[4], const std::vector<u8>& payload) {
    std::vector<u8> out(magic, magic + 4);
    u32 n = static_cast<u32>(payload.size());
    // Low seven bits go first, 0x80 marking that more follow: 300 becomes AC 02, and an empty
    // payload still gets one zero byte.
    do {
        u8 b = n & 0x7F;
        n >>= 7;
        out.push_back(n ? static_cast<u8>(b | 0x80) : b);
    } while (n);
    RunningKeyXor key(static_cast<u32>(payload.size()));
    for (u8 b : payload)
        out.push_back(key.Scramble(b));
    return out;
}

} // namespace datakit
