/*
 * Enter and Escape are tested before the modifiers, so Shift+Enter is dispatched although Shift+A
 * and Ctrl+C are discarded.
 */
#include "launcher/launcher_key_filter.h"

LauncherKeyAction FilterLauncherKey(LauncherKey key, bool ctrlDown, bool shiftDown) {
  if (key == LauncherKey::kEnter || key == LauncherKey::kEscape) return LauncherKeyAction::kDispatch;
  if (key >= LauncherKey::kF1 && key <= LauncherKey::kF12) return LauncherKeyAction::kDiscard;
  if (ctrlDown || shiftDown) return LauncherKeyAction::kDiscard;
  return LauncherKeyAction::kDispatch;
}
