/*
 * Checks the mapping from Windows virtual-key codes to LauncherKey, where a key without a value of
 * its own becomes kOther.
 */
#include <gtest/gtest.h>

#include "launcher/win32/launcher_key_from_virtual_key.h"

namespace {

TEST(LauncherKeyFromVirtualKey, EnterEscapeAndTheTwelveFunctionKeysAreToldApart) {
  // VK_F13 directly follows VK_F12, so its row catches a function-key range that reaches one too
  // far; F1 and F12 pin both ends.
  const struct {
    const char* name;
    WPARAM virtualKey;
    LauncherKey key;
  } cases[] = {
      {"Enter", VK_RETURN, LauncherKey::kEnter},
      {"Escape", VK_ESCAPE, LauncherKey::kEscape},
      {"F1", VK_F1, LauncherKey::kF1},
      {"F4", VK_F4, LauncherKey::kF4},
      {"F10, a system key", VK_F10, LauncherKey::kF10},
      {"F12", VK_F12, LauncherKey::kF12},
      {"F13 is not among them", VK_F13, LauncherKey::kOther},
      {"a letter", 'N', LauncherKey::kOther},
      {"Tab", VK_TAB, LauncherKey::kOther},
      {"space", VK_SPACE, LauncherKey::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LauncherKeyFromVirtualKey(c.virtualKey), c.key);
  }
}

}  // namespace
