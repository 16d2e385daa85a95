#pragma once

#include <optional>
#include <string>

#include "platform/desktop.h"

// What the launcher frame does in answer to its tray icon.
enum class FrameAction {
  kNothing,
  kRestore,       // first show after a hidden start: place, taskbar entry, show
  kHide,          // hide the frame and its panel
  kShow,          // show the frame and its panel
  kShowExitMenu,  // the one-item menu that offers to quit
};

struct FrameStep {
  FrameAction action = FrameAction::kNothing;
  ScreenPoint placement;  // where to restore, for kRestore
};

// The launcher frame's decisions about hiding and showing, apart from its
// window. `savedPlacement` is set only between a hidden start and the first
// restore.
class LauncherFrameState {
 public:
  // Called once the frame is initialised at `placement`; answers whether it
  // starts hidden.
  bool BeginHidden(bool startHidden, ScreenPoint placement);

  // `frameVisible`: whether the frame is shown now (a minimised frame counts
  // as shown). Each left release and each double-click toggles, so a
  // double-click (release, double-click, release) toggles once overall. A
  // tray icon that no notification area shows restores a hidden start, which
  // would otherwise be unreachable.
  FrameStep OnTrayEvent(TrayEvent event, bool frameVisible);

  const std::optional<ScreenPoint>& SavedPlacement() const { return savedPlacement_; }

 private:
  std::optional<ScreenPoint> savedPlacement_;
};

// The tray icon's tip from the configured `notityTitle` bytes: at most the
// first 63 bytes, as UTF-8, without a character cut in half at the end.
std::string TrayTipText(const std::string& notityTitle);
