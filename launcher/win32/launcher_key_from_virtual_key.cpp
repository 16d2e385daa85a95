/*
 * Function keys are mapped by their offset, VK_F5 to kF1 + 4, which needs kF1 to kF12 to stay
 * consecutive and ascending.
 */
#include "launcher/win32/launcher_key_from_virtual_key.h"

LauncherKey LauncherKeyFromVirtualKey(WPARAM virtualKey) {
  if (virtualKey == VK_RETURN) return LauncherKey::kEnter;
  if (virtualKey == VK_ESCAPE) return LauncherKey::kEscape;
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    return static_cast<LauncherKey>(static_cast<int>(LauncherKey::kF1) +
                                    static_cast<int>(virtualKey - VK_F1));
  }
  return LauncherKey::kOther;
}
