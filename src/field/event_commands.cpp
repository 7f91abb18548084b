/*
 * Carries out event-script commands: messages, branches, transfers, items, money, camera, waits,
 * music, sound and encounters. RegisterEventCommands hands a table of handlers to the interpreter,
 * which calls one with the command's raw block. A handler reads its values through CommandOperands
 * and answers with flags that tell the runner to go on, repeat or wait. A command that lasts
 * several frames is called afresh each time, so it keeps its progress in interpreter work slots,
 * whose numbers lie in fieldState, and frees them when it ends.
 */
#include "field/event_commands.h"

#include <cstdio>

#include "audio/menu_sound.h"
#include "audio/music_player.h"
#include "audio/sound_effect_pool.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/menu_drawing.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/menu_navigation.h"
#include "input/pad_buttons.h"
#include "platform/crt.h"

// Eight directions in steps of 45 degrees, from (0, 1) at 0 through (1, 0) at 2 round to (-1, 1)
// at 7. The diagonals are not scaled to length 1. The handlers test the number against 8 before
// indexing.
const f32 ACTOR_FACINGS[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

// ---- The operand reader ------------------------------------------------------

CommandOperands::CommandOperands(const u8* rawBlock) {
    // The block is parsed once, here; the readers below only index the lists in record.
    eventInterpreter.ParseCommandParams(&record, rawBlock);
}

// A failed read sets the missing mark and nothing clears it, so a handler can read all its
// operands first and ask Short() once.
u8 CommandOperands::Byte(u32 i) {
    if (i < record.bytes.Count()) return record.bytes[i];
    missing = true;
    return 0;
}

u16 CommandOperands::Word(u32 i) {
    if (i < record.words.Count()) return record.words[i];
    missing = true;
    return 0;
}

u32 CommandOperands::Dword(u32 i) {
    if (i < record.dwords.Count()) return record.dwords[i];
    missing = true;
    return 0;
}

// An entry that exists but holds no text counts as missing too. The pointer comes from record, so
// it must not be used after this reader is gone.
const char* CommandOperands::String(u32 i) {
    if (i < record.strings.Count() && record.strings[i]) return record.strings[i].Get();
    missing = true;
    return "";
}

// For handlers that read in a loop: asking for the full number beforehand lets them refuse a short
// block before the first value is written.
void CommandOperands::NeedBytes(u32 n) {
    if (record.bytes.Count() < n) missing = true;
}

void CommandOperands::NeedWords(u32 n) {
    if (record.words.Count() < n) missing = true;
}

namespace {

// The two flags combine. Without YIELD the script carries on at once, with it the rest waits for a
// later frame. REPEAT keeps the runner from advancing by itself, which is needed after
// JumpToCommand as well as for a command still under way.
constexpr u8 DONE_GO_ON = EVENT_RESULT_CONTINUE;
constexpr u8 DONE_WAIT = EVENT_RESULT_YIELD;
constexpr u8 JUMPED_GO_ON = EVENT_RESULT_REPEAT;
constexpr u8 NOT_DONE = EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;

// The label that ends a script: no script has this many commands.
constexpr u8 LABEL_END = 255;

// ---- Messages and choices ------------------------------------------------------

u8 ShowEventMessage(const u8* rawBlock) {
    // Called again until the player confirms: the whole window is drawn each time, and only the
    // progress of the text is carried over, in messageSlot.
    CommandOperands op(rawBlock);
    u8 sub = eventInterpreter.GetSubCode();
    u16 x = op.Word(0), y = op.Word(1), width = op.Word(2), height = op.Word(3);
    const char* text = op.String(0);
    bool first = eventInterpreter.IsFirstCall() != 0;
    // A message the script cannot show (another sub-code, a damaged block)
    // is passed over: waiting on it would hold the game for good.
    if (sub > MESSAGE_SHOW_ALIKE || op.Short()) {
        // On a first call messageSlot has not been filled for this message yet, so its number may
        // be an old one and must not be freed.
        if (!first) eventInterpreter.FreeWorkSlot(fieldState.messageSlot);
        return DONE_WAIT;
    }
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    screen.DrawWindowFrame(x, y, width, height);
    // Fetches how far the text has been revealed. DrawMessageText moves it on through the pointer,
    // and the SyncWorkSlot below stores it for the next call.
    u16 reveal = eventInterpreter.SyncWorkSlot(nullptr, &fieldState.messageSlot);
    bool confirmed = screen.DrawMessageText(text, &reveal, pressed);
    if (confirmed) {
        // Yielding after the confirm leaves the next command to a later frame, so the same press
        // does not answer that one too.
        eventInterpreter.FreeWorkSlot(fieldState.messageSlot);
        return DONE_WAIT;
    }
    eventInterpreter.SyncWorkSlot(&reveal, &fieldState.messageSlot);
    return NOT_DONE;
}

// The block holds one label byte for each choice, so its byte count is the number of lines the
// cursor can reach. The cursor is kept in choiceSlot between calls.
u8 ChooseFromMenu(CommandOperands& op, PadVector direction, u16 pressed) {
    u8 choices = op.ByteCount();
    u16 x = op.Word(0), y = op.Word(1), width = op.Word(2), height = op.Word(3);
    const char* lines = op.String(0);
    bool first = eventInterpreter.IsFirstCall() != 0;
    // The slot is taken before the operands are judged, so the early exit below has one to free
    // even on the first call.
    if (first) {
        fieldState.choiceSlot = eventInterpreter.AllocWorkSlot();
        eventInterpreter.SetWorkSlot(0, fieldState.choiceSlot);
    }
    // A menu without choices has nothing to choose: it ends.
    if (op.Short() || choices == 0) {
        eventInterpreter.FreeWorkSlot(fieldState.choiceSlot);
        return DONE_GO_ON;
    }
    u16 cursor = eventInterpreter.GetWorkSlot(fieldState.choiceSlot);
    // Keeps op.Byte(cursor) and the bar inside the list.
    if (cursor >= choices) cursor = 0;

    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_CONFIRM | LISTEN_VERTICAL);
    if (key == MenuKey::CONFIRM) {
        menu_sound::Play(menu_sound::CONFIRM);
        // The target is the byte at the cursor: with labels 4, 9 and 12 and cursor 1, the script
        // goes on at 9.
        eventInterpreter.JumpToCommand(op.Byte(cursor));
        eventInterpreter.FreeWorkSlot(fieldState.choiceSlot);
        return NOT_DONE;
    }
    if (key != MenuKey::NONE) {
        menu_sound::Play(menu_sound::CURSOR);
        // StepWrapped changes cursor in place, so the new value is both stored and used for the
        // bar drawn in this call.
        StepWrapped(cursor, MenuStep(key), choices);
        eventInterpreter.SetWorkSlot(cursor, fieldState.choiceSlot);
    }

    screen.DrawWindowFrame(x, y, width, height);
    // A line of choices takes 16 units of height: for y = 100 and cursor 2 the bar is placed at
    // 100 + 32 + 20 = 152.
    DrawHighlightBar(static_cast<f32>(x + width / 2), static_cast<f32>(y + 16 * cursor + 20),
                     static_cast<f32>(width - 16), 20.0f, FIELD_TARGET_CHOICE_BAR);
    graphicsDevice.BeginText();
    DrawTextIn(lines, {x + 12, y + 12, x + width - 24, y + height - 24}, TEXT_LEFT, 0);
    graphicsDevice.EndText();
    return NOT_DONE;
}

// ---- Branches ------------------------------------------------------------------------

bool Compare(u32 value, u8 op, u32 reference) {
    // Both sides are unsigned, so a value meant as negative compares as a very large one.
    switch (op) {
    case COMPARE_EQUAL:
        return value == reference;
    case COMPARE_AT_LEAST:
        return value >= reference;
    case COMPARE_AT_MOST:
        return value <= reference;
    case COMPARE_ABOVE:
        return value > reference;
    case COMPARE_BELOW:
        return value < reference;
    default:
        return false; // no such comparison: it never holds
    }
}

// Both ends belong to the range, which makes six ids. The inventory loop under BRANCH_ON_SHIELDS
// and the fusing in RunSpecialEvent use the same numbers and must change with it.
bool IsSpecialShield(u8 id) {
    return id >= 12 && id <= 17;
}

// A test that jumps returns JUMPED_GO_ON; one that finds its block short goes on to the next
// command without jumping. The pad is read for every sub-code, though only the choice menu uses
// it.
u8 BranchOnCondition(const u8* rawBlock) {
    PadVector direction;
    u16 pressed = 0;
    ReadDirectionRepeat(&direction, &pressed);
    CommandOperands op(rawBlock);
    u8 sub = eventInterpreter.GetSubCode();
    switch (sub) {
    case BRANCH_RANDOM: {
        // The bytes are pairs of weight and label; an odd byte at the end is ignored.
        u32 pairs = op.ByteCount() / 2u, total = 0;
        for (u32 i = 0; i < pairs; ++i)
            total += op.Byte(2 * i);
        // Nothing to draw from: no jump.
        if (total == 0) return DONE_GO_ON;
        // r lies between 1 and total, and each weight passed is taken off it. With weights 30, 10
        // and 60 and r = 35, the first is less than 35, so r becomes 5; 10 is not less than 5, so
        // the second label is taken. A weight of 0 cannot be drawn, since r is at least 1.
        u32 r = static_cast<u32>(platform::Random()) % total + 1;
        u32 i = 0;
        while (i + 1 < pairs && op.Byte(2 * i) < r) {
            r -= op.Byte(2 * i);
            ++i;
        }
        eventInterpreter.JumpToCommand(op.Byte(2 * i + 1));
        return JUMPED_GO_ON;
    }
    case BRANCH_CHOICE:
        return ChooseFromMenu(op, direction, pressed);
    case BRANCH_FLAGS: {
        u8 firstFlag = op.Byte(0), lastFlag = op.Byte(1), any = op.Byte(2), yes = op.Byte(3), no = op.Byte(4);
        if (op.Short()) return DONE_GO_ON;
        // With any at 0 every flag must be set, so the answer starts true and one cleared flag
        // refutes it; otherwise it starts false and one set flag is enough. An empty range, first
        // above last, keeps the starting answer.
        bool holds = any == 0;
        // The counter is wider than a byte: with lastFlag 255 a u8 would wrap to 0 and the loop
        // would not end.
        for (u32 n = firstFlag; n <= lastFlag; ++n) {
            bool set = eventInterpreter.TestFlag(static_cast<u8>(n));
            if (any == 0 && !set) holds = false;
            if (any != 0 && set) holds = true;
        }
        eventInterpreter.JumpToCommand(holds ? yes : no);
        return JUMPED_GO_ON;
    }
    case BRANCH_VARIABLES: {
        u8 first = op.Byte(0), last = op.Byte(1), any = op.Byte(2), comparison = op.Byte(3),
           fromVariable = op.Byte(4), yes = op.Byte(5), no = op.Byte(6);
        u32 d0 = op.Dword(0);
        if (op.Short()) return DONE_GO_ON;
        u32 reference = d0;
        // d0 is either the reference itself or the number of the variable holding it; a number of
        // 255 or more gives a reference of 0.
        if (fromVariable) reference = d0 < 255 ? eventInterpreter.GetVariable(static_cast<u8>(d0)) : 0;
        bool holds = any == 0;
        for (u32 n = first; n <= last; ++n) {
            bool one = Compare(eventInterpreter.GetVariable(static_cast<u8>(n)), comparison, reference);
            if (any == 0 && !one) holds = false;
            if (any != 0 && one) holds = true;
        }
        eventInterpreter.JumpToCommand(holds ? yes : no);
        return JUMPED_GO_ON;
    }
    case BRANCH_ITEM_COUNT: {
        u8 category = op.Byte(0), id = op.Byte(1), comparison = op.Byte(2);
        if (op.Short()) return DONE_GO_ON;
        // Any other comparison ends the script, before the limit and the labels are read.
        if (comparison != COMPARE_BELOW) {
            eventInterpreter.JumpToCommand(LABEL_END);
            return JUMPED_GO_ON;
        }
        u8 limit = op.Byte(3), fewer = op.Byte(4), enough = op.Byte(5);
        if (op.Short()) return DONE_GO_ON;
        // With a limit of 3, a quantity of 2 goes to fewer and 3 goes to enough.
        eventInterpreter.JumpToCommand(GetItemQuantity(category, id) < limit ? fewer : enough);
        return JUMPED_GO_ON;
    }
    default: { // BRANCH_MONEY_OR_SHIELDS and above
        u8 kind = op.Byte(0), label = op.Byte(1);
        if (op.Short()) return DONE_GO_ON;
        if (kind == BRANCH_ON_PRICE) {
            u16 price = op.Word(0);
            if (op.Short()) return DONE_GO_ON;
            // The jump is for a price the purse cannot meet; a price equal to the purse goes on.
            if (price > partyBlock.money[PurseInUse()]) {
                eventInterpreter.JumpToCommand(label);
                return JUMPED_GO_ON;
            }
            return DONE_GO_ON;
        }
        if (kind == BRANCH_ON_SHIELDS) {
            u32 count = 0;
            for (const PartyMember& m : partyBlock.members)
                if (IsSpecialShield(m.equipment[1])) ++count;
            for (u8 id = 12; id <= 17; ++id)
                if (GetItemQuantity(ITEM_SHIELD, id) > 0) ++count;
            if (count == 6) {
                eventInterpreter.JumpToCommand(label);
                return JUMPED_GO_ON;
            }
            return DONE_GO_ON;
        }
        // No such test: going on beats repeating the command until the
        // runaway limit closes the game.
        return DONE_GO_ON;
    }
    }
}

// ---- Transfers ----------------------------------------------------------------------

u8 TransferPlayer(const u8* rawBlock) {
    // Until the fade level reaches 0 a call only draws the fade quad and asks to be repeated; the
    // move itself is made in the call that finds 0.
    CommandOperands op(rawBlock);
    u8 sub = eventInterpreter.GetSubCode();
    u8 white = op.Byte(0), floor = op.Byte(1), facing = op.Byte(2);
    u16 x = op.Word(0), z = op.Word(1);
    // The name is read only for another map, so a transfer within the map is not marked short for
    // lacking a text.
    const char* mapName = sub != TRANSFER_WITHIN_MAP ? op.String(0) : "";
    if (op.Short()) return DONE_GO_ON;

    u8 level = eventInterpreter.NextFadeLevel(&fieldState.transferSlot);
    u8 shade = white ? 255 : 0;
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (level != 0) {
        graphicsDevice.SetTargetQuadColor(level, shade, shade, shade, FIELD_TARGET_FADE);
        graphicsDevice.UploadTargetQuad(FIELD_TARGET_FADE);
        graphicsDevice.DrawTargetQuad(FIELD_TARGET_FADE);
        return NOT_DONE;
    }

    if (sub != TRANSFER_WITHIN_MAP) {
        // A map that cannot be read refuses the transfer: the script ends
        // and the player stays where the command found it.
        if (!EnterMap(mapName)) return EVENT_RESULT_END;
    } else {
        // EnterMap is not run on this path, so the step counts and the fade colour are reset here.
        partyBlock.encounterSteps = 0;
        partyBlock.poisonSteps = 0;
        gameGlobals.fadeColour = 0;
    }
    // A facing past the table is refused: the player keeps the one it has.
    if (facing < 8) {
        fieldState.playerFacingX = PLACEMENT_FACINGS[facing][0];
        fieldState.playerFacingZ = PLACEMENT_FACINGS[facing][1];
        controller.SetCameraAngle(PadVector{static_cast<i16>(PLACEMENT_FACINGS[facing][0]), 0,
                                            static_cast<i16>(PLACEMENT_FACINGS[facing][1])});
    }
    f32 fx = static_cast<f32>(x), fz = static_cast<f32>(z);
    // The height must be asked for after EnterMap, because it belongs to the map the player
    // arrives on.
    gameGlobals.playerPosition = {fx, fieldObjectLayer.GetFloorHeightAt(fx, fz, floor), fz};
    fieldState.playerFloor = floor;
    StartMapMode();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    // Covers the screen once more, at level 255 and in the fade's shade, so the change of place
    // stays hidden in this frame.
    graphicsDevice.SetTargetQuadColor(255, shade, shade, shade, FIELD_TARGET_FADE);
    graphicsDevice.UploadTargetQuad(FIELD_TARGET_FADE);
    graphicsDevice.DrawTargetQuad(FIELD_TARGET_FADE);
    return EVENT_RESULT_REPEAT | EVENT_RESULT_KEEP_SCENE | EVENT_RESULT_END;
}

// ---- Items, money, camera, waits, music, sound, encounters ----------------------------

u8 GiveOrTakeItems(const u8* rawBlock) {
    // The low byte of the word is a signed count: 5 gives five, while 0x00FF is -1 and takes one
    // away. The high byte is dropped.
    CommandOperands op(rawBlock);
    u8 category = op.Byte(0), id = op.Byte(1);
    u16 count = op.Word(0);
    if (op.Short()) return DONE_GO_ON;
    ChangeItemCount(category, id, static_cast<i8>(count & 0xFF));
    return DONE_GO_ON;
}

// The dword is taken as signed, so 0xFFFFFF9C takes 100 away.
u8 GiveOrTakeMoney(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u32 amount = op.Dword(0);
    if (op.Short()) return DONE_GO_ON;
    AddMoney(static_cast<i32>(amount));
    return DONE_GO_ON;
}

u8 SetFieldCamera(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u8 type = op.Byte(0);
    // All six words are demanded before fieldMap is touched, so a short block cannot leave the
    // camera half changed.
    op.NeedWords(6);
    if (op.Short()) return DONE_GO_ON;
    // The mask keeps the type within 0 to 3, the types Controller::GetFieldMove has cases for.
    fieldMap.cameraType = type & 3;
    for (u32 i = 0; i < 6; ++i)
        fieldMap.cameraValues[i] = op.Word(i);
    FollowPlayerWithCamera();
    return DONE_GO_ON;
}

// For frames = 2 the first two calls store 1 and 2 and repeat, and the third frees the slot and
// ends; 0 ends on the first call. choiceSlot also serves the choice menu, and each takes a new
// slot on its first call.
u8 WaitFrames(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u16 frames = op.Word(0);
    if (eventInterpreter.IsFirstCall()) {
        fieldState.choiceSlot = eventInterpreter.AllocWorkSlot();
        eventInterpreter.SetWorkSlot(0, fieldState.choiceSlot);
    }
    u16 count = eventInterpreter.GetWorkSlot(fieldState.choiceSlot);
    if (!op.Short() && count < frames) {
        eventInterpreter.SetWorkSlot(static_cast<u16>(count + 1), fieldState.choiceSlot);
        return NOT_DONE;
    }
    eventInterpreter.FreeWorkSlot(fieldState.choiceSlot);
    return DONE_WAIT;
}

u8 SetFieldMusic(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u8 track = op.Byte(0);
    if (op.Short()) return DONE_GO_ON;
    gameGlobals.mapMusic = track;
    // The map keeps the track, so entering the map mode again plays it.
    char number[4];
    // The buffer just holds the largest track: 7 becomes 07, and 255 fills three digits plus the
    // terminating zero.
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(track));
    fieldMap.musicNumber = OwnedText::CopyOf(number);
    PlayMusic(track);
    return DONE_GO_ON;
}

