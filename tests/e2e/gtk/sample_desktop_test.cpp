// The sample package's game window on the desktops players run it on (see
// sample_game_run.h): Xfce's window manager and panel, a bare X server with
// only a notification area, one with neither. Full screen, the boss key and
// the notification area must leave the window where the player can reach
// it, laid out at the size the desktop gave it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sample_game_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// Xfce's panel takes the top 40 pixels.
constexpr int kPanelHeight = 40;
constexpr int kWorkHeight = 1080 - kPanelHeight;
// The sample's minGameWidth x minGameHeight centred in the work area's size,
// measured from the screen's corner.
constexpr int kRestoredX = (1920 - 1000) / 2, kRestoredY = (kWorkHeight - 630) / 2;

// A page of one colour that never paints itself again once shown; it
// reports its size.
constexpr uint32_t kStillColor = 0x2A6F3B;
const char* const kStillPage = "/game/still.html";
const char* const kStillBody = R"(<!DOCTYPE html><html><body style="margin:0;background:#2a6f3b">
<script>
  function report() { new Image().src = '/report?page=still.html&size=' + innerWidth + 'x' + innerHeight; }
  addEventListener('resize', report);
  report();
</script></body></html>)";
// GTK's window background, which shows where nothing is painted.
constexpr uint32_t kBackground = 0xF6F5F4;

// A game page of one colour whose full-screen button is the whole page: a
// click asks for full screen. It reports the click, its size and whether it
// holds a full-screen element; each report is a fresh address, so none is
// cached.
constexpr uint32_t kFullColor = 0x8A2BE2;
const char* const kFullPage = "/game/full.html";
const char* const kFullBody = R"(<!DOCTYPE html><html><body style="margin:0;background:#8a2be2">
<script>
  var count = 0;
  function report(what) { new Image().src = '/report?page=full.html&' + what + '&n=' + ++count; }
  function size() { report('size=' + innerWidth + 'x' + innerHeight); }
  addEventListener('resize', size);
  document.addEventListener('click', function () {
    report('click=1');
    document.documentElement.requestFullscreen();
  });
  document.addEventListener('fullscreenchange', function () {
    report('full=' + (document.fullscreenElement ? 1 : 0));
  });
  size();
</script></body></html>)";

class SampleDesktopTest : public SampleGameRunTest {
 protected:
  void SetUp() override {
    SampleGameRunTest::SetUp();
    HttpTestRoute still;
    still.body = kStillBody;
    still.contentType = "text/html; charset=utf-8";
    site_.SetRoute(kStillPage, still);
    HttpTestRoute full;
    full.body = kFullBody;
    full.contentType = "text/html; charset=utf-8";
    site_.SetRoute(kFullPage, full);
  }

  // Waits (10 s at most) for a request since `first` that starts with
  // `prefix`; answers whether one came.
  bool WaitForRequestSince(size_t first, const std::string& prefix) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (RequestsSince(first, prefix).empty()) {
      if (Clock::now() >= deadline) return false;
      SleepMs(100);
    }
    return true;
  }

  // Pixels of `rect` on the screen whose colour is near `color`.
  static int CountNear(const Screenshot& shot, const WindowGeometry& rect, uint32_t color) {
    int count = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x) count += ColorNear(shot.At(x, y), color);
    }
    return count;
  }

  // Waits up to 5 s for `rect` to show the still page's colour everywhere;
  // answers the screenshot seen last.
  // Waits (5 s at most) until the page's colour (the still page's unless
  // told) fills `rect` and, when given, none of it nor of the bare
  // background shows in `frame`: a busy desktop may take a moment to show
  // what the window drew.
  Screenshot WaitForPageColor(const WindowGeometry& rect, const std::string& name,
                              const WindowGeometry* frame = nullptr,
                              uint32_t color = kStillColor) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      Screenshot shot = Shoot(name);
      const bool frameShown = !frame || (CountNear(shot, *frame, color) == 0 &&
                                         CountNear(shot, *frame, kBackground) == 0);
      if ((CountNear(shot, rect, color) == rect.width * rect.height && frameShown) ||
          Clock::now() >= deadline) {
        return shot;
      }
      SleepMs(200);
    }
  }

  void ClickTrayIcon() {
    std::vector<unsigned long> icon = session_->FindWindows(kTrayTip, false, 10000);
    ASSERT_FALSE(icon.empty()) << "no tray icon";
    ProcessResult r = session_->XdoTool(
        {"mousemove", "--window", std::to_string(icon[0]), "5", "5", "click", "1"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }
};

TEST_F(SampleDesktopTest, XfceFullScreenBossKeyTrayAndFullScreenAgainEndAtTheWorkArea) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage, {.xfce = true}));
  const std::string maximised = Geometry(0, kPanelHeight, 1920, kWorkHeight);
  ASSERT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight), maximised) << launcher_->Output();
  Keys(window_, {"F8"});
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
  Keys(window_, {"F9"});
  ASSERT_TRUE(session_->WaitViewable(window_, false, 5000)) << "F9 leaves the window shown";
  ASSERT_NO_FATAL_FAILURE(ClickTrayIcon());
  // Back in the mode it had.
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
  const size_t shown = site_.Requests().size();
  Keys(window_, {"F8"});
  EXPECT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight), maximised);
  const std::string page = "1920x" + std::to_string(kWorkHeight - kTitleHeight);
  EXPECT_EQ(PageSize(shown, page), page);
  Shoot("xfce-f8-f9-tray-f8");
  // The page starts right under the title strip, which is out from under
  // the panel: its buttons take real clicks.
  EXPECT_EQ(ClickInPage(640, kPanelHeight + kTitleHeight + 100), "640,100");
  Click(1920 + kMaximizeX + kButtonSize / 2, kPanelHeight + 13);
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
  Shoot("xfce-restored-by-its-button");
}

