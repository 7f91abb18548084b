/*
 * Runs the registered seed writers in name order, giving each its own folder under the path on the
 * command line. main sets currentFolder before it calls a writer; WriteSeed and SeedFolder use
 * that shared value, so they are meant to be called only from inside a writer.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "corpus.h"

namespace fuzz_corpus {
namespace {
// Built on first use, so Register also works during static initialisation, before main.
std::map<std::string, Writer>& Writers() {
    static std::map<std::string, Writer> writers;
    return writers;
}
std::string currentFolder;
} // namespace

bool Register(const char* name, Writer writer) {
    Writers()[name] = writer;
    return true;
}

void WriteSeed(const std::string& seedName, const std::vector<unsigned char>& bytes) {
    std::ofstream out(currentFolder + seedName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::string& SeedFolder() {
    return currentFolder;
}

} // namespace fuzz_corpus

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <folder>\n");
        return 2;
    }
    for (auto& [name, writer] : fuzz_corpus::Writers()) {
        std::filesystem::path folder = std::filesystem::path(argv[1]) / name;
        std::filesystem::create_directories(folder);
        fuzz_corpus::currentFolder = folder.string() + "/";
        writer();
    }
    return 0;
}
