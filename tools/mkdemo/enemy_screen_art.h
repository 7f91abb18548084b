// The pictures and models of the enemies' screen-wide attacks that no other
// effect shares: the blizzard's snowflake and the earthquake's rock, drawn by
// code.
#pragma once

#include "datakit/model_writer.h"
#include "mkdemo/painter.h"

namespace mkdemo {

// Effect image 14: a six-armed snowflake on a clear ground.
Canvas SnowflakeImage();
// Effect model 9: a rough rock about one unit across, resting on y 0, with
// texture coordinates wrapped round it.
datakit::ModelDesc RockModel();

} // namespace mkdemo
