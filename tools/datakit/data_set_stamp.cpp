/*
 * Names the state of a data set by one 64-bit hash over its files and writes that id, or another
 * text, as a small stamp file in each folder. DataSetId collects the names, sorts them and feeds
 * names, bytes and sizes through one Hash; FileDigest runs a single file's bytes through a fresh
 * one. Stamps stay out of the hash, since writing the id would otherwise change it.
 */
#include "datakit/data_set_stamp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "datakit/write_failure.h"
#include "types.h"

namespace datakit {

const char* const DATA_SET_STAMP_NAME = "data_set.id";
const char* const MOVING_IN_STAMP_TEXT = "moving in";

namespace {

// FNV-1a, 64 bits: no adversary picks the files, it only has to tell
// builds apart.
struct Hash {
    u64 value = 0xcbf29ce484222325ull;
    void Add(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // The cast keeps bytes from 0x80 up from sign-extending where char is signed, which
            // would flip the upper bits of value too.
            value ^= static_cast<u8>(bytes[i]);
            value *= 0x100000001b3ull;
        }
    }
    void AddText(const std::string& text) { Add(text.c_str(), text.size() + 1); }
};

// Adds the bytes of the file at path to hash; false when it cannot be read
// to its end.
bool HashFileBytes(const std::string& path, Hash& hash, u64& size) {
    std::ifstream in(path, std::ios::binary);
    char buffer[65536];
    size = 0;
    // The last short read fails but still delivers bytes: a file of 70000 comes as 65536, then
    // 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        hash.Add(buffer, static_cast<size_t>(in.gcount()));
        size += static_cast<u64>(in.gcount());
    }
    // An empty file passes with size 0; one that did not open never reached its end and fails.
    return !in.bad() && in.eof();
}

} // namespace

std::string DataSetId(const std::string& dir, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const std::string& folder : folders) {
        for (fs::recursive_directory_iterator it(dir + folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().filename() != DATA_SET_STAMP_NAME)
                names.push_back(fs::relative(it->path(), dir, ec).generic_string());
        }
        if (ec) return {};
    }
    // Directory order is unspecified, so without the sort equal sets could get different ids.
    std::sort(names.begin(), names.end());
    Hash hash;
    for (const std::string& name : names) {
        hash.AddText(name);
        u64 size = 0;
        if (!HashFileBytes(dir + name, hash, size)) return {};
        // The size too, so that no two files' bytes run into each other.
        hash.AddText(std::to_string(size));
    }
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(hash.value));
    return id;
}

bool FileDigest(const std::string& path, u64& digest, u64& size) {
    Hash hash;
    if (!HashFileBytes(path, hash, size)) return false;
    digest = hash.value;
    return true;
}

bool WriteStampFile(const std::string& path, const std::string& text) {
    return NotedWrite(path, [&] {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        return static_cast<bool>(out);
    });
}

bool WriteDataSetStamps(const std::string& dir, const std::vector<std::string>& folders,
                        const std::string& text) {
    bool ok = true;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::create_directories(dir + folder, ec);
        // The write stands before && ok so that one failed folder does not keep the later ones
        // from being stamped.
        ok = WriteStampFile(dir + folder + "/" + DATA_SET_STAMP_NAME, text) && ok;
    }
    return ok;
}

} // namespace datakit
