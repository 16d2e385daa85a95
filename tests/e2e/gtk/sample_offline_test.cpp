// The sample package run as a player runs it (see sample_run.h) while its
// site misbehaves: what the launcher's page areas and the game window show
// instead of a page that cannot be shown, and how the page comes back once
// the site does, without a restart and without a click. Each situation is
// timed; the times are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/package_reader.h"
#include "sample_run.h"
#include "support/run_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kTitleHeight = 27;
// The short time limit the tests configure, in seconds.
constexpr int kPageTimeout = 2;
// Seconds from the decision to the screen: a page area shown for the first
// time is painted, and the screenshots are taken one after another. On a
// loaded machine that takes several seconds; the bound still tells the
// configured time limit from the default one.
constexpr double kShowingLatency = 6;
static_assert(kPageTimeout + kShowingLatency < kDefaultPageTimeout);
// The built-in offline page's background, and the operator's page below.
constexpr uint32_t kOfflineColor = 0x2B3A4A;
constexpr uint32_t kOperatorColor = 0x00A0A0;
// What must never show: the server's error body, and the white of WebKit's
// own error page (or of an empty answer).
constexpr uint32_t kServerBodyColor = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;
const char* const kTitle = "^龙域传说$";
const char* const kNewsPage = "/launcher/news.html";
const char* const kGamePath = "/game/play.html";
const char* const kGamePage = "/game/play.html?gameclient=1&server=2";

// The operator's offline page: its colour shows that it is there, and it
// turns orange unless the launcher gave it a reason.
const char* const kOperatorPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #ff8000; }
html[data-reason] body { background: #00a0a0; }
</style></head><body><p data-launcher-reason></p></body></html>)";

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The share of points of `area` (every 7th pixel) near `color`.
double ColorShare(const Screenshot& shot, const Area& area, uint32_t color) {
  int points = 0, near = 0;
  for (int y = area.y + 3; y < area.y + area.height - 3; y += 7) {
    for (int x = area.x + 3; x < area.x + area.width - 3; x += 7) {
      ++points;
      near += ColorNear(shot.At(x, y), color, 3) ? 1 : 0;
    }
  }
  return points == 0 ? 0 : static_cast<double>(near) / points;
}

// The share of the artwork's opaque points in `area` (window coordinates)
// that the screen shows unchanged, with the window at (left, top).
double ArtworkShare(const Screenshot& shot, const Image& artwork, int left, int top,
                    const Area& area) {
  int opaque = 0, same = 0;
  for (int y = area.y + 2; y < area.y + area.height - 2; y += 6) {
    for (int x = area.x + 2; x < area.x + area.width - 2; x += 6) {
      const uint32_t pixel = artwork.pixels[static_cast<size_t>(y) * artwork.width + x];
      if ((pixel >> 24) != 0xFF) continue;
      ++opaque;
      same += ColorNear(shot.At(left + x, top + y), pixel & 0xFFFFFF, 6) ? 1 : 0;
    }
  }
  return opaque == 0 ? 0 : static_cast<double>(same) / opaque;
}

// How the site misbehaves for the page at `path` (as requested, query
// included), and how it is mended.
struct Situation {
  const char* name;
  std::function<void(HttpTestServer&, const std::string& path)> breakSite;
  std::function<void(HttpTestServer&, const std::string& path)> mendSite;
  bool offline = true;  // false: the page shows, only a part of it is late
  const char* logWords = "";
  bool refuses = false;  // the server never sees the page's request
};

std::string PathOnly(const std::string& path) { return path.substr(0, path.find('?')); }

std::vector<Situation> Situations() {
  auto restore = [](HttpTestServer& site, const std::string& path) { site.RemoveRoute(path); };
  return {
      {"refused",
       [](HttpTestServer& site, const std::string&) { EXPECT_TRUE(site.SetRefusing(true)); },
       [](HttpTestServer& site, const std::string&) { EXPECT_TRUE(site.SetRefusing(false)); }, true,
       "failed: connection refused", true},
      {"accepted, never answered",
       [](HttpTestServer& site, const std::string& path) { site.Hold(PathOnly(path)); },
       [](HttpTestServer& site, const std::string& path) { site.Release(PathOnly(path)); }, true,
       "failed: no answer within 2 s"},
      {"headers, then a stall",
       [](HttpTestServer& site, const std::string& path) {
         HttpTestRoute route;
         route.body = std::string(4000, ' ');
         route.contentType = "text/html; charset=utf-8";
         route.behaviour = HttpTestRoute::Behaviour::kStallMidBody;
         route.sendBefore = 0;
         site.SetRoute(path, route);
       },
       restore, true, "failed: no answer within 2 s"},
      {"500 with a body of its own",
       [](HttpTestServer& site, const std::string& path) {
         HttpTestRoute route;
         route.status = 500;
         route.body =
             "<!DOCTYPE html><body style=\"margin:0;background:#ff00ff\">"
             "<h1>SERVER ERROR BODY</h1></body>";
         route.contentType = "text/html; charset=utf-8";
         site.SetRoute(path, route);
       },
       restore, true, "failed: HTTP status 500"},
      {"a slow picture", [](HttpTestServer& site, const std::string&) { site.Hold("/report"); },
       [](HttpTestServer& site, const std::string&) { site.Release("/report"); }, false, ""},
  };
}

