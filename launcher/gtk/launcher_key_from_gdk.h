#pragma once

#include "launcher/launcher_key_filter.h"

// The launcher frame's key for the GDK key value `keyval`.
LauncherKey LauncherKeyFromGdk(unsigned keyval);