TEST_F(SampleDesktopTest, XfceFullScreenRoundTripsLeaveNoBandOverThePage) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kStillPage, {.xfce = true}));
  const std::string maximised = Geometry(0, kPanelHeight, 1920, kWorkHeight);
  ASSERT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight), maximised) << launcher_->Output();
  const WindowGeometry page{true, true, 0, kPanelHeight + kTitleHeight, 1920,
                            kWorkHeight - kTitleHeight};
  // The title strip left of the buttons, whose glyphs are pale.
  const WindowGeometry titleStrip{true, true, 0, kPanelHeight, 1300, kTitleHeight};
  const std::string pageSize = std::to_string(page.width) + "x" + std::to_string(page.height);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const size_t before = site_.Requests().size();
    Keys(window_, {"F8"});
    ASSERT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
    ASSERT_EQ(PageSize(before, "1920x1080", "still.html"), "1920x1080");
    const size_t fullScreen = site_.Requests().size();
    Keys(window_, {"F8"});
    ASSERT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight), maximised);
    // Laid out once, for the size the desktop gave the window. A layout for
    // a rectangle only asked for (the whole monitor) makes the page 27
    // pixels shorter than its full-screen picture, which shows, with a band
    // above it, until the page paints anew.
    EXPECT_EQ(PageSize(fullScreen, pageSize, "still.html"), pageSize);
    for (const std::string& report : RequestsSince(fullScreen, "/report?page=still.html&size=")) {
      EXPECT_EQ(QueryValue(report, "size"), pageSize);
    }
    const Screenshot shot =
        WaitForPageColor(page, "xfce-round-trip-" + std::to_string(round), &titleStrip);
    EXPECT_EQ(CountNear(shot, page, kStillColor), page.width * page.height)
        << "the page does not fill the window under its title strip";
    // The strip shows the frame, neither the page nor a bare background.
    EXPECT_EQ(CountNear(shot, titleStrip, kStillColor), 0);
    EXPECT_EQ(CountNear(shot, titleStrip, kBackground), 0);
  }
}

// A game page's own full-screen button, clicked for real, gives the window
// the whole screen with no title strip; Escape or F8 takes the window and
// the page out together, back to the mode the window had: maximised to the
// work area, or restored to its restore rectangle.
TEST_F(SampleDesktopTest, XfcePageFullScreenTakesTheWholeScreenAndLeavesToTheModeBefore) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kFullPage, {.xfce = true}));
  const WindowGeometry screen{true, true, 0, 0, 1920, 1080};
  const WindowGeometry maximised{true, true, 0, kPanelHeight, 1920, kWorkHeight};
  const WindowGeometry restored{true, true, kRestoredX, kRestoredY, 1000, 630};
  ASSERT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight),
            Geometry(0, kPanelHeight, 1920, kWorkHeight))
      << launcher_->Output();
  ASSERT_NE(WaitForRequest("/report?page=full.html&size="), "") << launcher_->Output();
  const struct {
    const char* name;
    bool restoreFirst;  // by the title bar's maximise/restore button
    const char* leaveKey;
    WindowGeometry mode;
    const char* pageSize;  // in that mode, under the title strip
  } cases[] = {
      {"escape-from-maximised", false, "Escape", maximised, "1920x1013"},
      {"f8-from-maximised", false, "F8", maximised, "1920x1013"},
      {"escape-from-restored", true, "Escape", restored, "994x600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.restoreFirst) {
      const size_t maximisedPage = site_.Requests().size();
      Click(1920 + kMaximizeX + kButtonSize / 2, kPanelHeight + 13);
      ASSERT_EQ(WaitGeometry(c.mode.x, c.mode.y, c.mode.width, c.mode.height),
                Geometry(c.mode.x, c.mode.y, c.mode.width, c.mode.height));
      ASSERT_EQ(PageSize(maximisedPage, c.pageSize, "full.html"), c.pageSize);
    }
    const size_t before = site_.Requests().size();
    // A page fresh from a new size may not take the first click yet:
    // clicks go on, a few at most, until the page has one.
    for (int tries = 0; tries < 5 && RequestsSince(before, "/report?page=full.html&click=").empty();
         ++tries) {
      Click(c.mode.x + c.mode.width / 2, c.mode.y + c.mode.height / 2);
      WaitForRequestSince(before, "/report?page=full.html&click=");
    }
    ASSERT_TRUE(WaitForRequestSince(before, "/report?page=full.html&full=1"))
        << "the page did not enter full screen";
    EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
    EXPECT_EQ(PageSize(before, "1920x1080", "full.html"), "1920x1080");
    // The page's colour from corner to corner: no title strip, no panel.
    const Screenshot shot =
        WaitForPageColor(screen, "page-full-screen-" + std::string(c.name), nullptr, kFullColor);
    EXPECT_EQ(CountNear(shot, screen, kFullColor), screen.width * screen.height);

    const size_t inFullScreen = site_.Requests().size();
    Keys(window_, {c.leaveKey});
    EXPECT_EQ(WaitGeometry(c.mode.x, c.mode.y, c.mode.width, c.mode.height),
              Geometry(c.mode.x, c.mode.y, c.mode.width, c.mode.height));
    // The page left as well: its `document.fullscreenElement` is null.
    EXPECT_TRUE(WaitForRequestSince(inFullScreen, "/report?page=full.html&full=0"));
    EXPECT_TRUE(RequestsSince(inFullScreen, "/report?page=full.html&full=1").empty());
    EXPECT_EQ(PageSize(inFullScreen, c.pageSize, "full.html"), c.pageSize);
  }
}

