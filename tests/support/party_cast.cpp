/*
 * Builds the sandbox scene: first the enemy, then the party, then the ability given to that enemy.
 */
#include "support/party_cast.h"

namespace test_support {

PartyCast::PartyCast(u8 id, const PartyCastSetup& setup) {
    caster = s.Enemy(0, 300, 500);
    caster->psychicPower = setup.casterPower;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        // With firstMemberX 100 the members stand at 100, 160, 220 and 280.
        members[i] = s.Member(i, setup.firstMemberX + 60.0f * i, 500);
        members[i]->psychicPower = setup.memberPower;
    }
    members[3]->hp = 0;
    caster->target = 0;
    s.GiveAbility(caster, id, {setup.motionByte});
}

} // namespace test_support
