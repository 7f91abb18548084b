// What tests set in the music player and the game never does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::midi {

// The SoundFonts looked for after the one VOSTRELANE_SOUNDFONT names, in
// place of the fixed list; none gives the fixed list back. Set before the
// first piece is loaded.
void SetSoundFontSearchList(std::optional<std::vector<std::string>> paths);

} // namespace platform::midi
