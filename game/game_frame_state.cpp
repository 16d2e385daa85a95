#include "game/game_frame_state.h"

// Maximising or restoring always ends full screen as well: a function key
// bound to the maximise or restore button can still ask for either while the
// page covers the screen, and the window must not be left half in one mode
// and half in the other.

GameFrameState::Change GameFrameState::Maximize(const ScreenRect& workArea) {
  maximized_ = true;
  fullScreen_ = false;
  Change change;
  change.window = workArea;
  change.showRestoreButton = true;
  change.showMaximizeButton = false;
  return change;
}

GameFrameState::Change GameFrameState::Restore(const ScreenRect& workArea) {
  maximized_ = false;
  fullScreen_ = false;
  // The first restore fixes the rectangle for good, so the window always
  // comes back to the same place however the player moved or sized it.
  if (!restoreRectKnown_) {
    restoreRect_ = RestoreRect(workArea, minGameWidth_, minGameHeight_);
    restoreRectKnown_ = true;
  }
  Change change;
  change.window = restoreRect_;
  change.showRestoreButton = false;
  change.showMaximizeButton = true;
  return change;
}

GameFrameState::Change GameFrameState::EnterFullScreen(const ScreenRect& screen) {
  fullScreen_ = true;
  // Both buttons are reported hidden, like the rest of the chrome, so the
  // flags never bring one of them back over the page.
  Change change;
  change.window = screen;
  change.showChrome = false;
  return change;
}

GameFrameState::Change GameFrameState::LeaveFullScreen(const ScreenRect& workArea) {
  return maximized_ ? Maximize(workArea) : Restore(workArea);
}
