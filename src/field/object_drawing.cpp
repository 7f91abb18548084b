// Objects drawn as camera-facing billboards, their animation chosen from
// the way they move as seen from the camera, and their shadows.
#include <cmath>

#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

namespace {

i16 TruncateToI16(f32 v) {
    if (!(v > -32768.0f && v < 32768.0f)) return 0;
    return static_cast<i16>(v);
}

// The direction 0..7 of a facing relative to the camera's view: 0 towards
// the camera, 4 away, 2 and 6 the sides, the odd ones between.
u8 ViewDirection(i32 a, i32 b) {
    if (a > 0 && b > 0) return a > 2 * b ? 2 : (2 * a < b ? 4 : 3);
    if (a > 0) return a > -2 * b ? 2 : (2 * a < -b ? 0 : 1);
    if (b > 0) return -a > 2 * b ? 6 : (-2 * a < b ? 4 : 5);
    return -a > -2 * b ? 6 : (-2 * a < -b ? 0 : 7);
}

bool HasSteps(const SpriteSheetData& d, u32 animation) {
    return animation < d.animationCount && d.animations[animation].stepCount > 0;
}

} // namespace

void FieldObjectLayer::ChooseMoveAnimation(const f32* velocity, u16 object) {
    if (object >= objectCount || !(objects[object].flags & OBJECT_IN_USE)) return;
    PlacedObject& o = objects[object];
    u8 base = ANIMATION_STANDING;
    bool moving = false;
    if (velocity) {
        f32 s = std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
        if (s >= 1.0f) {
            o.facingX = velocity[0];
            o.facingZ = velocity[2];
            bool runningBanned = map && (map->cellShift & 1);
            base = s >= 4.5f && !runningBanned ? ANIMATION_RUNNING : ANIMATION_WALKING;
            moving = true;
        }
    }
    // Only a change between standing and moving restarts the animation; a
    // turn keeps its step.
    if (moving != ((o.flags & OBJECT_MOVING) != 0)) {
        o.flags = static_cast<u8>(moving ? o.flags | OBJECT_MOVING : o.flags & ~OBJECT_MOVING);
        o.step = 0;
        o.tick = 0;
    }

    i64 cx = cameraDirection.x, cz = cameraDirection.z;
    f32 cameraLength = std::sqrt(static_cast<f32>(cx * cx + cz * cz));
    f32 facingLength = std::sqrt(o.facingX * o.facingX + o.facingZ * o.facingZ);
    i32 a = 0, b = 0;
    if (cameraLength > 0.0f && facingLength > 0.0f) {
        f32 ux = static_cast<f32>(cx) / cameraLength, uz = static_cast<f32>(cz) / cameraLength;
        f32 nx = o.facingX / facingLength, nz = o.facingZ / facingLength;
        a = TruncateToI16((nz * ux - nx * uz) * 100.0f);
        b = TruncateToI16((nx * ux + nz * uz) * 100.0f);
    }
    o.animation = static_cast<u8>(base + ViewDirection(a, b));
}

u8 FieldObjectLayer::ResolveDrawnAnimation(u16 object) const {
    const SpriteSheet* sheet = ReadySheet(object);
    if (!sheet) return NONE_U8;
    const SpriteSheetData& d = sheet->data;
    u32 a = objects[object].animation;
    u32 n = d.animationCount;
    if (n < 17 && a >= 16) a -= 8; // running falls back to walking
    if (n < 2) {
        a = 0;
    } else if (!HasSteps(d, a)) {
        // A direction the sheet lacks is drawn as its even neighbour, then
        // as the first standing animation; a number past the sheet's table
        // counts as one without steps.
        if (a <= 23 && (a & 3) != 0) a = (a & ~3u) + 2;
        if (!HasSteps(d, a)) a = 0;
    }
    return HasSteps(d, a) ? static_cast<u8>(a) : NONE_U8;
}

void FieldObjectLayer::BeginSpriteDraw() {
    if (!graphicsDevice) return;
    graphicsDevice->SetBillboardRotation();
    graphicsDevice->SetScaling(1.0f, 1.0f, 1.0f);
}

void FieldObjectLayer::DrawFrame(const PlacedObject& o, const SpriteSheet& sheet, u8 animation, u8 step) {
    const SpriteSheetData& d = sheet.data;
    const AnimationStep& s = d.animations[animation].steps[step];
    // A frame the sheet does not have, or a sheet without a texture, shows
    // nothing rather than reading past the frames or dividing by a zero size.
    if (s.frame >= d.frameCount || !(sheet.textureWidth > 0.0f) || !(sheet.textureHeight > 0.0f)) return;
    if (!graphicsDevice) return;
    const SpriteFrame& f = d.frames[s.frame];
    GraphicsDevice& g = *graphicsDevice;
    u16 quad = static_cast<u16>(billboardQuadBase + o.sheet);
    f32 w = f.width, h = f.height;
    g.SetTranslation(o.x, o.y + h / 2.0f, -o.z);
    g.UpdateWorldQuadMatrix(quad);
    g.SetWorldQuadRect(0, 0, w, h, quad);
    g.SetWorldQuadUV(static_cast<f32>(f.u) / sheet.textureWidth, static_cast<f32>(f.v) / sheet.textureHeight,
                     w / sheet.textureWidth, h / sheet.textureHeight, quad);
    g.UploadWorldQuad(quad);
    g.DrawWorldQuad(quad);
}

void FieldObjectLayer::DrawObject(u16 object) {
    u8 animation = ResolveDrawnAnimation(object);
    if (animation == NONE_U8) return;
    PlacedObject& o = objects[object];
    const SpriteSheet& sheet = sheets[o.sheet];
    const SpriteAnimation& a = sheet.data.animations[animation];
    // A turn keeps the step, and a direction of the sheet may have fewer
    // steps than the one before it: such an animation starts again.
    if (o.step >= a.stepCount) {
        o.step = 0;
        o.tick = 0;
    }
    u8 shown = o.step;
    if (o.tick < a.steps[o.step].duration) {
        ++o.tick;
    } else {
        o.tick = 0;
        ++o.step;
        if (o.step >= a.stepCount) o.step = a.loopStep < a.stepCount ? a.loopStep : 0;
    }
    DrawFrame(o, sheet, animation, shown);
}

void FieldObjectLayer::DrawObjectPlain(u16 object) {
    const SpriteSheet* sheet = ReadySheet(object);
    if (!sheet) return;
    const PlacedObject& o = objects[object];
    const SpriteSheetData& d = sheet->data;
    if (o.animation >= d.animationCount || o.step >= d.animations[o.animation].stepCount) return;
    DrawFrame(o, *sheet, o.animation, o.step);
}

void FieldObjectLayer::BeginShadowDraw() {
    if (graphicsDevice) graphicsDevice->SetRotation(1.5707964f, 0.0f, 0.0f);
}

void FieldObjectLayer::DrawShadow(u16 object) {
    const SpriteSheet* sheet = ReadySheet(object);
    // A shadow image that made no texture has width 0: no shadows then.
    if (!sheet || shadowWidth <= 0 || !graphicsDevice) return;
    const PlacedObject& o = objects[object];
    f32 k = static_cast<f32>(sheet->data.cellWidth) / static_cast<f32>(shadowWidth);
    f32 h = GetHighestFloorBelow(o.x, o.y, o.z);
    GraphicsDevice& g = *graphicsDevice;
    g.SetTranslation(o.x, h + 0.05f, -o.z);
    g.SetScaling(k, k, 1.0f);
    g.UpdateWorldQuadMatrix(shadowWorldQuad);
    g.DrawWorldQuad(shadowWorldQuad);
}
