// The sample package's game window run as a player runs it (see
// sample_run.h): opened directly by a configured start page, on a screen of
// 1920 x 1080 without a window manager, so the work area is the whole
// screen. Where the window put the page is read from what the page reports
// (its size, where a left click landed in it); the page's calls into the
// window come from a remote-controlled page that runs the calls the test
// serves it, one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "e2e/game_window_expectations.h"
#include "package/local_state_file.h"
#include "package/text_encoding.h"
#include "sample_game_run.h"
#include "support/gtk/fake_status_notifier_watcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// Without a window manager the work area is the whole screen; the sample's
// minGameWidth x minGameHeight is centred on it.
constexpr int kRestoredX = (1920 - 1000) / 2, kRestoredY = (1080 - 630) / 2;

// Runs the calls served at /remote/1, /remote/2, ... (each a JSON array of
// JsCallClient's arguments) in order, and reports each one done.
const char* const kRemotePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>remote</title></head>
<body style="margin:0;background:#203040">
<script>
  var n = 1;
  function poll() {
    fetch('/remote/' + n, {cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error('not yet');
      return r.json();
    }).then(function (args) {
      window.external.JsCallClient.apply(window.external, args);
      new Image().src = '/report?page=remote.html&done=' + n;
      n++;
      setTimeout(poll, 50);
    }, function () { setTimeout(poll, 150); });
  }
  poll();
</script></body></html>)";

HttpTestRoute Route(const std::string& body, const std::string& contentType) {
  HttpTestRoute route;
  route.body = body;
  route.contentType = contentType;
  return route;
}

class SampleGameWindowTest : public SampleGameRunTest {
 protected:
  void SetUp() override {
    SampleGameRunTest::SetUp();
    site_.SetRoute("/game/remote.html", Route(kRemotePage, "text/html; charset=utf-8"));
  }

  // Serves the remote page its next call and waits until it was made.
  void RemoteCall(const std::string& jsonArguments) {
    ++remoteCalls_;
    const std::string path = "/remote/" + std::to_string(remoteCalls_);
    site_.SetRoute(path, Route(jsonArguments, "application/json"));
    ASSERT_NE(WaitForRequest("/report?page=remote.html&done=" + std::to_string(remoteCalls_)),
              "")
        << launcher_->Output();
    // A restarted instance must not make the same call again.
    site_.RemoveRoute(path);
  }

  // The rightmost column of title text (the configured gold) in the title
  // bar, from the title's left edge on; 0 when there is none.
  static int TitleTextEnd(const Screenshot& shot) {
    int end = 0;
    for (int y = 4; y < kTitleHeight - 4; ++y) {
      for (int x = 28; x < 900; ++x) {
        const uint32_t c = shot.At(x, y);
        if (((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0x90 && x > end) end = x;
      }
    }
    return end;
  }

  // Whether another instance of the package started after `first`: it asks
  // for the start page again.
  bool NewInstanceStarted(size_t first, const std::string& page, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      if (!RequestsSince(first, page).empty()) return true;
      SleepMs(100);
    }
    return false;
  }

  int remoteCalls_ = 0;
  std::unique_ptr<StatusNotifierDesktop> panel_;
};

TEST_F(SampleGameWindowTest, OpensMaximisedAndItsModesGiveTheirRectangles) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  const size_t start = firstRequest_;
  const ExpectedBox screen{0, 0, kScreenWidth, kScreenHeight};
  const GameWindowModes modes = ExpectedGameWindowModes(screen, screen, kSampleFrame);
  auto waitFor = [&](const ExpectedBox& box) {
    return WaitGeometry(box.x, box.y, box.width, box.height);
  };
  auto geometry = [](const ExpectedBox& box) {
    return Geometry(box.x, box.y, box.width, box.height);
  };
  // Maximised to the work area, the page right under the title bar.
  EXPECT_EQ(waitFor(modes.maximized), geometry(modes.maximized));
  const std::string maximisedPage = modes.maximizedPage.SizeText();
  EXPECT_EQ(PageSize(start, maximisedPage), maximisedPage) << launcher_->Output();
  EXPECT_EQ(ClickInPage(640, 355), "640," + std::to_string(355 - modes.maximizedPage.y));
  Shoot("game-maximised");

