// The commands that move and show people, change the party, tint and light
// the scenery, and the special events.
#include <cmath>
#include <cstdlib>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "field/event_commands.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

namespace {

// These must keep the same values as the constants of the same names in event_commands.cpp.
constexpr u8 DONE_GO_ON = EVENT_RESULT_CONTINUE;
constexpr u8 DONE_WAIT = EVENT_RESULT_YIELD;
constexpr u8 NOT_DONE = EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;

// Given to ChooseMoveAnimation for an object that is placed rather than walked.
const f32 NO_STEP[3] = {0, 0, 0};

// Index into a member's equipment; BranchOnCondition reads the same slot as a plain 1.
constexpr u8 SHIELD_SLOT = 1;
constexpr u8 NO_EQUIPMENT = 255;
constexpr u8 FUSED_SHIELD = 18;

// Must accept the same ids as its twin in event_commands.cpp, or the branch that tests for the
// shields and the event that fuses them would disagree.
bool IsSpecialShield(u8 id) {
    return id >= 12 && id <= 17;
}

// Removed and shown again with the sheet, from the animation's first step.
void ShowObject(u16 object, u16 sheet, u8 step) {
    fieldObjectLayer.RemoveObject(object);
    fieldObjectLayer.PlaceObject(sheet, object);
    fieldObjectLayer.SetAnimationStep(step, object);
}

// The party is marked united and member 0 selected before anything is added: AddMoney and
// ChangeItemCount take no member, so they work on whatever purse and inventory are in use. The
// loop starts at 1 because member 0 is the one who receives.
void ReuniteParty() {
    partyBlock.partyUnited = 1;
    SelectMember(0);
    for (u8 i = 1; i < PARTY_SIZE; ++i) {
        // Capped while still unsigned, so a huge amount cannot turn negative in the cast and be
        // taken away.
        AddMoney(static_cast<i32>(partyBlock.money[i] > MONEY_LIMIT ? MONEY_LIMIT : partyBlock.money[i]));
        const InventoryList& list = partyBlock.inventories[i];
        // Quantities are capped before the cast to i8 for the same reason: 200 would become -56.
        // The limit itself must therefore stay at or below 127.
        for (u32 e = 0; e < list.entries.Count(); ++e)
            ChangeItemCount(list.entries[e].category, list.entries[e].id,
                            static_cast<i8>(list.entries[e].quantity > ITEM_QUANTITY_LIMIT
                                                ? ITEM_QUANTITY_LIMIT
                                                : list.entries[e].quantity));
    }
    // One row for each member in order, x then z; whatever formation the members had is
    // overwritten.
    static const f32 FORMATION[PARTY_SIZE][2] = {{60, 64}, {60, 192}, {190, 60}, {120, 128}};
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        partyBlock.members[i].formationX = FORMATION[i][0];
        partyBlock.members[i].formationZ = FORMATION[i][1];
    }
}

} // namespace

