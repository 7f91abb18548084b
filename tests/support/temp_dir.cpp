/*
 * Owns one temporary folder: the constructor makes it, the destructor removes the whole tree, and
 * files are reached by appending their name to its path.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace test_support {

TempDir::TempDir(const char* prefix) : path_(platform::MakeTempDirectory(prefix)) {}

TempDir::~TempDir() {
    // An empty path means there is no folder to remove.
    if (!path_.empty()) platform::RemoveTree(path_.c_str());
}

bool TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ + name;
    std::error_code ec;
    // An error here is dropped; the stream below then fails to open and the result is false.
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace test_support
