// The demo's ending: the credit pages of its staff roll. (The altar that
// starts the ending, the garden a save made there resumes in and its music
// are with the maps; the walkers' sheets with the battles'.)
#pragma once

#include <string>
#include <vector>

namespace mkdemo {

// The three credit pages as the staff roll shows them.
std::vector<std::string> StaffRollCredits();
// Writes grp/staff_roll.krt. gameDir ends with '/'.
bool WriteEndingWorld(const std::string& gameDir);

} // namespace mkdemo