// Sub-codes without a case reunite the party, so a new form needs its own case here. Only the
// gauge form checks Short(): the placing form counts its whole entries first, and the others read
// no operands.
u8 ChangeParty(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    switch (eventInterpreter.GetSubCode()) {
    case PARTY_SHOW_WHOLE: {
        f32 x = 0, y = 0, z = 0;
        // Taken before the loop, since ShowObject removes object 0 in its first round and the
        // whole party is to stand where the leader stood.
        fieldObjectLayer.GetPosition(&x, &y, &z, 0);
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            // Member i uses object i and sheet i, and starts at animation step i, so the members
            // are out of step with one another.
            ShowObject(i, i, i);
            fieldObjectLayer.SetPosition(x, y, z, i);
        }
        return DONE_GO_ON;
    }
    case PARTY_LEADER_ONLY:
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            fieldObjectLayer.RemoveObject(i);
        // Object 0 remains the one on the map but wears the current member's sheet; the mask keeps
        // that number within 0 to 3.
        ShowObject(0, partyBlock.currentMember & 3, 0);
        return DONE_GO_ON;
    case PARTY_GAUGE: {
        u8 what = op.Byte(0);
        u32 value = op.Dword(0);
        if (op.Short()) return DONE_GO_ON;
        ForEachActingMember([&](PartyMember& m) {
            // A gauge number becomes a single mask bit: PARTY_GAUGE_GB, 3, gives 8. The value is
            // signed, so it can lower a gauge. For the two statuses only zero or non-zero counts,
            // and a number above PARTY_GAUGE_PARALYSIS changes nothing.
            if (what <= PARTY_GAUGE_RB)
                AdjustGauges(&m, static_cast<u8>(1u << what), static_cast<i32>(value));
            else if (what == PARTY_GAUGE_POISON)
                SetStatusFlags(&m, 0x01, value == 0 ? 1 : 0);
            else if (what == PARTY_GAUGE_PARALYSIS)
                SetStatusFlags(&m, 0x02, value == 0 ? 1 : 0);
        });
        return DONE_GO_ON;
    }
    case PARTY_PLACE: {
        // Only whole entries of four bytes are taken, so the reads below cannot run short; one to
        // three bytes left over are ignored.
        u32 entries = op.ByteCount() / 4u;
        for (u32 e = 0; e < entries; ++e) {
            u8 object = op.Byte(4 * e), sheet = op.Byte(4 * e + 1), facing = op.Byte(4 * e + 2),
               mode = op.Byte(4 * e + 3);
            if (mode == PLACE_MAP_SHEET)
                ShowObject(object, static_cast<u16>(FIELD_MAP_SHEETS + sheet), 0);
            else if (mode == PLACE_PARTY_SHEET)
                ShowObject(object, object, 0);
            // A facing past the table is refused: the object keeps its own.
            if (facing < 8) {
                fieldObjectLayer.SetFacing(ACTOR_FACINGS[facing][0], ACTOR_FACINGS[facing][1], object);
                // Object 0 is the player, whose facing is also kept in fieldState; both must be
                // set or they would disagree.
                if (object == 0) {
                    fieldState.playerFacingX = ACTOR_FACINGS[facing][0];
                    fieldState.playerFacingZ = ACTOR_FACINGS[facing][1];
                }
            }
            // Comes after the sheet and the facing, so the animation is chosen for the object as
            // it now stands, even when its sheet was kept.
            fieldObjectLayer.ChooseMoveAnimation(NO_STEP, object);
        }
        return DONE_GO_ON;
    }
    default: // PARTY_REUNITE and every sub-code without a form of its own
        ReuniteParty();
        return DONE_GO_ON;
    }
}

