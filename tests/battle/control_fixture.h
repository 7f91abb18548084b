// Stand-in action routines for the control and behaviour tests: every start
// is logged as (slot, action, ability slot) and sets ACTION_STARTED, unless
// the test has the action refused.
#pragma once

#include <set>
#include <vector>

#include "battle/action_dispatch.h"
#include "battle_fixture.h"

namespace battle_test {

// An action as logged: 0x80 the basic attack, else the ability id.
struct Started {
    u8 slot, action, abilitySlot;
    bool operator==(const Started&) const = default;
};

inline std::vector<Started> started;
// Every start call, refused or not.
inline std::vector<Started> attempts;
// Actions every actor is refused (0x80 the basic attack, else ability ids).
inline std::set<u8> refused;

inline u8 StartLogged(Actor* a, u8 action) {
    attempts.push_back({a->slot, action, a->abilitySlot});
    if (refused.count(action)) return 0;
    started.push_back({a->slot, action, a->abilitySlot});
    a->actionFlags |= ACTION_STARTED;
    return 1;
}

inline u8 BasicStart(Actor* a) {
    return StartLogged(a, ACTION_BASIC_ATTACK);
}

template <u8 ID> u8 AbilityStart(Actor* a) {
    return StartLogged(a, ID);
}

template <u8... IDS> void InstallAbilities(std::integer_sequence<u8, IDS...>) {
    ((actionDispatch.abilities[IDS] = AbilityStart<IDS>), ...);
}

class ControlTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        started.clear();
        attempts.clear();
        refused.clear();
        for (ActionRoutine& r : actionDispatch.basicAttacks)
            r = BasicStart;
        InstallAbilities(std::make_integer_sequence<u8, ABILITY_COUNT>{});
    }
    void TearDown() override {
        started.clear();
        refused.clear();
        BattleTest::TearDown();
    }
    // The actions started since the last call.
    std::vector<Started> Take() {
        std::vector<Started> s = started;
        started.clear();
        return s;
    }
};

} // namespace battle_test
