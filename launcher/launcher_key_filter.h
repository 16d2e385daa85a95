#pragma once

// What the launcher frame does with a key press that no control used up.
enum class LauncherKeyAction {
  kDispatch,  // normal handling, which never closes the launcher
  kDiscard,   // swallowed
};

// Enter and Escape are always dispatched, whatever modifier is held, and so
// never close the launcher; F1 to F12 are discarded, and so is any other key
// pressed while Ctrl or Shift is down. `keyval` is a GDK key value.
LauncherKeyAction FilterLauncherKey(unsigned keyval, bool ctrlDown, bool shiftDown);
