// The scene of the enemies' abilities that act on the whole party: an enemy
// caster at (300, 500) and the four members in a row before it, member 3
// already down, the caster's target member 0.
#pragma once

#include "gamedata/actor.h"
#include "support/action_sandbox.h"
#include "types.h"

namespace test_support {

struct PartyCastSetup {
    f32 firstMemberX;             // member i stands at firstMemberX + 60 i
    u16 casterPower, memberPower; // psychic power
    u8 motionByte;                // the entry's first motion byte: its casting motion + 5
};

struct PartyCast {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* members[PARTY_SIZE];

    // The caster is given ability id.
    PartyCast(u8 id, const PartyCastSetup& setup);
    bool Running() const { return ActionSandbox::Running(caster); }
};

} // namespace test_support
