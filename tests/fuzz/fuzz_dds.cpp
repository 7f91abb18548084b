// Decodes arbitrary bytes as a DDS image, the signature forced so that
// every input reaches the DDS decoder (fuzz_image takes all formats).
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() >= 4) std::memcpy(bytes.data(), "DDS ", 4);
    platform::Image image;
    u32 w = 0, h = 0;
    platform::GetImageSize(bytes.data(), static_cast<u32>(bytes.size()), &w, &h);
    if (platform::DecodeImage(bytes.data(), static_cast<u32>(bytes.size()), &image) &&
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        __builtin_trap();
    return 0;
}