// One row of the measurements.
struct Timing {
  std::string window, situation;
  // Seconds from the start: the window shows, the server sees the page's
  // request (not when it refuses), the offline page shows, the site is
  // back, the real page shows.
  double shown = -1, request = -1, offline = -1, back = -1, real = -1;
};

// Mends the site when the row ends, however it ends, so that the next row
// starts with a working site.
class Mender {
 public:
  Mender(const Situation& situation, HttpTestServer& site, std::string path)
      : situation_(situation), site_(site), path_(std::move(path)) {}
  ~Mender() { Mend(); }
  void Mend() {
    if (mended_) return;
    mended_ = true;
    situation_.mendSite(site_, path_);
  }

 private:
  const Situation& situation_;
  HttpTestServer& site_;
  std::string path_;
  bool mended_ = false;
};

class SampleOfflineTest : public SampleRunTest {
 protected:
  void TearDown() override {
    SampleRunTest::TearDown();
    std::printf("\n%-9s %-34s %6s %8s %8s %6s %6s %10s\n", "window", "situation", "shown",
                "request", "offline", "back", "page", "page-back");
    for (const Timing& t : timings_) {
      std::printf("%-9s %-34s %6.1f %8.1f %8.1f %6.1f %6.1f %10.1f\n", t.window.c_str(),
                  t.situation.c_str(), t.shown, t.request, t.offline, t.back, t.real,
                  t.back < 0 ? -1 : t.real - t.back);
    }
  }

