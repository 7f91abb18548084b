// Pictures to the game's image files: PNG inside the packed ".kgf" form.
#pragma once

#include <string>

#include "mkdemo/painter.h"

namespace mkdemo {

bool WriteImageFile(const std::string& path, const Canvas& canvas);
// A plain PNG, for looking at a picture while working on it.
bool WritePreviewPng(const std::string& path, const Canvas& canvas);

} // namespace mkdemo
