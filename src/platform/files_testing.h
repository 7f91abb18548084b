// What tests set in the file layer and the game never does.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The letters of the fresh names that CreateFreshFile and CreateFileBeside
// try, one call a name, in place of the kernel's random bytes; empty gives
// the kernel's back. A test names the files a write will try, and lays
// something under them first.
using FreshNameSource = std::function<std::string()>;
void SetFreshNameSource(FreshNameSource source);

} // namespace platform
