#include "game/frame_placement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 1920 x 1080 monitor with a 40-pixel panel along its top.
constexpr ScreenRect kScreen{0, 0, 1920, 1080};
constexpr ScreenRect kWorkArea{0, 40, 1920, 1040};

std::string Text(const ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Everything a step asks of the window, as one line.
std::string Text(const FramePlacement::Step& step) {
  std::string text;
  if (step.askLeaveFullScreen) text += "leave ";
  if (step.askFullScreen) text += "full ";
  if (step.change) {
    text += Text(step.change->window);
    if (step.change->showChrome) text += " chrome";
    if (step.change->showMaximizeButton) text += " max";
    if (step.change->showRestoreButton) text += " restore";
  }
  if (step.waitForDesktop) text += "wait";
  return text;
}

// The desktop as GDK reports it: while it holds the window full screen the
// work area reads as the whole monitor.
struct DesktopView {
  bool fullScreen = false;
  ScreenRect workArea = kWorkArea;
  int reads = 0;
  WorkAreaReader Reader() {
    return [this] {
      ++reads;
      return fullScreen ? kScreen : workArea;
    };
  }
};

// Public: the table of one test scripts the fixture.
class FramePlacementTest : public testing::Test {
 public:
  // The desktop takes the window full screen or lets it go.
  std::string DesktopSays(bool fullScreen) {
    desktop_.fullScreen = fullScreen;
    return Text(placement_.OnDesktopFullScreen(fullScreen, desktop_.Reader()));
  }
  std::string Toggle() { return Text(placement_.ToggleFullScreen(kScreen, desktop_.Reader())); }
  std::string Configured(const ScreenRect& rect, const ScreenRect& monitor = kScreen) {
    return Text(placement_.OnConfigured(rect, monitor));
  }

  DesktopView desktop_;
  FramePlacement placement_{1000, 630};
};

TEST_F(FramePlacementTest, LeavingFullScreenWaitsForTheDesktopAndTakesTheRealWorkArea) {
  const struct {
    const char* name;
    bool restoreKey;       // a key bound to restore, pressed in full screen
    bool desktopAnswers;   // else the bounded wait ends it
    const char* settled;
  } cases[] = {
      {"F8 back to maximised", false, true, "0,40 1920x1040 chrome restore"},
      {"restore key, the first restore", true, true, "460,205 1000x630 chrome max"},
      {"F8, the desktop never answers", false, false, "0,40 1920x1040 chrome restore"},
      {"restore key, the desktop never answers", true, false, "460,205 1000x630 chrome max"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_ = DesktopView{};
    placement_ = FramePlacement(1000, 630);
    EXPECT_EQ(Text(placement_.Maximize(desktop_.Reader())), "0,40 1920x1040 chrome restore");
    EXPECT_EQ(Toggle(), "full 0,0 1920x1080");
    EXPECT_EQ(DesktopSays(true), "");

    const std::string asked = c.restoreKey ? Text(placement_.Restore(desktop_.Reader())) : Toggle();
    // Nothing is placed while the desktop still holds the window full
    // screen: it would take the whole monitor for the work area.
    EXPECT_EQ(asked, "leave wait");
    EXPECT_TRUE(placement_.Waiting());
    EXPECT_TRUE(placement_.State().FullScreen());

    const std::string settled =
        c.desktopAnswers ? DesktopSays(false) : Text(placement_.OnWaitOver(desktop_.Reader()));
    EXPECT_EQ(settled, c.settled);
    EXPECT_FALSE(placement_.Waiting());
    EXPECT_FALSE(placement_.State().FullScreen());
    EXPECT_EQ(placement_.State().Maximized(), !c.restoreKey);
  }
}

TEST_F(FramePlacementTest, ADesktopThatLetsGoLateGetsTheRectangleAgain) {
  // A window manager that ends full screen after the wait puts back the
  // rectangle it kept from before; the window settles once more.
  placement_.Maximize(desktop_.Reader());
  Toggle();
  DesktopSays(true);
  Toggle();
  EXPECT_EQ(Text(placement_.OnWaitOver(desktop_.Reader())), "0,40 1920x1040 chrome restore");
  EXPECT_EQ(DesktopSays(false), "0,40 1920x1040 chrome restore");
  EXPECT_EQ(DesktopSays(false), "");
}

TEST_F(FramePlacementTest, WithoutAWindowManagerFullScreenComesAndGoesAtOnce) {
  placement_.Maximize(desktop_.Reader());
  placement_.Restore(desktop_.Reader());
  // Nobody ever says full screen began.
  EXPECT_EQ(Toggle(), "full 0,0 1920x1080");
  EXPECT_EQ(Toggle(), "leave 460,205 1000x630 chrome max");
  EXPECT_FALSE(placement_.Waiting());
}

TEST_F(FramePlacementTest, F8DuringTheWaitGoesBackToFullScreen) {
  placement_.Maximize(desktop_.Reader());
  Toggle();
  DesktopSays(true);
  EXPECT_EQ(Toggle(), "leave wait");
  EXPECT_EQ(Toggle(), "full 0,0 1920x1080");
  EXPECT_FALSE(placement_.Waiting());
  // The desktop's answer to the first key changes nothing now.
  EXPECT_EQ(DesktopSays(false), "");
  EXPECT_TRUE(placement_.State().FullScreen());
}

TEST_F(FramePlacementTest, ShownAgainInItsModeNeverAtAFullScreenRectangle) {
  const struct {
    const char* name;
    void (*before)(FramePlacementTest&);
    const char* shown;
  } cases[] = {
      {"maximised", [](FramePlacementTest&) {}, "0,40 1920x1040 chrome restore"},
      {"restored and moved by the player",
       [](FramePlacementTest& t) {
         t.placement_.Restore(t.desktop_.Reader());
         t.Configured({460, 205, 1000, 630});
         t.Configured({100, 120, 1000, 630});
       },
       "100,120 1000x630 chrome max"},
      {"restored after a full-screen round trip",
       [](FramePlacementTest& t) {
         t.placement_.Restore(t.desktop_.Reader());
         t.Configured({460, 205, 1000, 630});
         t.Toggle();
         t.DesktopSays(true);
         t.Configured({0, 0, 1920, 1080});
         t.Toggle();
         t.DesktopSays(false);
         t.Configured({460, 205, 1000, 630});
       },
       "460,205 1000x630 chrome max"},
      {"full screen, let go by the desktop while hidden",
       [](FramePlacementTest& t) {
         t.Toggle();
         t.DesktopSays(true);
         t.Configured({0, 0, 1920, 1080});
         t.DesktopSays(false);
       },
       "full 0,0 1920x1080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_ = DesktopView{};
    placement_ = FramePlacement(1000, 630);
    placement_.Maximize(desktop_.Reader());
    c.before(*this);
    EXPECT_EQ(Text(placement_.ShowAgain(kScreen, desktop_.Reader())), c.shown);
  }
}

TEST_F(FramePlacementTest, AWindowPutElsewhereIsFittedToItsMonitorOnce) {
  const struct {
    const char* name;
    bool restored;
    ScreenRect configured;
    const char* fitted;
  } cases[] = {
      // No work area: the whole monitor was asked for, the desktop put the
      // window down and to the right of where it was asked.
      {"maximised, moved off the screen", false, {32, 64, 1920, 1080},
       "32,64 1888x1016 chrome restore"},
      {"maximised where asked", false, {0, 0, 1920, 1080}, ""},
      // A tiling desktop gives its own size: that is the window's size.
      {"maximised into a tile", false, {2, 48, 1916, 1030}, ""},
      {"restored, moved past the corner", true, {1500, 900, 1000, 630},
       "920,450 1000x630 chrome max"},
      {"restored, title bar above the screen", true, {460, -20, 1000, 630},
       "460,0 1000x630 chrome max"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_ = DesktopView{};
    desktop_.workArea = kScreen;
    placement_ = FramePlacement(1000, 630);
    placement_.Maximize(desktop_.Reader());
    if (c.restored) placement_.Restore(desktop_.Reader());
    EXPECT_EQ(Configured(c.configured), c.fitted);
    // Asked once: a desktop that keeps its own idea is not fought, and
    // where the player moves the window later is the player's business.
    EXPECT_EQ(Configured(c.configured), "");
  }
}

}  // namespace
