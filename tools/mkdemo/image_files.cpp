/*
 * Turns a painted canvas into 8-bit RGBA and stores it as PNG, either encoded in memory and then
 * packed or written straight to a plain file.
 */
#include "mkdemo/image_files.h"

#include <vector>

#include "datakit/packed_files.h"
#include "platform/image.h"

namespace mkdemo {

bool WriteImageFile(const std::string& path, const Canvas& canvas) {
    std::vector<u8> png;
    if (!platform::EncodePng(canvas.Width(), canvas.Height(), canvas.ToRgba8().data(), &png)) return false;
    return datakit::WritePackedFile(path, png);
}

bool WritePreviewPng(const std::string& path, const Canvas& canvas) {
    return platform::WritePng(path.c_str(), canvas.Width(), canvas.Height(), canvas.ToRgba8().data());
}

} // namespace mkdemo
