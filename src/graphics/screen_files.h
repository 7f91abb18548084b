// Between the screen's drawing units: where its folders point and how a
// packed file's payload is read.
#pragma once

#include <vector>

#include "types.h"

// An empty folder is the executable's directory (the screen is built
// before the platform layer, and start-up sets both beside the executable).
void ScreenFolderOf(const char* folder, char* out);
// Names come from scenes and map data; they must stay inside their folder.
bool IsPlainFileName(const char* name);
// The payload of a packed (or plain) file; empty when the file is missing,
// refused or holds nothing.
std::vector<u8> ReadPackedPayload(const char* path);
// The payload of fileName inside one of the screen's folders; empty when
// the name is refused, the path does not fit or the file holds nothing.
std::vector<u8> ReadFolderFile(const char* folder, const char* fileName);
