#pragma once

// A key as the launcher frame's filter tells keys apart; each window system
// translates its own key codes into it (launcher/gtk, launcher/win32).
enum class LauncherKey {
  kOther,
  kEnter,  // the main Enter key and the keypad's
  kEscape,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// What the launcher frame does with a key press that no control used up.
enum class LauncherKeyAction {
  kDispatch,  // normal handling, which never closes the launcher
  kDiscard,   // swallowed
};

// Enter and Escape are always dispatched, whatever modifier is held, and so
// never close the launcher; F1 to F12 are discarded, and so is any other key
// pressed while Ctrl or Shift is down.
LauncherKeyAction FilterLauncherKey(LauncherKey key, bool ctrlDown, bool shiftDown);