  // A double-click on the title band restores: the configured minimum size,
  // centred, the page inside the frame.
  ProcessResult r = session_->XdoTool(
      {"mousemove", "900", "12", "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(waitFor(modes.restored), geometry(modes.restored));
  const size_t restored = site_.Requests().size();
  const std::string restoredPage = modes.restoredPage.SizeText();
  EXPECT_EQ(PageSize(start, restoredPage), restoredPage);
  EXPECT_EQ(ClickInPage(modes.restored.x + 100, modes.restored.y + 100),
            std::to_string(100 - modes.restoredPage.x) + "," +
                std::to_string(100 - modes.restoredPage.y));
  Shoot("game-restored");

  // F8 gives the page the whole screen, and F8 again returns to the
  // restored rectangle, not to wherever the window was.
  const std::string fullScreenPage = modes.fullScreenPage.SizeText();
  Keys(window_, {"F8"});
  EXPECT_EQ(waitFor(modes.fullScreen), geometry(modes.fullScreen));
  EXPECT_EQ(PageSize(restored, fullScreenPage), fullScreenPage);
  Shoot("game-full-screen");
  Keys(window_, {"F8"});
  EXPECT_EQ(waitFor(modes.restored), geometry(modes.restored));
  EXPECT_EQ(PageSize(restored, restoredPage), restoredPage);

  // The maximise button, right of the settings button inside the border.
  Click(modes.restored.x + modes.restored.width - kBorder + kMaximizeX + kButtonSize / 2,
        modes.restored.y + 13);
  EXPECT_EQ(waitFor(modes.maximized), geometry(modes.maximized));
  EXPECT_EQ(PageSize(restored, maximisedPage), maximisedPage);

  // The settings menu's third item toggles full screen as well.
  Click(kScreenWidth + kSettingsX + kButtonSize / 2, 13);
  SleepMs(700);
  r = session_->XdoTool({"key", "--delay", "150", "Down", "Down", "Down", "Return"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const size_t menu = site_.Requests().size();
  EXPECT_EQ(PageSize(restored, fullScreenPage), fullScreenPage);
  Keys(window_, {"F8"});
  EXPECT_EQ(PageSize(menu, maximisedPage), maximisedPage);
}

// At scale 2 each picture of the title bar grows by whole pixels, as the
// title strip does, so they meet as at scale 1: the gold line under the
// title runs on unbroken through the title-bar buttons, and no button shows
// a seam at its edges.
TEST_F(SampleGameWindowTest, AtScaleTwoTheTitleBarPicturesMeetWithoutSeams) {
  launcherEnvironment_ = {"GDK_SCALE=2"};
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  EXPECT_EQ(WaitGeometry(0, 0, kScreenWidth, kScreenHeight),
            Geometry(0, 0, kScreenWidth, kScreenHeight));
  SleepMs(500);
  const Screenshot shot = Shoot("game-scale-2");
  // In screen pixels: the picture buttons from the settings button on; the
  // plain title strip in the middle, between the title and the text buttons.
  const int buttonsX = kScreenWidth + 2 * kSettingsX, stripX = kScreenWidth / 2;
  const int titleBottom = 2 * kTitleHeight;
  auto golden = [](uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r >= 0xC0 && g >= 0x90 && r > g && g > b;
  };
  int goldRows = 0;
  for (int y = 0; y < titleBottom; ++y) {
    const uint32_t gold = shot.At(stripX, y);
    if (!golden(gold)) continue;
    ++goldRows;
    int broken = 0;
    for (int x = stripX; x < kScreenWidth; ++x) broken += ColorNear(shot.At(x, y), gold) ? 0 : 1;
    EXPECT_EQ(broken, 0) << "the gold line of row " << y << " is broken";
  }
  EXPECT_GT(goldRows, 0) << "no gold line under the title";
  int seams = 0;
  for (int y = 0; y < titleBottom; y += 2) {
    for (int x = buttonsX; x < kScreenWidth; x += 2) {
      const uint32_t c = shot.At(x, y);
      seams += shot.At(x + 1, y) == c && shot.At(x, y + 1) == c && shot.At(x + 1, y + 1) == c
                   ? 0
                   : 1;
    }
  }
  EXPECT_EQ(seams, 0) << "button pictures are not drawn two screen pixels to a pixel";
}

TEST_F(SampleGameWindowTest, RestoredWindowSizesByItsBorderAndMovesByItsTitleBar) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  ProcessResult r = session_->XdoTool(
      {"mousemove", "900", "12", "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
  auto drag = [&](int fromX, int fromY, int toX, int toY) {
    ProcessResult d = session_->XdoTool(
        {"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1", "mousemove",
         std::to_string((fromX + toX) / 2), std::to_string((fromY + toY) / 2), "sleep", "0.2",
         "mousemove", std::to_string(toX), std::to_string(toY), "sleep", "0.2", "mouseup", "1"});
    EXPECT_EQ(d.exitStatus, 0) << d.err;
  };
  // The bottom-right corner of the border sizes the window.
  const int right = kRestoredX + 1000, bottom = kRestoredY + 630;
  drag(right - 2, bottom - 2, right + 98, bottom + 48);
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1100, 680),
            Geometry(kRestoredX, kRestoredY, 1100, 680));
  // Never below the configured minimum.
  drag(right + 98, bottom + 48, right - 300, bottom - 200);
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
  // The title bar moves it.
  drag(kRestoredX + 300, kRestoredY + 10, kRestoredX + 360, kRestoredY + 50);
  EXPECT_EQ(WaitGeometry(kRestoredX + 60, kRestoredY + 40, 1000, 630),
            Geometry(kRestoredX + 60, kRestoredY + 40, 1000, 630));
  // Through full screen and back it returns to the first restored place, not
  // to where it was moved.
  Keys(window_, {"F8", "F8"});
  EXPECT_EQ(WaitGeometry(kRestoredX, kRestoredY, 1000, 630),
            Geometry(kRestoredX, kRestoredY, 1000, 630));
}

TEST_F(SampleGameWindowTest, RightButtonReachesThePageOnlyAsReports) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  SleepMs(500);
  const size_t before = site_.Requests().size();
  Click(640, 355, 3);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (RequestsSince(before, "/report?page=play.html&n=").size() < 2 &&
         Clock::now() < deadline) {
    SleepMs(100);
  }
  SleepMs(500);
  std::vector<std::string> reports = RequestsSince(before, "/report?page=play.html&n=");
  ASSERT_EQ(reports.size(), 2u) << launcher_->Output();
  // The page numbers its calls; their reports may arrive in either order.
  std::sort(reports.begin(), reports.end(), [](const std::string& a, const std::string& b) {
    return QueryValue(a, "n") < QueryValue(b, "n");
  });
  EXPECT_EQ(QueryValue(reports[0], "n"), "1");
  EXPECT_EQ(QueryValue(reports[0], "client"), "2,640,355");
  EXPECT_EQ(QueryValue(reports[1], "client"), "3,640,355");
  EXPECT_EQ(QueryValue(reports[0], "types"), "string,string,string");
  EXPECT_EQ(QueryValue(reports[1], "types"), "string,string,string");
  // Nothing of the right button reached the page's own handlers.
  EXPECT_TRUE(RequestsSince(before, "/report?page=play.html&event=").empty());
  EXPECT_TRUE(session_->Geometry(window_).viewable);
}

TEST_F(SampleGameWindowTest, BossKeyHidesToTheTrayAndTheIconBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  Keys(window_, {"F9"});
  EXPECT_TRUE(session_->WaitViewable(window_, false, 5000)) << "F9 leaves the window shown";
  std::vector<unsigned long> icon = session_->FindWindows(kTrayTip, false, 10000);
  ASSERT_FALSE(icon.empty()) << "no tray icon";
  ProcessResult r = session_->XdoTool(
      {"mousemove", "--window", std::to_string(icon[0]), "10", "10", "click", "1"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(WaitGeometry(0, 0, kScreenWidth, kScreenHeight),
            Geometry(0, 0, kScreenWidth, kScreenHeight));
}

TEST_F(SampleGameWindowTest, BossKeyOnAStatusNotifierPanelHidesToAnItemThatBringsItBack) {
  std::string why;
  panel_ = StatusNotifierDesktop::Start(&why);
  ASSERT_NE(panel_, nullptr) << why;
  launcherEnvironment_ = panel_->Environment();
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage, {.trayHost = false}));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  Keys(window_, {"F9"});
  EXPECT_TRUE(session_->WaitViewable(window_, false, 5000)) << "F9 leaves the window shown";
  const FakeStatusNotifierWatcher& watcher = *panel_->watcher;
  std::vector<std::string> items = watcher.WaitForItems(1, 10000);
  ASSERT_EQ(items.size(), 1u) << launcher_->Output();
  GVariant* title = watcher.ItemProperty(items[0], "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(g_variant_get_string(title, nullptr), "龙域传说 - 单击图标显示游戏");
  g_variant_unref(title);

  // The host's primary click brings the window back maximised, as it was.
  ASSERT_TRUE(watcher.ClickItem(items[0], "Activate", 10, 10));
  EXPECT_EQ(WaitGeometry(0, 0, kScreenWidth, kScreenHeight),
            Geometry(0, 0, kScreenWidth, kScreenHeight));

  // The menu the panel draws ends the game after the confirmation, with no
  // new instance.
  EXPECT_EQ(watcher.MenuLabels(items[0]), std::vector<std::string>{"退出游戏"});
  const size_t beforeClose = site_.Requests().size();
  ASSERT_TRUE(watcher.ChooseMenuItem(items[0], 0));
  ASSERT_NO_FATAL_FAILURE(AnswerConfirmation({"Right", "Return"}));
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "the menu leaves the window open";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(NewInstanceStarted(beforeClose, "/game/play.html", 2000));
}

TEST_F(SampleGameWindowTest, PageCallsRetitleTheWindowStoreTheLoginAndClose) {
  ASSERT_NO_FATAL_FAILURE(StartGame("/game/remote.html"));
  ASSERT_NE(WaitForRequest("/remote/1"), "") << launcher_->Output();
  SleepMs(500);
  const int plainEnd = TitleTextEnd(Shoot("game-title-plain"));
  EXPECT_GT(plainEnd, 28) << "no title drawn";

  ASSERT_NO_FATAL_FAILURE(RemoteCall(R"([6, "第二区 · 烈焰之门"])"));
  int suffixedEnd = 0;
  for (int i = 0; i < 50 && suffixedEnd < plainEnd + 40; ++i) {
    SleepMs(100);
    suffixedEnd = TitleTextEnd(Shoot("game-title-suffixed"));
  }
  EXPECT_GT(suffixedEnd, plainEnd + 40) << "the title does not show the suffix";

  ASSERT_NO_FATAL_FAILURE(RemoteCall(R"([10, "玩家甲"])"));
  std::string name;
  ASSERT_TRUE(Utf8ToGb18030("玩家甲", &name));
  // Written once the page's burst of calls has ended.
  std::string stored;
  for (int i = 0; i < 50 && stored != name; ++i) {
    SleepMs(100);
    stored = LocalStateFile(packagePath_).ReadValue("last_login_actor", "");
  }
  EXPECT_EQ(stored, name);

  // Command 1 closes at once, without a question and without a restart.
  const size_t beforeClose = site_.Requests().size();
  ASSERT_NO_FATAL_FAILURE(RemoteCall("[1]"));
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "command 1 leaves the window open";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(NewInstanceStarted(beforeClose, "/game/remote.html", 2000));
}

TEST_F(SampleGameWindowTest, CloseButtonAsksAndOkStartsANewInstance) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  // Cancel keeps everything as it was.
  Click(kScreenWidth + kCloseX + kButtonSize / 2, 13);
  ASSERT_NO_FATAL_FAILURE(AnswerConfirmation({"Return"}));
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(window_).viewable);

  const size_t beforeClose = site_.Requests().size();
  Click(kScreenWidth + kCloseX + kButtonSize / 2, 13);
  ASSERT_NO_FATAL_FAILURE(AnswerConfirmation({"Right", "Return"}));
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "OK leaves the window open";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(NewInstanceStarted(beforeClose, "/game/play.html", 20000))
      << "no new instance after the close button";
}

TEST_F(SampleGameWindowTest, AltF4AsksAndClosesWithoutRestarting) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kGamePage));
  ASSERT_NE(WaitForRequest("/report?page=play.html&size="), "") << launcher_->Output();
  // Enter and Escape go to the page; neither closes the window.
  Keys(window_, {"Return", "Escape"});
  Keys(window_, {"alt+F4"});
  ASSERT_NO_FATAL_FAILURE(AnswerConfirmation({"Return"}));
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(window_).viewable);

  const size_t beforeClose = site_.Requests().size();
  Keys(window_, {"alt+F4"});
  ASSERT_NO_FATAL_FAILURE(AnswerConfirmation({"Right", "Return"}));
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "OK leaves the window open";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(NewInstanceStarted(beforeClose, "/game/play.html", 2000));
}

}  // namespace
