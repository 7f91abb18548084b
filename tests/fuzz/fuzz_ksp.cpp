// Decodes arbitrary bytes as a ".ksp" sound file.
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sound_fuzz::UseScratchFolder();
    return sound_fuzz::DecodeSound(data, size, ".ksp");
}
