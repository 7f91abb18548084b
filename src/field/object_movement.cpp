// Walking an object over the cell shapes, and pushing it out of the others.
#include <cmath>

#include "field/field_object_layer.h"

bool FieldObjectLayer::SampleCellPasses(const MapCell& cell, f32 sampleX, f32 sampleZ, f32 localX, f32 localZ,
                                        const WalkBox& box, f32* height, bool centre) const {
    f32 cornerX = sampleX - localX;
    f32 cornerZ = sampleZ - localZ;
    WalkBox local{box.zMin - cornerZ, box.zMax - cornerZ, box.xMax - cornerX, box.xMin - cornerX, box.y};
    for (u32 j = 0; j < cell.shapes.Count(); ++j) {
        const CellShape& shape = cell.shapes[j];
        if (shape.type >= CELL_SHAPE_TYPES) continue; // an unknown shape refuses every step
        if (!walkTests[shape.type](local, shape.params, this)) continue;
        // The floor's height at the sample, from the same lookup of its cell.
        if (centre) *height = floorHeights[shape.type](localX, localZ, shape.params, this);
        return true;
    }
    return false;
}

bool FieldObjectLayer::FootprintPasses(f32 x, f32 z, const WalkBox& box, f32* height) const {
    const f32 samples[5][2] = {
        {x, z}, {box.xMin, box.zMin}, {box.xMax, box.zMin}, {box.xMin, box.zMax}, {box.xMax, box.zMax}};
    // One lookup a point: the cell, and the point's place in it for the
    // shapes' tests.
    const MapCell* cells[5] = {};
    f32 local[5][2] = {};
    auto find = [&](u32 k) { cells[k] = FindCell(samples[k][0], samples[k][1], &local[k][0], &local[k][1]); };
    for (u32 k = 0; k < 5; ++k) {
        if (k < 4) find(k); // the far corner's is found with the first's
        const MapCell* cell = cells[k];
        // Beyond the edge of an ordinary map there is no floor.
        if (!cell) return false;
        bool seen = false;
        for (u32 e = 0; e < k; ++e)
            if (cells[e] == cell) seen = true;
        // Each cell is tested once, however many of the footprint's points
        // fall in it.
        if (!seen && !SampleCellPasses(*cell, samples[k][0], samples[k][1], local[k][0], local[k][1], box,
                                       height, k == 0))
            return false;
        if (k == 1) {
            // A point's cell is found from the column of its x and the row of
            // its z alone: with the first and the far corner in one cell, the
            // two others are in it as well, and all four are tested.
            find(4);
            if (cells[4] == cell) return true;
        }
    }
    return true;
}

bool FieldObjectLayer::CanStandAt(u16 object, f32 x, f32 z, f32* height) const {
    const SpriteSheet* sheet = ReadySheet(object);
    if (!sheet) return false;
    f32 half = static_cast<f32>(sheet->data.cellWidth) / 2.0f;
    f32 y = objects[object].y;
    f32 ignored = y;
    return FootprintPasses(x, z, WalkBox{z - half, z + half, x + half, x - half, y},
                           height ? height : &ignored);
}

bool FieldObjectLayer::SettleObject(u16 object) {
    if (!ReadySheet(object)) return false;
    PlacedObject& o = objects[object];
    f32 height = o.y;
    if (CanStandAt(object, o.x, o.z, &height)) return true;
    // Whole units from where it was put, on rings outward; the search ends
    // once no point of the next ring can be nearer than the best found. A
    // cell's own middle is within its size of any point of it.
    i32 reach = static_cast<i32>(CellSize());
    i32 bestI = 0, bestJ = 0;
    i32 bestSquare = -1;
    f32 bestHeight = o.y;
    for (i32 r = 1; r <= reach; ++r) {
        if (bestSquare >= 0 && r * r >= bestSquare) break;
        for (i32 j = -r; j <= r; ++j) {
            // The ring's top and bottom rows whole, its sides at their ends.
            i32 stride = (j == -r || j == r) ? 1 : 2 * r;
            for (i32 i = -r; i <= r; i += stride) {
                i32 square = i * i + j * j;
                if (bestSquare >= 0 && square >= bestSquare) continue;
                f32 h = o.y;
                if (!CanStandAt(object, o.x + static_cast<f32>(i), o.z + static_cast<f32>(j), &h)) continue;
                bestSquare = square;
                bestI = i;
                bestJ = j;
                bestHeight = h;
            }
        }
    }
    if (bestSquare < 0) return false;
    o.x += static_cast<f32>(bestI);
    o.z += static_cast<f32>(bestJ);
    o.y = bestHeight;
    return true;
}

