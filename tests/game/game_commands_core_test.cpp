/*
 * Pins down how configured buttons, menu items and keys turn into GameCommand values, and where
 * the settings menu opens. Configuration goes through BindShortcutKeys into twelve slots, which
 * DecideKey then consults for a pressed key. The type tables come first because the shortcut rows
 * assume the same meaning of a type. The tests work on plain values and need no window.
 */
#include "game/game_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using C = GameCommand;

// The picture defaults to 1, so a row names it only when it matters; 0 stands for a button without
// a picture.
GameButton Button(int32_t type, int32_t shortCut, int32_t image = 1) {
  GameButton button;
  button.type = type;
  button.shortCut = shortCut;
  button.image = image;
  return button;
}

MenuItem Menu(int32_t type, int32_t shortCut, std::string title = "") {
  return MenuItem{std::move(title), type, shortCut};
}

// The same number means different things in the two lists: type 1 asks for a restart from the menu
// but gives no command as a button. Numbers with no meaning in a list must give kNone.
TEST(GameCommands, ButtonsAndMenuItemsMapByType) {
  const struct {
    int type;
    C button, menu;
  } cases[] = {
      {0, C::kNone, C::kNone},
      {1, C::kNone, C::kConfirmRestart},  // a link button opens on the press
      {2, C::kNone, C::kConfirmCleanCache},
      {3, C::kNone, C::kToggleFullScreen},
      {4, C::kNone, C::kNone},
      {5, C::kConfirmRestart, C::kNone},
      {6, C::kMaximize, C::kNone},
      {7, C::kMinimize, C::kNone},
      {8, C::kHideToTray, C::kNone},
      {9, C::kNone, C::kNone},
      {10, C::kRestore, C::kNone},
      {11, C::kShowSettingsMenu, C::kNone},
      {12, C::kNone, C::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(CommandForButtonType(c.type), c.button);
    EXPECT_EQ(CommandForMenuType(c.type), c.menu);
  }
}

// The items keep the configuration's order, and each id is 2034 plus the type, so type 4 gives
// 2038. Type 9 has no command yet is still listed. The version joins the title without a space:
// "Ve" and "1.30" become "Ve1.30".
TEST(GameCommands, SettingsMenuShowsVersionAfterItsTypeFourItem) {
  LauncherConfig config;
  config.version = "1.30";
  config.menus = {Menu(1, 0, "Refresh"), Menu(4, 0, "Ve"), Menu(3, 8, "Full"), Menu(9, 0, "Other")};
  std::vector<std::string> shown;
  for (const SettingsMenuItem& item : SettingsMenuItems(config)) {
    shown.push_back(std::to_string(item.commandId) + " " + std::to_string(item.type) + " " +
                    item.caption);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"2035 1 Refresh", "2038 4 Ve1.30", "2037 3 Full",
                                             "2043 9 Other"}));
}

