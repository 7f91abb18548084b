// Decodes arbitrary bytes as a ".kvs" sound file.
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sound_fuzz::UseScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return sound_fuzz::DecodeSound(data, size, ".kvs");
}
