/*
 * Checks which keys FilterLauncherKey lets through, given the key and the state of Ctrl and Shift.
 * Enter and Escape are dispatched whatever is held, function keys are discarded even alone, and
 * other keys are discarded only together with Ctrl or Shift.
 */
#include <gtest/gtest.h>

#include "launcher/launcher_key_filter.h"

namespace {

TEST(FilterLauncherKey, EnterAndEscapeAlwaysPassFunctionKeysAndCombinationsAreSwallowed) {
  using enum LauncherKeyAction;
  // The order of the rules matters: Ctrl+Enter is also a combination, so the test for Enter and
  // Escape has to win over the one for held modifiers.
  const struct {
    const char* name;
    LauncherKey key;
    bool ctrl, shift;
    LauncherKeyAction action;
  } cases[] = {
      {"Enter", LauncherKey::kEnter, false, false, kDispatch},
      {"Escape", LauncherKey::kEscape, false, false, kDispatch},
      {"Ctrl+Enter", LauncherKey::kEnter, true, false, kDispatch},
      {"Shift+Enter", LauncherKey::kEnter, false, true, kDispatch},
      {"Ctrl+Shift+Escape", LauncherKey::kEscape, true, true, kDispatch},
      {"F1", LauncherKey::kF1, false, false, kDiscard},
      {"F4 (Alt+F4 as well: Alt is no filter's business)", LauncherKey::kF4, false, false, kDiscard},
      {"F10", LauncherKey::kF10, false, false, kDiscard},
      {"F12", LauncherKey::kF12, false, false, kDiscard},
      {"Ctrl+F5", LauncherKey::kF5, true, false, kDiscard},
      {"Ctrl+letter", LauncherKey::kOther, true, false, kDiscard},
      {"Shift+letter", LauncherKey::kOther, false, true, kDiscard},
      {"plain letter", LauncherKey::kOther, false, false, kDispatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilterLauncherKey(c.key, c.ctrl, c.shift), c.action);
  }
}

}  // namespace
