// The game's global objects, defined in one place so that they are
// constructed in this order before the entry runs and destroyed in the
// reverse order after it returns.
#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/input_devices.h"
#include "shell/control_router.h"
#include "shell/instance_guard.h"

ControlRouter controlRouter;
InstanceGuard instanceGuard;
GraphicsDevice graphicsDevice;
SoundDevice soundDevice;
MusicPlayer musicPlayer;
InputDevices inputDevices;
GameDataLoader gameDataLoader;
Screen screen;
SoundEffectPool soundEffectPool;
Controller controller;
FieldObjectLayer fieldObjectLayer;
FieldObjectLayer spareObjectLayer;
EventInterpreter eventInterpreter;
