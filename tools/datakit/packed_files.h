// Packed image (.kgf) and model (.kpf) files: the game's own writer, plus
// the container bytes in memory for fixtures that need to damage them.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace datakit {

// Writes payload as path says: packed for .kgf and .kpf, plain for .bmp
// and .dds. False when nothing was written.
bool WritePackedFile(const std::string& path, const std::vector<u8>& payload);
// "KGF " or "KPF ", the LEB128 length and the scrambled payload.
std::vector<u8> PackBytes(const char magic[4], const std::vector<u8>& payload);

} // namespace datakit
