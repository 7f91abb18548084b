/*
 * Answers questions about two actors from their positions, box sizes and HP, and changes neither
 * of them. x and z mark the middle of a box while y is its bottom, so heights reach upward from y.
 * No state is kept between calls; MeasureTargetAhead alone writes, through the pointers its caller
 * passes.
 */
#include "battle/contact.h"

#include <cmath>

f32 DistanceBetween(const Actor* a, const Actor* b) {
    f32 dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

f32 FloorDistanceBetween(const Actor* a, const Actor* b) {
    f32 dx = b->x - a->x, dz = b->z - a->z;
    return std::sqrt(dx * dx + dz * dz);
}

bool ActorsOverlap(const Actor* a, const Actor* b) {
    if (a->halfWidth == 0 || b->halfWidth == 0 || a->hp == 0 || b->hp == 0) return false;
    // Boxes must sink into each other by more than this on each axis, so touching is no overlap:
    // with x 0 and 20 and half widths of 10, 10 + 0.01 < 10 fails.
    constexpr f64 MARGIN = 0.01;
    return f64{b->x} - b->halfWidth + MARGIN < f64{a->x} + a->halfWidth &&
           f64{b->x} + b->halfWidth - MARGIN > f64{a->x} - a->halfWidth &&
           f64{b->z} - b->halfDepth + MARGIN < f64{a->z} + a->halfDepth &&
           f64{b->z} + b->halfDepth - MARGIN > f64{a->z} - a->halfDepth &&
           f64{b->y} + MARGIN < f64{a->y} + a->height && f64{b->y} + b->height - MARGIN > f64{a->y};
}

f32 MeasureTargetAhead(const Actor* actor, const Actor* other, f32* best, u8* improved, u8* inFront) {
    *improved = 0;
    *inFront = 0;
    if (other->hp == 0) return 0;
    bool ahead = actor->facingX < 0 ? other->x < actor->x : other->x >= actor->x;
    if (!ahead) return 0;
    f32 dx = other->x - actor->x, dy = other->y - actor->y, dz = other->z - actor->z;
    f32 distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // best must be set before the first call, and a tie keeps the earlier actor. inFront is set
    // even without an improvement, which tells a true distance of 0 from a rejected actor.
    if (distance < *best) {
        *best = distance;
        *improved = 1;
    }
    *inFront = 1;
    return distance;
}

u8 GetContactSides(const Actor* actor, const Actor* other) {
    constexpr f32 MARGIN = 2;
    if (other->y + other->height <= actor->y || actor->y + actor->height <= other->y) return 0xFF;
    f32 widths = static_cast<f32>(actor->halfWidth + other->halfWidth);
    f32 depths = static_cast<f32>(actor->halfDepth + other->halfDepth);
    bool zOverlap = actor->z - actor->halfDepth < other->z + other->halfDepth &&
                    actor->z + actor->halfDepth > other->z - other->halfDepth;
    if (zOverlap) {
        // x is tested before z and at most one bit is cleared. With x 0 and 21 and half widths of
        // 10, 0 + 20 + 2 > 21 gives 0xF7.
        if (actor->x < other->x && actor->x + widths + MARGIN > other->x) return 0xFF & ~SIDE_PLUS_X;
        if (actor->x > other->x && actor->x - widths - MARGIN < other->x) return 0xFF & ~SIDE_MINUS_X;
    }
    bool xOverlap = actor->x - actor->halfWidth < other->x + other->halfWidth &&
                    actor->x + actor->halfWidth > other->x - other->halfWidth;
    if (xOverlap) {
        if (actor->z < other->z && actor->z + depths + MARGIN > other->z) return 0xFF & ~SIDE_PLUS_Z;
        if (actor->z > other->z && actor->z - depths - MARGIN < other->z) return 0xFF & ~SIDE_MINUS_Z;
    }
    return 0xFF;
}