// When two entries claim one key, the one bound later wins, and the order comes from the type, not
// from the place in the list. With type 10 listed before type 5, both on key 2, the key still ends
// up as kRestore.
TEST(GameCommands, ShortcutBindingOrderDecidesWhichCommandAKeyRuns) {
  const struct {
    const char* name;
    std::vector<GameButton> buttons;
    std::vector<MenuItem> menus;
    std::map<int, C> bound;  // function key -> command; all others unbound
  } cases[] = {
      {"packaged configuration", {Button(5, 0), Button(8, 9)}, {Menu(3, 8)},
       {{9, C::kHideToTray}, {8, C::kToggleFullScreen}}},
      {"binding order beats configuration order", {Button(10, 2), Button(5, 2)}, {},
       {{2, C::kRestore}}},
      {"maximise binds after minimise", {Button(6, 4), Button(7, 4)}, {}, {{4, C::kMaximize}}},
      {"menu wins over button", {Button(11, 6)}, {Menu(2, 6)}, {{6, C::kConfirmCleanCache}}},
      {"refresh binds after clean cache", {}, {Menu(1, 1), Menu(2, 1)}, {{1, C::kConfirmRestart}}},
      {"full screen binds last", {}, {Menu(3, 7), Menu(1, 7)}, {{7, C::kToggleFullScreen}}},
      {"links, type 4 and unknown types never bind",
       {Button(1, 1), Button(12, 2), Button(9, 3)}, {Menu(4, 4), Menu(5, 5)}, {}},
      {"only keys 1 to 12", {Button(5, 0), Button(8, 13), Button(7, -1), Button(6, 12)}, {},
       {{12, C::kMaximize}}},
      {"a button without a picture still binds", {Button(8, 3, 0)}, {}, {{3, C::kHideToTray}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherConfig config;
    config.buttons = c.buttons;
    config.menus = c.menus;
    const ShortcutSlots slots = BindShortcutKeys(config);
    for (int key = 1; key <= 12; ++key) {
      SCOPED_TRACE(key);
      const auto it = c.bound.find(key);
      // Slots count from 0 and keys from 1, so F8 is slot 7. Keys missing from the map are checked
      // for kNone, which catches a stray binding as well as a lost one.
      EXPECT_EQ(slots[key - 1], it == c.bound.end() ? C::kNone : it->second);
    }
  }
}

TEST(GameCommands, EveryFunctionKeyIsConsumedAndF8AlwaysTogglesFullScreen) {
  ShortcutSlots slots;
  // Every slot gets a value first, so that the keys not set below count as unbound.
  slots.fill(C::kNone);
  slots[2] = C::kMinimize;    // F3
  slots[7] = C::kHideToTray;  // F8, never run through its slot
  slots[11] = C::kRestore;    // F12
  const struct {
    const char* name;
    int key;
    bool consume;
    C command;
  } cases[] = {
      {"F3 bound", 3, true, C::kMinimize},
      {"F8 toggles full screen", 8, true, C::kToggleFullScreen},
      {"F12 bound", 12, true, C::kRestore},
      {"F5 unbound, still kept from the page", 5, true, C::kNone},
      {"F1 unbound", 1, true, C::kNone},
      {"Enter, Escape and other keys go to the page", 0, false, C::kNone},
      {"not a function key", 13, false, C::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 7 holds a different command on purpose: if F8 were looked up like the other keys, its
    // row would give kHideToTray. Key 0 stands for a key that is no function key.
    const KeyDecision decision = DecideKey(c.key, slots);
    EXPECT_EQ(decision.consume, c.consume);
    EXPECT_EQ(decision.command, c.command);
  }
}

TEST(GameCommands, TitleDoubleClickTogglesMaximiseOnlyWithinTheTitleBand) {
  // A window whose top is at y 100, with a title bar 27 pixels high.
  const struct {
    const char* what;
    FrameMode mode;
    int pointerY;
    C command;
  } cases[] = {
      {"maximised, in the band", FrameMode::kMaximized, 110, C::kRestore},
      {"restored, in the band", FrameMode::kRestored, 110, C::kMaximize},
      {"restored, just below the top", FrameMode::kRestored, 101, C::kMaximize},
      {"restored, just above the band's bottom", FrameMode::kRestored, 126, C::kMaximize},
      {"on the top edge", FrameMode::kRestored, 100, C::kNone},
      {"on the band's bottom", FrameMode::kMaximized, 127, C::kNone},
      {"in the page", FrameMode::kMaximized, 300, C::kNone},
      {"full screen, in the band", FrameMode::kFullScreen, 110, C::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both ends of the band are excluded: with the top at 100 and a height of 27, the rows 101 to
    // 126 count, while 100 and 127 do not. Full screen gives no command even inside the band.
    EXPECT_EQ(TitleDoubleClickCommand(c.mode, 100, c.pointerY, 27), c.command);
  }
}

// The menu takes the button's left edge and starts one pixel below its bottom: 225 + 26 + 1 = 252.
TEST(GameCommands, TheSettingsMenuOpensJustUnderItsButton) {
  const ScreenPoint at = SettingsMenuPoint({1780, 0, 28, 26});
  EXPECT_EQ(at.x, 1780);
  EXPECT_EQ(at.y, 27);
  const ScreenPoint restored = SettingsMenuPoint({1037, 225, 28, 26});
  EXPECT_EQ(restored.x, 1037);
  EXPECT_EQ(restored.y, 252);
}

}  // namespace
