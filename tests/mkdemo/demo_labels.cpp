/*
 * Joins an id or file to a readable name, ability names going from CP932 to UTF-8.
 */
#include "demo_labels.h"

#include "actions/ability_table.h"
#include "platform/encoding.h"

namespace mkdemo_test {

std::string AbilityLabel(u8 id) {
    return "ability " + std::to_string(id) + " (" + platform::Cp932ToUtf8(AbilityNameOf(id)) + ")";
}

std::string MonsterLabel(const mkdemo::DemoMonster& monster) {
    const std::vector<std::string>& names = monster.desc.names;
    // names[0] needs a non-empty list, hence the fallback.
    return monster.file + " (" + (names.empty() ? std::string("unnamed") : names[0]) + ")";
}

} // namespace mkdemo_test
