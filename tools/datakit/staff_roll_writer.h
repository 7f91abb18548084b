// The staff roll's credit pages (grp/staff_roll.krt): the writer.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace datakit {

// Each page's Shift-JIS text as stored; the game reads exactly three.
bool WriteStaffRollPages(const std::string& path, const std::vector<std::string>& pages);

} // namespace datakit
