// Seed corpora for the fuzz targets. A corpus_*.cpp file registers a writer
// per target:
//
//   FUZZ_CORPUS(kvs) { WriteSeed("short", bytes); ... }
//
// make_fuzz_corpus runs each writer with its output folder corpus/<name>/
// (fuzz_<name>.cpp is the target fed from it).
#pragma once

#include <string>
#include <vector>

namespace fuzz_corpus {

using Writer = void (*)();
bool Register(const char* name, Writer writer);
// Writes one seed file into the folder of the writer that is running.
void WriteSeed(const std::string& seedName, const std::vector<unsigned char>& bytes);
// The folder of the running writer (ends in '/'), for datakit writers that
// write files themselves.
const std::string& SeedFolder();

} // namespace fuzz_corpus

#define FUZZ_CORPUS(name)                                                                                    \
    static void FuzzCorpus_##name();                                                                         \
    static const bool fuzzCorpusRegistered_##name = ::fuzz_corpus::Register(#name, FuzzCorpus_##name);       \
    static void FuzzCorpus_##name()
