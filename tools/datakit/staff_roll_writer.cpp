/*
 * Writes the page count, then each page as a plain length and its scrambled bytes. Every page
 * starts a fresh key from its own length, so it can be unscrambled without the pages before it.
 */
#include "datakit/staff_roll_writer.h"

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "datakit/write_failure.h"

namespace datakit {

bool WriteStaffRollPages(const std::string& path, const std::vector<std::string>& pages) {
    return NotedWrite(path, [&] {
        FileStream file;
        if (!file.Create(path.c_str())) return false;
        bool ok = file.WriteVarU32(static_cast<u32>(pages.size()));
        for (const std::string& page : pages) {
            std::vector<u8> bytes(page.begin(), page.end());
            u32 length = static_cast<u32>(bytes.size());
            RunningKeyXor key(length);
            key.ScrambleInPlace(bytes.data(), length);
            ok = file.WriteVarU32(length) && file.WriteBytes(bytes.data(), length) && ok;
        }
        // CloseWrite stands before ok so that it runs after a failed write too.
        ok = file.CloseWrite() && ok;
        return ok;
    });
}

} // namespace datakit
