#pragma once

#include <windows.h>

#include "launcher/launcher_key_filter.h"

// The launcher frame's key for the virtual-key code of a WM_KEYDOWN or
// WM_SYSKEYDOWN (VK_RETURN covers the keypad's Enter as well).
LauncherKey LauncherKeyFromVirtualKey(WPARAM virtualKey);