// People are addressed by their number on the map, which is turned into an object by adding
// FIELD_MAP_OBJECTS; lower object numbers belong to the party.
u8 ControlNpcActors(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    switch (eventInterpreter.GetSubCode()) {
    case ACTOR_SHOW: {
        // An entry is seven bytes, of which this form uses the last three; the first four are not
        // read. An incomplete entry at the end is ignored.
        u32 entries = op.ByteCount() / 7u;
        for (u32 e = 0; e < entries; ++e) {
            u8 person = op.Byte(7 * e + 4), sheet = op.Byte(7 * e + 5), facing = op.Byte(7 * e + 6);
            u16 object = static_cast<u16>(FIELD_MAP_OBJECTS + person);
            ShowObject(object, static_cast<u16>(FIELD_MAP_SHEETS + sheet), 0);
            if (facing < 8)
                fieldObjectLayer.SetFacing(ACTOR_FACINGS[facing][0], ACTOR_FACINGS[facing][1], object);
        }
        return DONE_GO_ON;
    }
    case ACTOR_RUN_PAGE: {
        u8 on = op.Byte(0), person = op.Byte(4), page = op.Byte(5);
        // The person is checked here, before the number indexes npcs below.
        if (op.Short() || on == 0 || person >= fieldMap.npcs.Count()) return DONE_GO_ON;
        // Only a page that has a script: with none the running script would
        // be dropped for nothing.
        u8 event = fieldMap.npcs[person].event;
        // The order matters: the event number must be proved before its page count is asked for,
        // and the page before its script is looked up.
        if (event >= fieldMap.events.Count() || page >= fieldMap.events[event].PageCount() ||
            fieldMap.events[event].pageScripts[page] == 0)
            return DONE_GO_ON;
        gameLoop.currentScene = FieldEventFrame;
        // The person is made current before the switch to the page. NOT_DONE then keeps the runner
        // from advancing by itself in the script that has just been put in place.
        eventInterpreter.SetCurrentNpc(person);
        gameGlobals.currentEvent = eventInterpreter.SwitchToNpcPage(rawBlock);
        PlayMusic(gameGlobals.mapMusic);
        FollowPlayerWithCamera();
        return NOT_DONE;
    }
    case ACTOR_TURN: {
        u8 person = op.Byte(4), facing = op.Byte(5);
        if (op.Short()) return DONE_GO_ON;
        if (facing < 8)
            fieldObjectLayer.SetFacing(ACTOR_FACINGS[facing][0], ACTOR_FACINGS[facing][1],
                                       static_cast<u16>(FIELD_MAP_OBJECTS + person));
        return DONE_GO_ON;
    }
    default:
        return DONE_GO_ON;
    }
}

// Keeps no progress of its own: each call starts from where the objects stand now, moves each by
// one step and repeats until all have arrived in the same call.
u8 WalkActorsTo(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u32 entries = op.ByteCount() / 4u;
    // Each entry has four bytes and two words, so the words are checked against the number of
    // entries before anybody moves.
    op.NeedWords(2 * entries);
    if (op.Short()) return DONE_WAIT;
    u32 arrived = 0;
    for (u32 e = 0; e < entries; ++e) {
        u8 kind = op.Byte(4 * e), number = op.Byte(4 * e + 1), flags = op.Byte(4 * e + 2);
        // The targets are signed: a word of 0xFFF0 means -16.
        f32 targetX = static_cast<i16>(op.Word(2 * e)), targetZ = static_cast<i16>(op.Word(2 * e + 1));
        u16 object = static_cast<u16>(kind != WALK_PARTY ? FIELD_MAP_OBJECTS + number : number);
        // Nobody is there to walk (the layer moves no object that is not
        // shown): waiting for it would hold the script for good.
        if (!fieldObjectLayer.IsObjectReady(object)) {
            ++arrived;
            continue;
        }
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, object);
        f32 dx = targetX - x, dz = targetZ - z;
        f32 speed = (flags & WALK_FAST) ? 8.0f : 4.0f;
        // Each axis goes at most speed and never past its target. From x = 100 to 110 at speed 4
        // the steps are 4, 4 and then the remaining 2.
        f32 step[3] = {std::fabs(dx) < speed ? dx : std::copysign(speed, dx), 0,
                       std::fabs(dz) < speed ? dz : std::copysign(speed, dz)};
        // Arrival is judged from the distance before this step: both axes must be nearer than one
        // full step.
        if (std::fabs(dx) < speed && std::fabs(dz) < speed) ++arrived;
        // A step along both axes is halved on each, so (4, 4) becomes (2, 2), while a straight
        // step keeps its full 4.
        if (step[0] != 0.0f && step[2] != 0.0f) {
            step[0] *= 0.5f;
            step[2] *= 0.5f;
        }
        bool keepFacing = (flags & WALK_KEEP_FACING) != 0;
        // Read before MoveObject, which would already have turned the object.
        f32 facingX = 0, facingZ = 0;
        fieldObjectLayer.GetFacing(&facingX, &facingZ, object);
        f32 applied[3] = {0, 0, 0};
        // applied receives the movement made, which the code below uses for the player's facing
        // and the animation in place of the step asked for.
        fieldObjectLayer.MoveObject(applied, step, 0, object);
        // The walk moves the facing with the step; keeping it means putting
        // the one from before back.
        if (keepFacing) fieldObjectLayer.SetFacing(facingX, facingZ, object);
        if (object == 0) {
            // The player's position, floor and facing are also kept outside the object layer, so
            // they are copied over after the move, and the camera follows only once they are up to
            // date.
            fieldState.walkFlags |= WALK_MOVED_PLAYER;
            platform::Vec3& p = gameGlobals.playerPosition;
            fieldObjectLayer.GetPosition(&p.x, &p.y, &p.z, 0);
            fieldState.playerFloor = fieldObjectLayer.FindNearestFloor(0);
            // Without movement applied is (0, 0), which is no direction, so the last facing stays.
            if (!keepFacing && (applied[0] != 0.0f || applied[2] != 0.0f)) {
                fieldState.playerFacingX = applied[0];
                fieldState.playerFacingZ = applied[2];
            }
            FollowPlayerWithCamera();
        }
        // An object that keeps its facing has its animation chosen by that direction, not by the
        // way it moves.
        const f32 facing[3] = {facingX, 0, facingZ};
        fieldObjectLayer.ChooseMoveAnimation(keepFacing ? facing : applied, object);
    }
    gameGlobals.objectsWalkedByScript = 1;
    // With no entries both numbers are 0 and the command ends at once.
    return arrived == entries ? DONE_WAIT : NOT_DONE;
}

