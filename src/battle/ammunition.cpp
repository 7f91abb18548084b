/*
 * Picks the supply to check by the top two bits of ammoKind, without spending any.
 */
#include "battle/ammunition.h"

bool HasAmmo(const Actor* actor) {
    if (!actor) return false;
    switch (actor->ammoKind & 0xC0) {
    case 0x40:
        return actor->gb > 0;
    case 0x80:
        return actor->rb > 0;
    case 0xC0:
        return actor->en >= (actor->ammoKind & 0x3F);
    default:
        return true;
    }
}
