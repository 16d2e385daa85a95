#include "game/frame_placement.h"

#include <algorithm>

namespace {

bool LeavesMonitor(const ScreenRect& rect, const ScreenRect& monitor) {
  return rect.x < monitor.x || rect.y < monitor.y ||
         rect.x + rect.width > monitor.x + monitor.width ||
         rect.y + rect.height > monitor.y + monitor.height;
}

}  // namespace

ScreenRect FitToMonitor(const ScreenRect& rect, const ScreenRect& monitor, int minWidth,
                        int minHeight) {
  const int smallestWidth = std::min(minWidth, monitor.width);
  const int smallestHeight = std::min(minHeight, monitor.height);
  const int right = monitor.x + monitor.width;
  const int bottom = monitor.y + monitor.height;
  // The desktop's place is kept as far as the smallest window still fits
  // from there; the title bar never starts above or left of the monitor.
  ScreenRect fit;
  fit.x = std::clamp(rect.x, monitor.x, right - smallestWidth);
  fit.y = std::clamp(rect.y, monitor.y, bottom - smallestHeight);
  fit.width = std::min(rect.width, right - fit.x);
  fit.height = std::min(rect.height, bottom - fit.y);
  return fit;
}

FramePlacement::FramePlacement(int minGameWidth, int minGameHeight)
    : minGameWidth_(minGameWidth), minGameHeight_(minGameHeight),
      state_(minGameWidth, minGameHeight) {}

ScreenRect FramePlacement::ReadWorkArea(const WorkAreaReader& read) {
  // While the desktop holds the window full screen, GDK answers the whole
  // monitor: the last area read outside full screen stands in for it.
  if (desktopFullScreen_ && workArea_) return *workArea_;
  const ScreenRect area = read();
  if (!desktopFullScreen_) workArea_ = area;
  return area;
}

FramePlacement::Step FramePlacement::Place(GameFrameState::Change change) {
  asked_ = change.window;
  Step step;
  step.change = change;
  return step;
}

FramePlacement::Step FramePlacement::Settle(FrameMode target, const WorkAreaReader& workArea) {
  pending_.reset();
  // A desktop that has not said full screen ended may still put back the
  // rectangle it kept from before; the window settles again once it says so.
  settledInFullScreen_ = desktopFullScreen_;
  const ScreenRect area = ReadWorkArea(workArea);
  if (target == FrameMode::kMaximized) return Place(state_.Maximize(area));
  Step step = Place(state_.Restore(area));
  restoredPlace_ = step.change->window;
  return step;
}

FramePlacement::Step FramePlacement::EnterFullScreen(const ScreenRect& screen) {
  pending_.reset();
  settledInFullScreen_ = false;
  askedFullScreen_ = true;
  // The rectangle serves where no window manager takes the request; the
  // request puts the window above the panels where one does.
  Step step = Place(state_.EnterFullScreen(screen));
  step.askFullScreen = true;
  return step;
}

FramePlacement::Step FramePlacement::LeaveFullScreenTo(FrameMode target,
                                                      const WorkAreaReader& workArea) {
  const bool askLeave = askedFullScreen_;
  askedFullScreen_ = false;
  if (desktopFullScreen_) {
    // Placed now, the window would get the whole monitor as its work area
    // and then the rectangle the desktop kept from before full screen.
    Step step;
    step.askLeaveFullScreen = askLeave;
    step.waitForDesktop = !pending_;
    pending_ = target;
    return step;
  }
  Step step = Settle(target, workArea);
  step.askLeaveFullScreen = askLeave;
  return step;
}

FramePlacement::Step FramePlacement::Maximize(const WorkAreaReader& workArea) {
  if (state_.FullScreen()) return LeaveFullScreenTo(FrameMode::kMaximized, workArea);
  return Settle(FrameMode::kMaximized, workArea);
}

FramePlacement::Step FramePlacement::Restore(const WorkAreaReader& workArea) {
  if (state_.FullScreen()) return LeaveFullScreenTo(FrameMode::kRestored, workArea);
  return Settle(FrameMode::kRestored, workArea);
}

FramePlacement::Step FramePlacement::ToggleFullScreen(const ScreenRect& screen,
                                                     const WorkAreaReader& workArea) {
  // While leaving is under way the window is still full screen: the key
  // takes it back there.
  if (pending_ || !state_.FullScreen()) return EnterFullScreen(screen);
  return LeaveFullScreenTo(state_.Maximized() ? FrameMode::kMaximized : FrameMode::kRestored,
                           workArea);
}

FramePlacement::Step FramePlacement::ShowAgain(const ScreenRect& screen,
                                              const WorkAreaReader& workArea) {
  if (pending_) return Settle(*pending_, workArea);
  if (state_.FullScreen()) return EnterFullScreen(screen);
  if (state_.Maximized()) return Settle(FrameMode::kMaximized, workArea);
  // Where the player left the restored window, as the desktop last
  // confirmed it.
  const std::optional<ScreenRect> place = restoredPlace_;
  Step step = Settle(FrameMode::kRestored, workArea);
  if (place) {
    step.change->window = *place;
    asked_ = *place;
    restoredPlace_ = place;
  }
  return step;
}

FramePlacement::Step FramePlacement::OnDesktopFullScreen(bool fullScreen,
                                                        const WorkAreaReader& workArea) {
  desktopFullScreen_ = fullScreen;
  if (fullScreen) return {};
  if (pending_) return Settle(*pending_, workArea);
  if (settledInFullScreen_ && !state_.FullScreen()) {
    return Settle(state_.Maximized() ? FrameMode::kMaximized : FrameMode::kRestored, workArea);
  }
  return {};
}

FramePlacement::Step FramePlacement::OnWaitOver(const WorkAreaReader& workArea) {
  if (!pending_) return {};
  return Settle(*pending_, workArea);
}

FramePlacement::Step FramePlacement::OnConfigured(const ScreenRect& rect,
                                                 const ScreenRect& monitor) {
  if (pending_ || desktopFullScreen_ || state_.FullScreen()) return {};
  if (!state_.Maximized()) restoredPlace_ = rect;
  // Only the answer to the window's own request is examined: where the
  // player moves the window later is the player's business.
  if (!asked_ || rect.width != asked_->width || rect.height != asked_->height) return {};
  const ScreenRect asked = *asked_;
  asked_.reset();
  if ((rect.x == asked.x && rect.y == asked.y) || monitor.width <= 0 || monitor.height <= 0 ||
      !LeavesMonitor(rect, monitor)) {
    return {};
  }
  const ScreenRect fit = FitToMonitor(rect, monitor, minGameWidth_, minGameHeight_);
  // The same mode at the fitted rectangle; asked only once, so a desktop
  // that keeps its own idea is not fought.
  GameFrameState::Change change = state_.Maximized() ? state_.Maximize(fit) : state_.Restore(fit);
  change.window = fit;
  if (!state_.Maximized()) restoredPlace_ = fit;
  Step step;
  step.change = change;
  return step;
}