// Only the tint takes several calls; the light and the ground are changed in one.
u8 ChangeScenery(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    switch (eventInterpreter.GetSubCode()) {
    case SCREEN_TINT: {
        u8 a = op.Byte(0), r = op.Byte(1), g = op.Byte(2), b = op.Byte(3);
        if (op.Short()) return DONE_GO_ON;
        u8* slots = fieldState.tintSlots;
        if (eventInterpreter.IsFirstCall()) {
            // The first slot is marked used before the second is taken, or
            // both would be the same.
            slots[0] = eventInterpreter.AllocWorkSlot();
            eventInterpreter.SetWorkSlot(0, slots[0]);
            slots[1] = eventInterpreter.AllocWorkSlot();
            // Keeps the alpha from before the fade, the top byte of fadeColour, because fadeColour
            // itself is overwritten from the first step on.
            eventInterpreter.SetWorkSlot(static_cast<u16>(gameGlobals.fadeColour >> 24), slots[1]);
        }
        // Counts from 1 on the first call. Steps 1 to 15 fade, 16 to 25 hold the finished tint,
        // and 26 frees the slots and ends the command.
        u16 step = static_cast<u16>(eventInterpreter.GetWorkSlot(slots[0]) + 1);
        eventInterpreter.SetWorkSlot(step, slots[0]);
        u32 colour = static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b;
        if (step <= 15) {
            // A bitwise mix of the start and target alphas, as the game
            // has always faded.
            u32 m = 16u * step - 1;
            // m runs from 15 to 239 and picks which bits come from the target. From 0 to a target
            // of 200 the alpha is 8 at step 1, 72 at step 8 and 200 at step 15. Only the alpha is
            // mixed; red, green and blue take the new values at once.
            u32 start = eventInterpreter.GetWorkSlot(slots[1]) & 0xFF;
            u32 alpha = (start & (255 - m)) | (a & m);
            gameGlobals.fadeColour = alpha << 24 | colour;
            return NOT_DONE;
        }
        gameGlobals.fadeColour = static_cast<u32>(a) << 24 | colour;
        if (step < 26) return NOT_DONE;
        eventInterpreter.FreeWorkSlot(slots[0]);
        eventInterpreter.FreeWorkSlot(slots[1]);
        return DONE_GO_ON;
    }
    case SCREEN_LIGHT: {
        // All nine bytes are demanded first, so the light is never built partly from zeros
        // standing in for absent operands.
        op.NeedBytes(9);
        if (op.Short()) return DONE_GO_ON;
        // Kept by the field, so a screen left for the map (a shop, the
        // camp, a battle) finds the map lit as the story left it.
        FieldLighting light;
        // Bytes 3 to 5 scale to 0 to 1, so 255 gives full strength.
        light.diffuse[0] = op.Byte(3) / 255.0f;
        light.diffuse[1] = op.Byte(4) / 255.0f;
        light.diffuse[2] = op.Byte(5) / 255.0f;
        // The direction bytes are signed: 0xFF means -1. They are stored as they come, without
        // scaling to length 1.
        light.direction[0] = static_cast<i8>(op.Byte(6));
        light.direction[1] = static_cast<i8>(op.Byte(7));
        light.direction[2] = static_cast<i8>(op.Byte(8));
        // Packed as alpha, red, green, blue with the alpha full: bytes 64, 64 and 96 give
        // 0xFF404060.
        light.ambient =
            0xFF000000u | static_cast<u32>(op.Byte(0)) << 16 | static_cast<u32>(op.Byte(1)) << 8 | op.Byte(2);
        SetFieldLighting(light);
        return DONE_GO_ON;
    }
    case SCREEN_GROUND: {
        u8 variant = op.Byte(0);
        if (op.Short()) return DONE_GO_ON;
        // The texture is switched before the ground box is rebuilt, so the box is built with the
        // new ground in place.
        screen.SwitchGroundTexture(variant);
        screen.BuildGroundBox();
        return DONE_GO_ON;
    }
    default:
        return DONE_GO_ON;
    }
}

