/*
 * Feeds a table of GDK keyvals through LauncherKeyFromGdk and passes the result, with the Ctrl and
 * Shift states, to FilterLauncherKey, then compares the action returned with the one in the row.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "launcher/gtk/launcher_key_from_gdk.h"

namespace {

TEST(FilterLauncherKey, GdkKeysEnterAndEscapeAlwaysPassFunctionKeysAndCombinationsAreSwallowed) {
  using enum LauncherKeyAction;
  // Shift changes the keyval itself, not just the flag: GDK reports Shift+Tab as
  // GDK_KEY_ISO_Left_Tab and Shift+A as GDK_KEY_A, so these rows use the keyvals a real event
  // would carry.
  const struct {
    const char* name;
    unsigned keyval;
    bool ctrl, shift;
    LauncherKeyAction action;
  } cases[] = {
      {"Enter", GDK_KEY_Return, false, false, kDispatch},
      {"keypad Enter", GDK_KEY_KP_Enter, false, false, kDispatch},
      {"Escape", GDK_KEY_Escape, false, false, kDispatch},
      {"Ctrl+Enter", GDK_KEY_Return, true, false, kDispatch},
      {"Shift+Escape", GDK_KEY_Escape, false, true, kDispatch},
      {"Ctrl+Shift+Escape", GDK_KEY_Escape, true, true, kDispatch},
      {"F1", GDK_KEY_F1, false, false, kDiscard},
      {"F5", GDK_KEY_F5, false, false, kDiscard},
      {"F12", GDK_KEY_F12, false, false, kDiscard},
      {"F13 is not among them", GDK_KEY_F13, false, false, kDispatch},
      {"Ctrl+N", GDK_KEY_n, true, false, kDiscard},
      {"Shift+A", GDK_KEY_A, false, true, kDiscard},
      {"Shift+Tab", GDK_KEY_ISO_Left_Tab, false, true, kDiscard},
      {"plain letter", GDK_KEY_a, false, false, kDispatch},
      {"Tab", GDK_KEY_Tab, false, false, kDispatch},
      {"space", GDK_KEY_space, false, false, kDispatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilterLauncherKey(LauncherKeyFromGdk(c.keyval), c.ctrl, c.shift), c.action);
  }
}

}  // namespace
