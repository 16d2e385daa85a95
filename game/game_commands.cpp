#include "game/game_commands.h"

#include <cstdint>
#include <utility>

namespace {

// Base plus a configured type. Types are the operator's numbers and may be
// anything; the id wraps rather than overflow.
int CommandId(int base, int32_t type) {
  return static_cast<int>(static_cast<uint32_t>(base) + static_cast<uint32_t>(type));
}

}  // namespace

GameCommand CommandForButtonType(int type) {
  switch (type) {
    case kCloseButton: return GameCommand::kConfirmRestart;
    case kMaximizeButton: return GameCommand::kMaximize;
    case kMinimizeButton: return GameCommand::kMinimize;
    case kBossKeyButton: return GameCommand::kHideToTray;
    case kRestoreButton: return GameCommand::kRestore;
    case kSettingsButton: return GameCommand::kShowSettingsMenu;
    default: return GameCommand::kNone;
  }
}

GameCommand CommandForMenuType(int type) {
  switch (type) {
    case kRefreshMenuItem: return GameCommand::kConfirmRestart;
    case kCleanCacheMenuItem: return GameCommand::kConfirmCleanCache;
    case kFullScreenMenuItem: return GameCommand::kToggleFullScreen;
    default: return GameCommand::kNone;
  }
}

std::vector<SettingsMenuItem> SettingsMenuItems(const LauncherConfig& config) {
  std::vector<SettingsMenuItem> items;
  items.reserve(config.menus.size());
  for (const MenuItem& menu : config.menus) {
    SettingsMenuItem item;
    item.commandId = CommandId(kMenuCommandIdBase, menu.type);
    item.type = menu.type;
    item.caption = menu.title;
    if (menu.type == kVersionMenuItem) item.caption += config.version;
    items.push_back(std::move(item));
  }
  return items;
}

ShortcutSlots BindShortcutKeys(const LauncherConfig& config) {
  ShortcutSlots slots;
  slots.fill(GameCommand::kNone);
  auto bind = [&slots](int32_t shortCut, GameCommand command) {
    if (shortCut >= 1 && shortCut <= 12) slots[static_cast<size_t>(shortCut) - 1] = command;
  };
  // The order is part of the behaviour: a later binding overwrites an
  // earlier one, so the menu wins over the buttons, and among the buttons
  // the order of types decides, not the order of the configuration.
  static constexpr int kButtonOrder[] = {kCloseButton,    kBossKeyButton,  kSettingsButton,
                                         kMinimizeButton, kMaximizeButton, kRestoreButton};
  static constexpr int kMenuOrder[] = {kCleanCacheMenuItem, kRefreshMenuItem, kFullScreenMenuItem};
  for (int type : kButtonOrder) {
    for (const GameButton& button : config.buttons) {
      if (button.type == type) bind(button.shortCut, CommandForButtonType(type));
    }
  }
  for (int type : kMenuOrder) {
    for (const MenuItem& menu : config.menus) {
      if (menu.type == type) bind(menu.shortCut, CommandForMenuType(type));
    }
  }
  return slots;
}

KeyDecision DecideKey(int functionKey, const ShortcutSlots& slots) {
  if (functionKey < 1 || functionKey > 12) return {};
  // F8 is the full-screen key whatever is bound to it, so full screen can
  // always be left again.
  if (functionKey == 8) return {true, GameCommand::kToggleFullScreen};
  return {true, slots[static_cast<size_t>(functionKey) - 1]};
}

GameCommand TitleDoubleClickCommand(FrameMode mode, int windowTop, int pointerY,
                                    int titleHeight) {
  if (mode == FrameMode::kFullScreen || !InTitleBand(windowTop, pointerY, titleHeight)) {
    return GameCommand::kNone;
  }
  return mode == FrameMode::kMaximized ? GameCommand::kRestore : GameCommand::kMaximize;
}

ScreenPoint SettingsMenuPoint(const ScreenRect& button) {
  return {button.x, button.y + button.height + 1};
}