u8 PlayEventSound(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u16 effect = op.Word(0);
    if (op.Short()) return DONE_GO_ON;
    soundEffectPool.Play(0, effect);
    return DONE_GO_ON;
}

// A sub-code other than these two leaves the encounters as they are. A minimum above the maximum
// is accepted here, as StepEncounterCounter then uses the minimum alone.
u8 SetEncounterMode(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u8 sub = eventInterpreter.GetSubCode();
    if (sub == ENCOUNTER_OF_MAP) {
        fieldObjectLayer.ClearEncounterOverride();
    } else if (sub == ENCOUNTER_OVERRIDE) {
        u8 minSteps = op.Byte(0), maxSteps = op.Byte(1), chance = op.Byte(2);
        if (op.Short()) return DONE_GO_ON;
        fieldObjectLayer.SetEncounterOverride(minSteps, maxSteps, chance);
    }
    return DONE_GO_ON;
}

// The ending takes the game over for good: the script waiting on this
// command is never resumed.
u8 StartEnding(const u8*) {
    // With no ending installed the script goes on instead of waiting for a scene that will not
    // come.
    if (!fieldScenes.startEnding) return DONE_GO_ON;
    fieldScenes.startEnding();
    return NOT_DONE;
}

// By command id; an id left empty is skipped by the runner with result 0.
// The battle registers the event battle (8) and the screens the shop and
// supply station (5); the ending (19) hands over to the scene the screens
// install.
const EventCommandHandler COMMAND_HANDLERS[EVENT_HANDLER_COUNT] = {
    ShowEventMessage, // 0
    nullptr,          // 1: flags, built into the interpreter
    nullptr,          // 2: variables, built into the interpreter
    BranchOnCondition, TransferPlayer,
    nullptr, // 5: the shop and supply station, registered by the screens
    GiveOrTakeItems,   GiveOrTakeMoney,
    nullptr, // 8: the event battle, registered by the battle
    ChangeParty,       ControlNpcActors, SetFieldCamera, WaitFrames,       WalkActorsTo,
    nullptr, // 14: no command
    SetFieldMusic,     PlayEventSound,   ChangeScenery,  SetEncounterMode,
    StartEnding, // 19: hands the game to the ending the screens install
    RunSpecialEvent,
};

} // namespace

// Empty entries are skipped rather than stored as null, so this does not overwrite a handler the
// battle or the screens have registered, whichever comes first.
void RegisterEventCommands(EventInterpreter* interpreter) {
    for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id)
        if (COMMAND_HANDLERS[id]) interpreter->SetHandler(COMMAND_HANDLERS[id], id);
}
