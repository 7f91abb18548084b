// Reads arbitrary stamps as a data set's folders hold them. The input's
// first two bytes say which of the folders have a stamp file; the rest,
// cut at each zero byte, are those stamps' texts in the folders' order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "shell/data_set.h"

namespace {

struct Folder {
    std::string path = platform::MakeTempDirectory("vostrelane-fuzz");
    Folder() {
        for (const char* folder : DATA_SET_FOLDERS)
            std::filesystem::create_directory(path + folder);
    }
    ~Folder() { platform::RemoveTree(path.c_str()); }
};

Folder* scratch = nullptr;

std::string StampPath(const char* folder) {
    return scratch->path + folder + "/data_set.id";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Folder folder;
    scratch = &folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const unsigned present = data[0] | (data[1] << 8u);
    size_t at = 2;
    unsigned i = 0;
    for (const char* folder : DATA_SET_FOLDERS) {
        const std::string path = StampPath(folder);
        std::remove(path.c_str());
        size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        if (present & (1u << i)) {
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(data + at, 1, end - at, f);
                std::fclose(f);
            }
        }
        at = end < size ? end + 1 : size;
        ++i;
    }
    const std::string directory = scratch->path;
    const DataSetCheck check = CheckDataSet(directory.c_str());
    (void)DataSetPlayable(check);
    return 0;
}
