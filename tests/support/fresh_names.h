// The fresh names the file layer tries, set by a test for as long as this
// lives: the letters given, one a name, then "next0", "next1", ... .
#pragma once

#include <string>
#include <vector>

namespace test_support {

class FreshNames {
  public:
    explicit FreshNames(std::vector<std::string> letters);
    ~FreshNames();
    FreshNames(const FreshNames&) = delete;
    FreshNames& operator=(const FreshNames&) = delete;
};

} // namespace test_support
