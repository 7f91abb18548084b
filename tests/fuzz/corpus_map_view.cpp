// Seeds of the map view's target: a camera target and direction, then a map
// file (an ordinary map and the wrapping world map).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "corpus.h"
#include "datakit/gamedata_writer.h"

using namespace datakit;

namespace {

// WriteMap only writes to a path, so the map goes through a temporary file in the seed folder and
// is read back. The seed is a 14-byte prefix, three floats and two signed bytes, followed by that
// map file.
void Seed(const char* name, f32 x, f32 y, f32 z, i8 dx, i8 dz, const MapDesc& map) {
    std::string path = fuzz_corpus::SeedFolder() + name + ".tmp";
    if (!WriteMap(path, map)) return;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, since Windows refuses to delete an open file.
    in.close();
    std::remove(path.c_str());
    std::vector<unsigned char> bytes(14);
    const f32 target[3] = {x, y, z};
    std::memcpy(bytes.data(), target, sizeof target);
    bytes[12] = static_cast<unsigned char>(dx);
    bytes[13] = static_cast<unsigned char>(dz);
    bytes.insert(bytes.end(), file.begin(), file.end());
    fuzz_corpus::WriteSeed(name, bytes);
}

MapDesc Layered(u8 size, u8 shift, u8 camera) {
    MapDesc m;
    m.sizeX = m.sizeZ = size;
    m.cellShift = shift;
    m.cameraType = camera;
    // The cast stores -200 as its 16-bit pattern, 65336.
    m.cameraValues = {0, 160, static_cast<u16>(-200), 32, 0, 32};
    m.models = {"mdl_00", "mdl_01"};
    m.textures = {"tex_00"};
    // Adds size * size cells, so 6 gives 36 and 0 gives a map with no cells.
    for (u32 i = 0; i < static_cast<u32>(size) * size; ++i) {
        CellDesc c;
        c.layers = {{1, 0, 1, 0}, {2, 8, 0, 3}};
        m.cells.push_back(c);
    }
    return m;
}

} // namespace

FUZZ_CORPUS(map_view) {
    Seed("ordinary", 100, 16, 100, 0, 0, Layered(6, 0, 2));
    Seed("world", -70, 0, 5000, 70, -70, Layered(4, 1, 3));
    Seed("empty_world", 0, 0, 0, 0, 0, Layered(0, 1, 1));
}