TEST_F(SampleDesktopTest, XfceRestoreKeyInFullScreenGivesTheWorkAreasRestoreRectangle) {
  // F7 restores; the sample binds no key to it.
  ASSERT_NO_FATAL_FAILURE(
      StartGame(kGamePage, {.xfce = true}, {{"gamebutton3", "shortCut", "7"}}));
  ASSERT_EQ(WaitGeometry(0, kPanelHeight, 1920, kWorkHeight),
            Geometry(0, kPanelHeight, 1920, kWorkHeight));
  Keys(window_, {"F8"});
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
  // The first restore, asked for in full screen: the work area, not the
  // monitor, decides where it goes.
  Keys(window_, {"F7"});
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
  Keys(window_, {"F8"});
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
  Keys(window_, {"F8"});
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
}

TEST_F(SampleDesktopTest, EndingTheTrayHostWhileHiddenBringsTheWindowBack) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  Keys(window_, {"F9"});
  ASSERT_TRUE(session_->WaitViewable(window_, false, 5000)) << "F9 leaves the window shown";
  ASSERT_FALSE(session_->FindWindows(kTrayTip, false, 10000).empty()) << "no tray icon";
  session_->StopTrayHost();
  // No window manager minimises it here: it stays on the screen.
  EXPECT_TRUE(session_->WaitViewable(window_, true, 15000))
      << "the window stays hidden with nothing to bring it back";
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
}

TEST_F(SampleDesktopTest, WithoutTrayOrMinimisingF9HidesTheWindowUntilTheProgramStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage, {}));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  Keys(window_, {"F9"});
  // The desktop has its chance to minimise it first.
  EXPECT_TRUE(session_->WaitViewable(window_, false, 10000)) << "F9 leaves the game on the screen";
  const size_t hidden = site_.Requests().size();
  std::string output;
  EXPECT_EQ(StartAgain(&output), 0) << output;
  EXPECT_NE(output.find("shows itself again"), std::string::npos) << output;
  EXPECT_TRUE(session_->WaitViewable(window_, true, 10000)) << "the window stays hidden";
  EXPECT_EQ(WaitGeometry(0, 0, 1920, 1080), Geometry(0, 0, 1920, 1080));
  // The same game, not a second one.
  EXPECT_TRUE(RequestsSince(hidden, "/game/play.html").empty());
  EXPECT_TRUE(launcher_->Running());
}

TEST_F(SampleDesktopTest, PartsOfThePageUncoveredWithoutACompositorArePaintedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kStillPage, {}));
  // Restored, the page inside the frame.
  ProcessResult r = session_->XdoTool(
      {"mousemove", "900", "12", "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const int x = (1920 - 1000) / 2, y = (1080 - 630) / 2;
  ASSERT_EQ(WaitGeometry(x, y, 1000, 630), Geometry(x, y, 1000, 630));
  const WindowGeometry page{true, true, x + kBorder, y + kTitleHeight, 1000 - 2 * kBorder,
                            630 - kTitleHeight - kBorder};
  Screenshot shot = WaitForPageColor(page, "uncovered-before");
  ASSERT_EQ(CountNear(shot, page, kStillColor), page.width * page.height);
  // As a menu or a tooltip over the page would, in a few places.
  const WindowGeometry covers[] = {{true, true, x + 140, y + 175, 300, 200},
                                   {true, true, x + 10, y + 35, 980, 580},
                                   {true, true, x + 600, y + 500, 200, 120}};
  for (const WindowGeometry& cover : covers) {
    SCOPED_TRACE(Geometry(cover.x, cover.y, cover.width, cover.height));
    session_->CoverBriefly(cover, 0xFF00FF, 300);
    shot = WaitForPageColor(page, "uncovered-after");
    EXPECT_EQ(CountNear(shot, cover, kStillColor), cover.width * cover.height)
        << CountNear(shot, cover, kBackground) << " pixels show the bare background";
  }
}

}  // namespace
