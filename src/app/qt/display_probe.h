// What the desktop around the program offers before Qt opens anything: whether
// the X server and the Wayland compositor named in the environment answer, and
// whether Qt's Wayland platform plugin is installed. Qt itself aborts the
// process when the platform it is asked for cannot be opened.
#pragma once

#include "app/platform_choice.h"

namespace pricelet {

DisplayEnvironment ProbeDisplayEnvironment();

}  // namespace pricelet
