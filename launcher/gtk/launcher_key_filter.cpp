/*
 * Sorts key values into dispatch or discard, weighing Ctrl and Shift last.
 */
#include "launcher/launcher_key_filter.h"

#include <gdk/gdkkeysyms.h>

LauncherKeyAction FilterLauncherKey(unsigned keyval, bool ctrlDown, bool shiftDown) {
  // Decided before the modifier test, so Ctrl+Enter and Shift+Escape are still dispatched.
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Escape:
      return LauncherKeyAction::kDispatch;
    default:
      break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return LauncherKeyAction::kDiscard;
  if (ctrlDown || shiftDown) return LauncherKeyAction::kDiscard;
  return LauncherKeyAction::kDispatch;
}