namespace {

// The whole sub-step count, kept in a byte as the movement always has; a
// non-finite step walks nothing.
u8 SubStepCount(f32 length) {
    if (!(length < 65536.0f)) return 0;
    return static_cast<u8>(static_cast<u32>(length) & 0xFF);
}

} // namespace

void FieldObjectLayer::MoveObject(f32* out, const f32* step, u8 collide, u16 object) {
    out[0] = out[1] = out[2] = 0.0f;
    const SpriteSheet* sheet = ReadySheet(object);
    if (!sheet) return;
    PlacedObject& o = objects[object];
    f32 extentX = static_cast<f32>(static_cast<u16>(map ? map->sizeX * CellSize() : 0));
    f32 extentZ = static_cast<f32>(static_cast<u16>(map ? map->sizeZ * CellSize() : 0));
    f32 half = static_cast<f32>(sheet->data.cellWidth) / 2.0f;
    f32 y = o.y;

    f32 walkedX = 0.0f, walkedZ = 0.0f;
    f32 vx = step[0], vz = step[2];
    u8 n = SubStepCount(std::sqrt(vx * vx + vz * vz));
    if (n >= 1) {
        f32 dx = vx / n, dz = vz / n;
        f32 px = o.x, pz = o.z;
        WalkBox box{o.z - half, o.z + half, o.x + half, o.x - half, y};
        // The facing follows the step even when the first sub-step is refused.
        o.facingX = vx;
        o.facingZ = vz;
        for (u32 i = 0; i < n; ++i) {
            px += dx;
            pz += dz;
            box.xMin += dx;
            box.xMax += dx;
            box.zMin += dz;
            box.zMax += dz;
            box.y = y;
            f32 height = y;
            // No sliding along what stopped the walk: the rest of the step is lost.
            if (!FootprintPasses(px, pz, box, &height)) break;
            walkedX += dx;
            walkedZ += dz;
            y = height;
        }
    }

    o.x += walkedX;
    if (o.x > extentX)
        o.x -= extentX;
    else if (o.x < 0.0f)
        o.x += extentX;
    o.z += walkedZ;
    if (o.z > extentZ)
        o.z -= extentZ;
    else if (o.z < 0.0f)
        o.z += extentZ;
    o.y = y;

    if (collide) PushOut(object, o.x, o.z, &walkedX, &walkedZ);

    // The step reported is the one walked (and pushed), not the jump of the
    // wrap across the map's edge: the facing, the animation and the step
    // counters take it as this frame's walk.
    out[0] = walkedX;
    out[1] = o.y;
    out[2] = walkedZ;
}