  // The sample package with the short time limit and `globalKeys`, and
  // where its page areas lie.
  void Build(std::vector<std::pair<std::string, std::string>> globalKeys) {
    globalKeys.emplace_back("pageTimeout", std::to_string(kPageTimeout));
    ASSERT_NO_FATAL_FAILURE(BuildPackage(globalKeys));
    ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
    PackageReader package;
    Failure failure;
    ASSERT_TRUE(package.Open(packagePath_, &failure) &&
                package.LoadConfigText("config/cg.txt", &failure) &&
                package.BuildConfig(&failure) &&
                package.LoadImageItem("config/main1.png", &artwork_, &failure))
        << failure.message << " " << failure.detail;
    for (const LinkItem& link : package.GetConfig().links) {
      if (link.type == 4) pageAreas_.push_back({link.x, link.y, link.width, link.height});
    }
    ASSERT_EQ(pageAreas_.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(StartSession(false));
  }

  static double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // Waits until `done` holds for a screenshot, up to `timeoutMs`; every
  // screenshot on the way goes to `each` first.
  bool WaitScreen(const std::function<bool(const Screenshot&)>& done, int timeoutMs,
                  const std::function<void(const Screenshot&)>& each = {}) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const Screenshot shot = session_->Capture();
      if (each) each(shot);
      if (done(shot)) return true;
      if (Clock::now() >= deadline) return false;
      SleepMs(150);
    }
  }

  // Every screenshot while the page is away: never the server's body, and
  // no white page (WebKit's error page, an empty answer) where `white` is
  // checked. A game page that is still loading is white.
  enum class White { kAllowed, kNever };
  static std::function<void(const Screenshot&)> NeverForeign(const Area& area, White white) {
    return [area, white](const Screenshot& shot) {
      EXPECT_EQ(ColorShare(shot, area, kServerBodyColor), 0) << "the server's body shows";
      if (white == White::kNever) {
        EXPECT_LT(ColorShare(shot, area, kWhite), 0.02) << "a white page shows";
      }
    };
  }

  // Lets the run before this one end (its last beacons included), so that
  // what the server sees from now on is this run's.
  void Settle() { SleepMs(500); }

  // When the time limit starts: the server sees the page's request (WebKit
  // starts its helpers after the window shows), or, for a server that
  // refuses, the window's showing.
  double PageRequested(const Situation& situation, const std::string& path, Clock::time_point start,
                       Timing* timing) {
    if (situation.refuses) return timing->shown;
    EXPECT_NE(WaitForRequest(PathOnly(path), 10000), "") << launcher_->Output();
    timing->request = Since(start);
    return timing->request;
  }

  bool LogSays(const std::string& words) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (launcher_->Output().find(words) == std::string::npos && Clock::now() < deadline) {
      SleepMs(100);
    }
    return launcher_->Output().find(words) != std::string::npos;
  }

  bool WaitGeometry(unsigned long window, int x, int y, int width, int height) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      const WindowGeometry g = session_->Geometry(window);
      if (g.viewable && g.x == x && g.y == y && g.width == width && g.height == height) return true;
      if (Clock::now() >= deadline) return false;
      SleepMs(100);
    }
  }

  // The launcher against the misbehaving site: the offline page in the first
  // page area within the limit, every page area shown, and the real page
  // back by itself once the site is mended.
  void RunLauncher(const Situation& situation, uint32_t offlineColor, const std::string& label) {
    SCOPED_TRACE(label + situation.name);
    Timing timing{"launcher", label + situation.name};
    home_ = dir_.File("home-" + std::to_string(timings_.size()));
    Settle();
    situation.breakSite(site_, kNewsPage);
    Mender mender(situation, site_, kNewsPage);
    const auto start = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    const size_t started = site_.Requests().size();
    std::vector<unsigned long> frames = session_->FindWindows(kTitle, true, 20000);
    ASSERT_FALSE(frames.empty()) << launcher_->Output();
    timing.shown = Since(start);
    const double limitFrom = PageRequested(situation, kNewsPage, start, &timing);
    const WindowGeometry frame = session_->Geometry(frames[0]);
    const Area first{frame.x + pageAreas_[0].x, frame.y + pageAreas_[0].y, pageAreas_[0].width,
                     pageAreas_[0].height};
    auto areasShown = [&](const Screenshot& shot) {
      for (const Area& area : pageAreas_) {
        if (ArtworkShare(shot, artwork_, frame.x, frame.y, area) > 0.1) return false;
      }
      return true;
    };

    size_t mended = started;
    if (situation.offline) {
      const bool shown = WaitScreen(
          [&](const Screenshot& shot) {
            return ColorShare(shot, first, offlineColor) > 0.5 && areasShown(shot);
          },
          (kPageTimeout + 8) * 1000, NeverForeign(first, White::kNever));
      timing.offline = Since(start);
      Shoot("offline-launcher-" + std::to_string(timings_.size()));
      ASSERT_TRUE(shown) << "no offline page with the page areas shown\n" << launcher_->Output();
      EXPECT_LT(timing.offline - limitFrom, kPageTimeout + kShowingLatency);
      EXPECT_TRUE(LogSays("launcher: page 150 " + site_.Url(kNewsPage) + " " + situation.logWords))
          << launcher_->Output();
      // The player waits a moment; the site is still away.
      WaitScreen([](const Screenshot&) { return false; }, 1000, NeverForeign(first, White::kNever));
      mended = site_.Requests().size();
      mender.Mend();
      timing.back = Since(start);
    }

    const bool real = WaitScreen(
        [&](const Screenshot& shot) {
          return !RequestsSince(mended, "/report?page=news.html").empty() &&
                 ColorShare(shot, first, offlineColor) < 0.02 && areasShown(shot);
        },
        (kPageTimeout + 15) * 1000);
    timing.real = Since(start);
    Shoot("real-launcher-" + std::to_string(timings_.size()));
    EXPECT_TRUE(real) << "the page does not come back\n" << launcher_->Output();
    if (situation.offline) {
      EXPECT_TRUE(LogSays("launcher: page 150 " + site_.Url(kNewsPage) + " loads again"))
          << launcher_->Output();
    } else {
      // The page areas showed with a picture still on its way.
      EXPECT_LT(timing.real - limitFrom, kPageTimeout + kShowingLatency);
      EXPECT_EQ(launcher_->Output().find("failed"), std::string::npos) << launcher_->Output();
    }
    timings_.push_back(timing);
    StopLauncher();
  }

  // The game window the same way, under its title bar, which stays usable.
  void RunGame(const Situation& situation) {
    SCOPED_TRACE(situation.name);
    Timing timing{"game", situation.name};
    home_ = dir_.File("home-" + std::to_string(timings_.size()));
    Settle();
    situation.breakSite(site_, kGamePage);
    Mender mender(situation, site_, kGamePage);
    const auto start = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    const size_t started = site_.Requests().size();
    std::vector<unsigned long> windows = session_->FindWindows(kTitle, true, 20000);
    ASSERT_FALSE(windows.empty()) << launcher_->Output();
    timing.shown = Since(start);
    const double limitFrom = PageRequested(situation, kGamePage, start, &timing);
    const unsigned long window = windows[0];
    const Area page{0, kTitleHeight, kScreenWidth, kScreenHeight - kTitleHeight};

    size_t mended = started;
    if (situation.offline) {
      const bool shown = WaitScreen(
          [&](const Screenshot& shot) { return ColorShare(shot, page, kOfflineColor) > 0.5; },
          (kPageTimeout + 8) * 1000, NeverForeign(page, White::kAllowed));
      timing.offline = Since(start);
      Shoot("offline-game-" + std::to_string(timings_.size()));
      ASSERT_TRUE(shown) << "no offline page\n" << launcher_->Output();
      EXPECT_LT(timing.offline - limitFrom, kPageTimeout + kShowingLatency);
      EXPECT_TRUE(LogSays("launcher: page 170 " + site_.Url(kGamePage) + " " + situation.logWords))
          << launcher_->Output();
      // The title bar works meanwhile: a double-click restores the window,
      // another maximises it again.
      ProcessResult r = session_->XdoTool(
          {"mousemove", "900", "12", "click", "--repeat", "2", "--delay", "80", "1"});
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_TRUE(
          WaitGeometry(window, (kScreenWidth - 1000) / 2, (kScreenHeight - 630) / 2, 1000, 630));
      r = session_->XdoTool({"mousemove", "900", std::to_string((kScreenHeight - 630) / 2 + 12),
                             "click", "--repeat", "2", "--delay", "80", "1"});
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_TRUE(WaitGeometry(window, 0, 0, kScreenWidth, kScreenHeight));
      WaitScreen([](const Screenshot&) { return false; }, 1000, NeverForeign(page, White::kNever));
      mended = site_.Requests().size();
      mender.Mend();
      timing.back = Since(start);
    }

    const bool real = WaitScreen(
        [&](const Screenshot& shot) {
          return !RequestsSince(mended, "/report?page=play.html&size=").empty() &&
                 ColorShare(shot, page, kOfflineColor) < 0.02;
        },
        (kPageTimeout + 15) * 1000);
    timing.real = Since(start);
    Shoot("real-game-" + std::to_string(timings_.size()));
    EXPECT_TRUE(real) << "the game page does not come back\n" << launcher_->Output();
    if (situation.offline) {
      EXPECT_TRUE(LogSays("launcher: page 170 " + site_.Url(kGamePage) + " loads again"))
          << launcher_->Output();
    } else {
      EXPECT_EQ(launcher_->Output().find("failed"), std::string::npos) << launcher_->Output();
    }
    timings_.push_back(timing);
    StopLauncher();
  }

  std::vector<Area> pageAreas_;
  Image artwork_;
  std::vector<Timing> timings_;
};

TEST_F(SampleOfflineTest, LauncherShowsTheOfflinePageWithItsAreasAndThePageComesBackByItself) {
  ASSERT_NO_FATAL_FAILURE(Build({}));
  for (const Situation& situation : Situations()) {
    ASSERT_NO_FATAL_FAILURE(RunLauncher(situation, kOfflineColor, ""));
  }
}

TEST_F(SampleOfflineTest, GameWindowShowsTheOfflinePageUnderAUsableTitleBarAndTheGameComesBack) {
  ASSERT_NO_FATAL_FAILURE(Build({{"firstUrl", site_.Url(kGamePage)}}));
  for (const Situation& situation : Situations()) ASSERT_NO_FATAL_FAILURE(RunGame(situation));
}

TEST_F(SampleOfflineTest, AnOperatorsOfflinePageStandsInWhenThePackageHasOne) {
  extraItems_ = {{"config/offline.html", kOperatorPage}};
  ASSERT_NO_FATAL_FAILURE(Build({}));
  ASSERT_NO_FATAL_FAILURE(RunLauncher(Situations()[0], kOperatorColor, "operator's page, "));
}

}  // namespace
