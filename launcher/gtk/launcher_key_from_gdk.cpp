/*
 * Translates GDK key values into launcher keys, folding three Enter keys into one.
 */
#include "launcher/gtk/launcher_key_from_gdk.h"

#include <gdk/gdkkeysyms.h>

LauncherKey LauncherKeyFromGdk(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return LauncherKey::kEnter;
    case GDK_KEY_Escape:
      return LauncherKey::kEscape;
    default:
      break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
    // Needs kF1 to kF12 consecutive in the enum: GDK_KEY_F3 gives kF1 + 2.
    return static_cast<LauncherKey>(static_cast<int>(LauncherKey::kF1) + (keyval - GDK_KEY_F1));
  }
  return LauncherKey::kOther;
}
