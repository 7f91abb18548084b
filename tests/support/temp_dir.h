// A temporary folder removed again at the end of the test.
#pragma once

#include <string>

namespace test_support {

class TempDir {
  public:
    explicit TempDir(const char* prefix = "vostrelane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }
    // Writes bytes to a file under the folder (creating subfolders).
    bool Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

  private:
    std::string path_;
};

} // namespace test_support
