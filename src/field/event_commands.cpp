#include "field/event_commands.h"

namespace {

// By command id. An id left empty is skipped by the runner with result 0.
// 0 ShowEventMessage, 3 BranchOnCondition, 4 TransferPlayer,
// 5 OpenShopScreen, 6 GiveOrTakeItems, 7 GiveOrTakeMoney,
// 8 StartEventBattle, 9 ChangeParty, 10 ControlNpcActors,
// 11 SetFieldCamera, 12 WaitFrames, 13 WalkActorsTo, 15 SetFieldMusic,
// 16 PlayEventSound, 17 ChangeScenery, 18 SetEncounterMode, 19 StartEnding,
// 20 RunSpecialEvent.
const EventCommandHandler COMMAND_HANDLERS[EVENT_HANDLER_COUNT] = {};

} // namespace

void RegisterEventCommands(EventInterpreter* interpreter) {
    for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id)
        if (COMMAND_HANDLERS[id]) interpreter->SetHandler(COMMAND_HANDLERS[id], id);
}
