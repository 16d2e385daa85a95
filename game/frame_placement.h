#pragma once

#include <functional>
#include <optional>

#include "game/game_frame_state.h"

// Reads the desktop's work area at the moment it is called.
using WorkAreaReader = std::function<ScreenRect()>;

// When and where the game window goes, decided from what the desktop
// confirms rather than from what the window asked for. Desktops take their
// time and have their say: a window manager ends full screen a while after
// it was asked to and then puts back the rectangle the window had before;
// while a window of ours is full screen GDK gives the whole monitor as the
// work area; a desktop may place a window elsewhere than asked. So:
// - leaving full screen asks the desktop first, and the window takes its
//   maximised or restored rectangle once the desktop says full screen has
//   ended (or a bounded wait is over);
// - the work area is read only while the desktop does not hold the window
//   full screen; the last one read so stands in meanwhile;
// - a window shown again after hiding takes its mode's rectangle; a
//   full-screen rectangle is never a place to come back to;
// - a window the desktop put elsewhere than asked, so that it leaves its
//   monitor (desktops that give no work area do so), is fitted to that
//   monitor with its title bar on screen.
class FramePlacement {
 public:
  FramePlacement(int minGameWidth, int minGameHeight);

  // What the window does now, in this order: ask the desktop to end or to
  // begin full screen, apply `change` (buttons, chrome, rectangle), and
  // start the bounded wait for the desktop (then `OnWaitOver`).
  struct Step {
    bool askLeaveFullScreen = false;
    bool askFullScreen = false;
    std::optional<GameFrameState::Change> change;
    bool waitForDesktop = false;
  };

  // The modes as the player asks for them. Maximising or restoring in full
  // screen leaves it.
  Step Maximize(const WorkAreaReader& workArea);
  Step Restore(const WorkAreaReader& workArea);
  // `screen`: the primary monitor.
  Step ToggleFullScreen(const ScreenRect& screen, const WorkAreaReader& workArea);
  // The window is shown again after it was hidden, in the mode it had.
  Step ShowAgain(const ScreenRect& screen, const WorkAreaReader& workArea);

  // The desktop now holds the window full screen, or no longer does.
  Step OnDesktopFullScreen(bool fullScreen, const WorkAreaReader& workArea);
  // The bounded wait ended without the desktop's word.
  Step OnWaitOver(const WorkAreaReader& workArea);
  // The window's rectangle as the desktop configured it, and the monitor
  // that holds it.
  Step OnConfigured(const ScreenRect& rect, const ScreenRect& monitor);

  const GameFrameState& State() const { return state_; }
  // Whether a mode change waits for the desktop to leave full screen.
  bool Waiting() const { return pending_.has_value(); }

 private:
  ScreenRect ReadWorkArea(const WorkAreaReader& read);
  Step EnterFullScreen(const ScreenRect& screen);
  Step LeaveFullScreenTo(FrameMode target, const WorkAreaReader& workArea);
  Step Settle(FrameMode target, const WorkAreaReader& workArea);
  Step Place(GameFrameState::Change change);

  int minGameWidth_;
  int minGameHeight_;
  GameFrameState state_;
  bool desktopFullScreen_ = false;  // as the desktop last said
  bool askedFullScreen_ = false;    // asked for and not asked to end since
  bool settledInFullScreen_ = false;  // settled before the desktop left it
  std::optional<FrameMode> pending_;        // settled once full screen ends
  std::optional<ScreenRect> workArea_;      // last read outside full screen
  std::optional<ScreenRect> restoredPlace_;  // the restored window, as confirmed
  std::optional<ScreenRect> asked_;         // the last rectangle asked for
};

// `rect` moved and cut down so that it lies on `monitor` with its title bar
// on screen, never below the smallest size (itself at most the monitor).
ScreenRect FitToMonitor(const ScreenRect& rect, const ScreenRect& monitor, int minWidth,
                        int minHeight);