void FieldObjectLayer::PushOut(u16 object, f32 wrappedX, f32 wrappedZ, f32* walkedX, f32* walkedZ) {
    PlacedObject& o = objects[object];
    const SpriteSheetData& own = sheets[o.sheet].data;
    f32 half = static_cast<f32>(own.cellWidth) / 2.0f;
    f32 ownHeight = static_cast<f32>(own.cellHeight);
    f32 dx = *walkedX, dz = *walkedZ;
    // Packed objects can push one back and forth; after as many pushes as
    // there are objects it stays where the last one left it.
    u32 pushesLeft = objectCount;
    const f32 tol = 0.01f;
    // The object's own side of the overlap test, the same for every other
    // object until a push moves it.
    f32 xMin = 0, xMax = 0, zMin = 0, zMax = 0;
    f32 xMaxIn = 0, xMinIn = 0, zMaxIn = 0, zMinIn = 0;
    auto measure = [&]() {
        xMin = o.x - half;
        xMax = o.x + half;
        zMin = o.z - half;
        zMax = o.z + half;
        xMaxIn = xMax - tol;
        xMinIn = xMin + tol;
        zMaxIn = zMax - tol;
        zMinIn = zMin + tol;
    };
    measure();
    const f32 bottomIn = o.y + tol;
    const f32 topIn = o.y + ownHeight - tol;
    u32 i = 0;
    while (i < objectCount) {
        if (i == object || !IsObjectReady(static_cast<u16>(i))) {
            ++i;
            continue;
        }
        const PlacedObject& other = objects[i];
        const SpriteSheetData& od = sheets[other.sheet].data;
        // The other object's half width in whole units, as it always was: with
        // an odd width the two sides of a pair disagree by half a unit.
        i32 oh = od.cellWidth / 2;
        if (oh == 0) {
            ++i;
            continue;
        }
        f32 foh = static_cast<f32>(oh);
        bool overlap = other.x - foh < xMaxIn && xMinIn < other.x + foh && other.z - foh < zMaxIn &&
                       zMinIn < other.z + foh && bottomIn < other.y + static_cast<f32>(od.cellHeight) &&
                       other.y < topIn;
        if (!overlap) {
            ++i;
            continue;
        }
        if (pushesLeft == 0) break;
        --pushesLeft;
        f32 toLeft = xMax - (other.x - foh);
        f32 toRight = (other.x + foh) - xMin;
        f32 toBack = zMax - (other.z - foh);
        f32 toFront = (other.z + foh) - zMin;
        f32 pushedX = o.x, pushedZ = o.z;
        bool pushed = false;
        if (dx != 0.0f || dz != 0.0f) {
            // Back along the path it came by.
            f32 penX = dx > 0 ? toLeft : toRight;
            f32 penZ = dz > 0 ? toBack : toFront;
            if (std::fabs(dz) * penX <= std::fabs(dx) * penZ) {
                if (dx > 0) {
                    pushedX = other.x - foh - half;
                    pushedZ = o.z - penX * dz / dx;
                } else {
                    pushedX = other.x + foh + half;
                    pushedZ = o.z + penX * dz / dx;
                }
            } else {
                if (dz > 0) {
                    pushedZ = other.z - foh - half;
                    pushedX = o.x - penZ * dx / dz;
                } else {
                    pushedZ = other.z + foh + half;
                    pushedX = o.x + penZ * dx / dz;
                }
            }
            pushed = CanStandAt(object, pushedX, pushedZ);
        }
        if (!pushed) {
            // Standing still, or sent back where it cannot stand: it leaves
            // by the side it overlaps least where it can stand, ties in this
            // order. A push onto a place it could not stand would leave it
            // unable to take a step.
            const f32 overlaps[4] = {toLeft, toRight, toBack, toFront};
            const f32 places[4][2] = {{other.x - foh - half, o.z},
                                      {other.x + foh + half, o.z},
                                      {o.x, other.z - foh - half},
                                      {o.x, other.z + foh + half}};
            bool tried[4] = {};
            for (u32 n = 0; n < 4 && !pushed; ++n) {
                u32 side = 4;
                for (u32 k = 0; k < 4; ++k)
                    if (!tried[k] && (side == 4 || overlaps[k] < overlaps[side])) side = k;
                tried[side] = true;
                pushedX = places[side][0];
                pushedZ = places[side][1];
                pushed = CanStandAt(object, pushedX, pushedZ);
            }
        }
        if (!pushed) {
            // Nowhere to go: it stays in the other's way rather than off its
            // floor.
            ++i;
            continue;
        }
        o.x = pushedX;
        o.z = pushedZ;
        measure();
        dx = *walkedX + (o.x - wrappedX);
        dz = *walkedZ + (o.z - wrappedZ);
        i = 0;
    }
    *walkedX = dx;
    *walkedZ = dz;
}
