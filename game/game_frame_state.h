#pragma once

#include "game/game_frame.h"
#include "platform/desktop.h"

// The modes of the game window (restored, maximised, full screen) and the
// rectangle each transition puts the window at. Maximised is not the
// desktop's maximised state: the window is simply given the work area. Full
// screen is entered from either other mode and remembers it (`Maximized`
// keeps its value meanwhile). The restored rectangle is computed once, at
// the first restore, and never updated: every later restore returns there.
class GameFrameState {
 public:
  GameFrameState(int minGameWidth, int minGameHeight)
      : minGameWidth_(minGameWidth), minGameHeight_(minGameHeight) {}

  // What a transition asks of the window.
  struct Change {
    ScreenRect window;           // the window's new rectangle
    bool showMaximizeButton = false;
    bool showRestoreButton = false;
    bool showChrome = true;      // title-bar buttons and logo (hidden in full screen)
  };

  Change Maximize(const ScreenRect& workArea);
  Change Restore(const ScreenRect& workArea);
  // `screen`: the primary monitor's rectangle.
  Change EnterFullScreen(const ScreenRect& screen);
  // Back to maximised or to the restored rectangle.
  Change LeaveFullScreen(const ScreenRect& workArea);

  bool Maximized() const { return maximized_; }
  bool FullScreen() const { return fullScreen_; }
  FrameMode Mode() const {
    return fullScreen_ ? FrameMode::kFullScreen
                       : (maximized_ ? FrameMode::kMaximized : FrameMode::kRestored);
  }
  bool RestoreRectKnown() const { return restoreRectKnown_; }
  const ScreenRect& RestoreRectangle() const { return restoreRect_; }

 private:
  int minGameWidth_;
  int minGameHeight_;
  bool maximized_ = false;
  bool fullScreen_ = false;
  bool restoreRectKnown_ = false;
  ScreenRect restoreRect_;
};
