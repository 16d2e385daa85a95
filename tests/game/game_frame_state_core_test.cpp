#include "game/game_frame_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr ScreenRect kWorkArea{0, 0, 1920, 1040};
constexpr ScreenRect kScreen{0, 0, 1920, 1080};

std::string Text(const ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The visible outcome of a change, as one line.
std::string Text(const GameFrameState::Change& change) {
  return Text(change.window) + (change.showChrome ? " chrome" : "") +
         (change.showMaximizeButton ? " max" : "") + (change.showRestoreButton ? " restore" : "");
}

TEST(GameFrameState, MaximiseAndRestoreSwapTheirButtons) {
  GameFrameState state(1000, 630);
  EXPECT_EQ(Text(state.Maximize(kWorkArea)), "0,0 1920x1040 chrome restore");
  EXPECT_EQ(state.Mode(), FrameMode::kMaximized);
  EXPECT_FALSE(state.RestoreRectKnown());
  EXPECT_EQ(Text(state.Restore(kWorkArea)), "460,205 1000x630 chrome max");
  EXPECT_EQ(state.Mode(), FrameMode::kRestored);
  EXPECT_TRUE(state.RestoreRectKnown());
}

TEST(GameFrameState, RestoreRectangleIsFixedAtTheFirstRestore) {
  GameFrameState state(1000, 630);
  state.Maximize(kWorkArea);
  state.Restore(kWorkArea);
  // A later work area of another size (a panel moved, a monitor changed)
  // does not move the restored window.
  const ScreenRect otherWorkArea{0, 0, 1280, 700};
  state.Maximize(otherWorkArea);
  EXPECT_EQ(Text(state.Restore(otherWorkArea).window), "460,205 1000x630");
  EXPECT_EQ(Text(state.RestoreRectangle()), "460,205 1000x630");
}

TEST(GameFrameState, FullScreenReturnsToTheModeItWasEnteredFrom) {
  const struct {
    const char* name;
    bool restoredFirst;
    const char* back;
  } cases[] = {
      {"from maximised", false, "0,0 1920x1040 chrome restore"},
      {"from restored", true, "460,205 1000x630 chrome max"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFrameState state(1000, 630);
    state.Maximize(kWorkArea);
    if (c.restoredFirst) state.Restore(kWorkArea);
    const bool wasMaximized = state.Maximized();

    EXPECT_EQ(Text(state.EnterFullScreen(kScreen)), "0,0 1920x1080");
    EXPECT_TRUE(state.FullScreen());
    EXPECT_EQ(state.Mode(), FrameMode::kFullScreen);
    EXPECT_EQ(state.Maximized(), wasMaximized);

    EXPECT_EQ(Text(state.LeaveFullScreen(kWorkArea)), c.back);
    EXPECT_FALSE(state.FullScreen());
    EXPECT_EQ(state.Maximized(), wasMaximized);
    // Leaving to maximised never computes a restore rectangle early.
    EXPECT_EQ(state.RestoreRectKnown(), c.restoredFirst);
  }
}

TEST(GameFrameState, MaximiseOrRestoreDuringFullScreenLeavesIt) {
  // A function key bound to the maximise or restore button still works
  // while the page covers the screen.
  GameFrameState state(1000, 630);
  state.Maximize(kWorkArea);
  state.EnterFullScreen(kScreen);
  EXPECT_EQ(Text(state.Restore(kWorkArea)), "460,205 1000x630 chrome max");
  EXPECT_EQ(state.Mode(), FrameMode::kRestored);
  state.EnterFullScreen(kScreen);
  EXPECT_EQ(Text(state.Maximize(kWorkArea)), "0,0 1920x1040 chrome restore");
  EXPECT_EQ(state.Mode(), FrameMode::kMaximized);
}

}  // namespace
