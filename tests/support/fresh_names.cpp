/*
 * Hands the file layer a source whose list and count sit behind shared pointers, so copies of it
 * draw from one sequence; the destructor puts nullptr back.
 */
#include "support/fresh_names.h"

#include <memory>

#include "platform/files_testing.h"

namespace test_support {

FreshNames::FreshNames(std::vector<std::string> letters) {
    auto given = std::make_shared<std::vector<std::string>>(std::move(letters));
    auto used = std::make_shared<size_t>(0);
    platform::SetFreshNameSource([given, used] {
        size_t n = (*used)++;
        return n < given->size() ? (*given)[n] : "next" + std::to_string(n - given->size());
    });
}

FreshNames::~FreshNames() {
    platform::SetFreshNameSource(nullptr);
}

} // namespace test_support
