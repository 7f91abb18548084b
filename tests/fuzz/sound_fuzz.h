// Shared by the sound-file fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_file.h"
#include "platform/files.h"

namespace sound_fuzz {

// The KSP decoder works through scratch files beside the executable; the
// targets keep them in a folder of their own, made once before the first
// input (from LLVMFuzzerInitialize) and removed at exit.
inline void UseScratchFolder() {
    struct Folder {
        std::string path = platform::MakeTempDirectory("vostrelane-fuzz");
        Folder() { platform::SetExeDirectory(path.c_str()); }
        ~Folder() { platform::RemoveTree(path.c_str()); }
    };
    static Folder folder;
}

// A declared size up to this is decoded; bigger ones are valid but would
// only make each run slow.
constexpr u32 FUZZ_DECODE_LIMIT = 1u << 20;

inline int DecodeSound(const uint8_t* data, size_t size, const char* extension) {
    if (size > 1u << 20) return 0;
    SoundFileReader reader;
    if (!reader.OpenMemory(data, static_cast<u32>(size), extension)) return 0;
    u32 n = reader.GetDataSize();
    if (n > FUZZ_DECODE_LIMIT) return 0;
    std::vector<u8> out(n);
    reader.ReadData(out.data(), n);
    return 0;
}

} // namespace sound_fuzz
