#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/game_frame.h"
#include "package/launcher_config.h"

// What the game window's title-bar buttons, settings menu and function keys
// ask for, apart from the window.

// Control and command ids: the page control, the logo, title-bar buttons
// (base + button type), settings-menu items (base + menu type) and the tray
// menu's exit item.
inline constexpr int kGameBrowserId = 170;
inline constexpr int kGameLogoId = 300;
inline constexpr int kTitleButtonIdBase = 180;
inline constexpr int kMenuCommandIdBase = 2034;
inline constexpr int kTrayExitCommandId = 1234;

// Title-bar button types with a meaning of their own.
inline constexpr int kLinkButton = 1;
inline constexpr int kCloseButton = 5;
inline constexpr int kMaximizeButton = 6;
inline constexpr int kMinimizeButton = 7;
inline constexpr int kBossKeyButton = 8;
inline constexpr int kRestoreButton = 10;
inline constexpr int kSettingsButton = 11;
inline constexpr int kRechargeButton = 12;

// Settings-menu item types.
inline constexpr int kRefreshMenuItem = 1;
inline constexpr int kCleanCacheMenuItem = 2;
inline constexpr int kFullScreenMenuItem = 3;
inline constexpr int kVersionMenuItem = 4;

enum class GameCommand {
  kNone,
  kConfirmRestart,     // close button, menu type 1
  kMaximize,           // button type 6
  kMinimize,           // button type 7
  kHideToTray,         // button type 8 (the boss key)
  kRestore,            // button type 10
  kShowSettingsMenu,   // button type 11
  kConfirmCleanCache,  // menu type 2
  kToggleFullScreen,   // menu type 3, and F8 always
};

// What a click on a button of `type` does. Link buttons (1 and 12) open
// their address on the press and do nothing on the click; unknown types
// nothing at all.
GameCommand CommandForButtonType(int type);
// What a settings-menu item of `type` does; type 4 and unknown types nothing.
GameCommand CommandForMenuType(int type);

// One item of the settings menu: command id 2034 + type and its caption as
// configured bytes (type 4: `title` followed by `version`, kept whole).
struct SettingsMenuItem {
  int commandId = 0;
  int type = 0;
  std::string caption;
};
std::vector<SettingsMenuItem> SettingsMenuItems(const LauncherConfig& config);

// One slot per function key, F1 (index 0) to F12 (index 11).
using ShortcutSlots = std::array<GameCommand, 12>;

// Fills the slots from the configured `shortCut` numbers (1..12), in this
// order, later bindings overwriting earlier ones: the buttons of types 5, 8,
// 11, 7, 6 and 10, then the menu items of types 2, 1 and 3. Every configured
// button counts, whether or not a picture made it a button. Link buttons and
// menu items of type 4 and above are never bound.
ShortcutSlots BindShortcutKeys(const LauncherConfig& config);

// What a key press does in the game window.
struct KeyDecision {
  bool consume = false;  // the page never sees the key
  GameCommand command = GameCommand::kNone;
};

// `functionKey` is 1..12 for F1..F12 and 0 for any other key. Every
// function key is consumed; F8 always toggles full screen, whatever slot 8
// holds; any other bound key runs its slot. Other keys (Enter and Escape
// among them) go on to the page.
KeyDecision DecideKey(int functionKey, const ShortcutSlots& slots);

// What a left double-click at screen y `pointerY` asks of a window in `mode`
// whose top is `windowTop`: within the title band, a maximised window is
// restored and a restored one maximised (over a title-bar button as well);
// nothing in full screen or outside the band.
GameCommand TitleDoubleClickCommand(FrameMode mode, int windowTop, int pointerY, int titleHeight);

// Where the settings menu opens: its top-left corner just under the
// settings button's left corner (`button` on the screen).
ScreenPoint SettingsMenuPoint(const ScreenRect& button);