// A kind that is not known, or a short block, ends at once. The second operand is read only by the
// camera sweep, so fusing the shields does not need it.
u8 RunSpecialEvent(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u8 kind = op.Byte(0);
    if (op.Short()) return DONE_WAIT;
    if (kind == SPECIAL_CAMERA_SWEEP) {
        u8 rising = op.Byte(1);
        if (op.Short()) return DONE_WAIT;
        i16& sweep = fieldState.cameraSweep;
        // The sweep starts and ends at 60 and moves by 10 a call, so it meets 60 exactly; another
        // start or stride could miss it and never finish.
        if (eventInterpreter.IsFirstCall()) sweep = 60;
        // Downwards it goes from 60 to -250, jumps to 500 and comes down to 60 again; upwards it
        // goes through 500 and -250. Either way takes 76 calls.
        if (rising == 0)
            sweep = sweep > -250 ? static_cast<i16>(sweep - 10) : static_cast<i16>(500);
        else
            sweep = sweep < 500 ? static_cast<i16>(sweep + 10) : static_cast<i16>(-250);
        // Tested after the step, so the starting 60 does not end the sweep on its first call.
        bool done = sweep == 60;
        fieldMap.cameraValues[1] = static_cast<u16>(sweep);
        // Stays 20 below value 1 throughout, so the two heights move together. Negative numbers
        // are stored as u16 and are read back as signed by CameraValue.
        fieldMap.cameraValues[4] = static_cast<u16>(sweep - 20);
        FollowPlayerWithCamera();
        return done ? DONE_WAIT : NOT_DONE;
    }
    if (kind == SPECIAL_FUSE_SHIELDS) {
        // A worn shield is cleared from its slot without going back to the inventory. Nothing here
        // asks whether all six are held; BRANCH_ON_SHIELDS is the test for that.
        for (PartyMember& m : partyBlock.members)
            if (IsSpecialShield(m.equipment[SHIELD_SLOT])) m.equipment[SHIELD_SLOT] = NO_EQUIPMENT;
        // One shield of each id is asked for, and a single one with the id after the range is
        // given in exchange.
        for (u8 id = 12; id <= 17; ++id)
            ChangeItemCount(ITEM_SHIELD, id, -1);
        ChangeItemCount(ITEM_SHIELD, FUSED_SHIELD, 1);
        // Their shields are gone: so is what they added to the members.
        ComputePartyDerivedStats();
        return DONE_WAIT;
    }
    // No such event: it is over at once rather than holding the script.
    return DONE_WAIT;
}
