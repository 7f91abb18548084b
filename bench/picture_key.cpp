// What finding a picture by its bytes costs a load: the content key the
// memo of decoded sizes and the drawing device's textures are kept by,
// beside the decode the memo spares a device that draws nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/image.h"

namespace {

// A picture of side x side pixels with little to compress, as PNG bytes.
std::vector<u8> NoisyPng(u32 side) {
    std::vector<u8> rgba(static_cast<size_t>(side) * side * 4);
    u32 state = 12345;
    for (u8& b : rgba) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<u8>(state >> 24);
    }
    std::vector<u8> png;
    platform::EncodePng(side, side, rgba.data(), &png);
    return png;
}

void BM_ContentKey(benchmark::State& state) {
    const std::vector<u8> png = NoisyPng(static_cast<u32>(state.range(0)));
    for (auto _ : state) {
        platform::ContentKey key = platform::ContentKeyOf(png.data(), static_cast<u32>(png.size()));
        benchmark::DoNotOptimize(key);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(png.size()));
    state.counters["file_bytes"] = static_cast<double>(png.size());
}

// A load the memo answers: the key and the look-up.
void BM_DecodedSizeRemembered(benchmark::State& state) {
    const std::vector<u8> png = NoisyPng(static_cast<u32>(state.range(0)));
    u32 w = 0, h = 0;
    platform::DecodedImageSize(png.data(), static_cast<u32>(png.size()), &w, &h);
    for (auto _ : state) {
        bool ok = platform::DecodedImageSize(png.data(), static_cast<u32>(png.size()), &w, &h);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["file_bytes"] = static_cast<double>(png.size());
}

// What the memo spares.
void BM_PictureDecode(benchmark::State& state) {
    const std::vector<u8> png = NoisyPng(static_cast<u32>(state.range(0)));
    for (auto _ : state) {
        platform::Image image;
        bool ok = platform::DecodeImage(png.data(), static_cast<u32>(png.size()), &image);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["file_bytes"] = static_cast<double>(png.size());
}

} // namespace

BENCHMARK(BM_ContentKey)->Arg(32)->Arg(128)->Arg(512)->Arg(1024);
BENCHMARK(BM_DecodedSizeRemembered)->Arg(32)->Arg(128)->Arg(512)->Arg(1024);
BENCHMARK(BM_PictureDecode)->Arg(32)->Arg(128)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
