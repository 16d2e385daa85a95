// The sample launcher package run as a user runs it (see sample_run.h), with
// and without a compositor: the launcher window, its pages, its cookies and
// its update check.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>

#include "package/images.h"
#include "package/local_state_file.h"
#include "package/package_reader.h"
#include "sample_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr uint32_t kRootColor = 0x3366CC;
// The frame is titled with the configured `title`.
const char* const kFrameTitle = "^龙域传说$";
const char* const kNewsPage = "/launcher/news.html";
const char* const kNoticePage = "/launcher/notice.html";
const char* const kWelcomePage = "/launcher/welcome.html";
const char* const kVersionFile = "/update/version.txt";

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// What the sample package shows, read from the package itself: the artwork,
// the page areas and the link buttons with their faces, in window
// coordinates.
struct SampleLayout {
  struct Button {
    int linkNumber = 0;
    int type = 0;
    Rect place;
    Bitmap face;
  };
  Image artwork;
  std::vector<Rect> pageAreas;
  std::vector<Button> buttons;

  bool Load(const std::string& packagePath, std::string* why) {
    PackageReader package;
    Failure failure;
    if (!package.Open(packagePath, &failure) ||
        !package.LoadConfigText("config/cg.txt", &failure) || !package.BuildConfig(&failure) ||
        !package.LoadImageItem("config/main1.png", &artwork, &failure)) {
      *why = failure.message + " " + failure.detail;
      return false;
    }
    const std::vector<LinkItem>& links = package.GetConfig().links;
    for (size_t i = 0; i < links.size(); ++i) {
      const LinkItem& link = links[i];
      if (link.type == 4) pageAreas.push_back({link.x, link.y, link.width, link.height});
      if (link.type < 1 || link.type > 3) continue;
      Button button;
      button.linkNumber = static_cast<int>(i) + 1;
      button.type = link.type;
      const std::string face = "config/" + std::to_string(button.linkNumber) + "_n.png";
      if (!package.LoadBitmapItem(face, &button.face, &failure)) {
        *why = face + ": " + failure.detail;
        return false;
      }
      button.place = {link.x, link.y, button.face.width, button.face.height};
      buttons.push_back(std::move(button));
    }
    return true;
  }

  const Button* ButtonOfType(int type) const {
    for (const Button& b : buttons) {
      if (b.type == type) return &b;
    }
    return nullptr;
  }
};

uint32_t FaceColor(const Bitmap& face, int x, int y) {
  const uint8_t* p = face.Pixel(x, y);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

std::string Hex(uint32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", color);
  return text;
}

// Compares the screen with what the frame at (left, top) should show.
class ScreenCheck {
 public:
  ScreenCheck(const Screenshot& shot, const SampleLayout& layout, int left, int top)
      : shot_(shot), layout_(layout), left_(left), top_(top) {}

  // The share of the artwork's opaque points in `area` (every 6th pixel)
  // that the screen shows unchanged.
  double ArtworkShare(const Rect& area) const {
    int opaque = 0, same = 0;
    for (int y = area.y + 2; y < area.y + area.height - 2; y += 6) {
      for (int x = area.x + 2; x < area.x + area.width - 2; x += 6) {
        const uint32_t pixel =
            layout_.artwork.pixels[static_cast<size_t>(y) * layout_.artwork.width + x];
        if ((pixel >> 24) != 0xFF) continue;
        ++opaque;
        same += ColorNear(shot_.At(left_ + x, top_ + y), pixel & 0xFFFFFF, 6) ? 1 : 0;
      }
    }
    return opaque == 0 ? 0 : static_cast<double>(same) / opaque;
  }

  // Points of the artwork (every 12th pixel, page areas and buttons left
  // out) where the screen does not show `beneath` though the artwork is
  // fully transparent, or not the artwork though it is opaque. Describes the
  // first few in `detail`.
  int OutlineMismatches(uint32_t beneath, int* transparentPoints, std::string* detail) const {
    int mismatches = 0;
    *transparentPoints = 0;
    const Image& art = layout_.artwork;
    for (int y = 0; y < art.height; y += 12) {
      for (int x = 0; x < art.width; x += 12) {
        if (Covered(x, y)) continue;
        const uint32_t pixel = art.pixels[static_cast<size_t>(y) * art.width + x];
        const uint32_t alpha = pixel >> 24;
        if (alpha != 0 && alpha != 0xFF) continue;
        const uint32_t expected = alpha == 0 ? beneath : pixel & 0xFFFFFF;
        *transparentPoints += alpha == 0 ? 1 : 0;
        const uint32_t seen = shot_.At(left_ + x, top_ + y);
        if (ColorNear(seen, expected, 2)) continue;
        if (++mismatches <= 5) {
          *detail += " (" + std::to_string(x) + "," + std::to_string(y) + ") shows " + Hex(seen) +
                     " for " + Hex(expected);
        }
      }
    }
    return mismatches;
  }

  // Points of each link button's face (every 3rd pixel) that the screen
  // does not show at the button's place.
  int FaceMismatches(std::string* detail) const {
    int mismatches = 0;
    for (const SampleLayout::Button& b : layout_.buttons) {
      for (int y = 0; y < b.face.height; y += 3) {
        for (int x = 0; x < b.face.width; x += 3) {
          const uint32_t seen = shot_.At(left_ + b.place.x + x, top_ + b.place.y + y);
          if (ColorNear(seen, FaceColor(b.face, x, y), 2)) continue;
          if (++mismatches <= 5) {
            *detail += " link " + std::to_string(b.linkNumber) + " (" + std::to_string(x) + "," +
                       std::to_string(y) + ") shows " + Hex(seen);
          }
        }
      }
    }
    return mismatches;
  }

  // The middle of the news page's start button, in screen coordinates: a
  // golden block about 260 pixels wide in `area`. Rows are told by their
  // longest golden run: the button's rows have one of about its width,
  // other golden things (a server link's border) are wider or narrower.
  std::optional<std::pair<int, int>> StartButton(const Rect& area) const {
    auto golden = [](uint32_t c) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      return r >= 0xC0 && r > g && g > b && r - b >= 0x50;
    };
    int firstRow = -1, lastRow = -1, middle = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
      int best = 0, bestEnd = 0, run = 0;
      for (int x = area.x; x < area.x + area.width; ++x) {
        run = golden(shot_.At(left_ + x, top_ + y)) ? run + 1 : 0;
        if (run > best) {
          best = run;
          bestEnd = x;
        }
      }
      if (best < 180 || best > 340) continue;
      if (firstRow < 0) {
        firstRow = y;
        middle = bestEnd - best / 2;
      }
      lastRow = y;
    }
    if (firstRow < 0 || lastRow - firstRow < 20) return std::nullopt;
    return std::make_pair(left_ + middle, top_ + (firstRow + lastRow) / 2);
  }

 private:
  bool Covered(int x, int y) const {
    for (const Rect& r : layout_.pageAreas) {
      if (r.Contains(x, y)) return true;
    }
    for (const SampleLayout::Button& b : layout_.buttons) {
      if (b.place.Contains(x, y)) return true;
    }
    return false;
  }

  const Screenshot& shot_;
  const SampleLayout& layout_;
  int left_, top_;
};

class SampleLauncherTest : public SampleRunTest {
 protected:
  // The sample package, with what it shows read from it.
  void BuildPackage(const std::vector<std::pair<std::string, std::string>>& globalKeys = {}) {
    ASSERT_NO_FATAL_FAILURE(SampleRunTest::BuildPackage(globalKeys));
    std::string why;
    ASSERT_TRUE(layout_.Load(packagePath_, &why)) << why;
    ASSERT_EQ(layout_.pageAreas.size(), 2u);
    ASSERT_NE(layout_.ButtonOfType(3), nullptr);
  }

  void StartSession(bool compositor) {
    std::string why;
    session_ = XvfbSession::Start(
        {.rootColor = kRootColor, .compositor = compositor, .trayHost = true}, &why);
    ASSERT_NE(session_, nullptr) << why;
  }

  // The frame once it is on the screen, or 0.
  unsigned long ShownFrame() {
    std::vector<unsigned long> found = session_->FindWindows(kFrameTitle, true, 20000);
    return found.empty() ? 0 : found[0];
  }

  // Waits until every page area shows its page instead of the artwork, up
  // to `timeoutMs`; answers the last screenshot taken.
  Screenshot WaitPageAreasShown(const WindowGeometry& frame, bool* shown, int timeoutMs = 20000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Screenshot shot = session_->Capture();
      ScreenCheck check(shot, layout_, frame.x, frame.y);
      *shown = true;
      for (const Rect& area : layout_.pageAreas) *shown = *shown && check.ArtworkShare(area) < 0.1;
      if (*shown || Clock::now() >= deadline) return shot;
      SleepMs(200);
    }
  }

  void ClickButton(const WindowGeometry& frame, const SampleLayout::Button& button) {
    Click(frame.x + button.place.x + button.place.width / 2,
          frame.y + button.place.y + button.place.height / 2);
  }
  // Clicks the close button (link type 3) and answers the confirmation that
  // follows with `answer`; Cancel is preselected.
  void CloseWithButton(const WindowGeometry& frame, const std::vector<std::string>& answer) {
    ClickButton(frame, *layout_.ButtonOfType(3));
    AnswerConfirmation(answer);
  }

  SampleLayout layout_;
};

TEST_F(SampleLauncherTest, PageAreasAppearOnlyAfterTheFirstPageLoadsInTheArtworksOutline) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  for (bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    const std::string suffix = compositor ? "-composited" : "-plain";
    // A home of its own for each run, so that nothing is cached.
    home_ = dir_.File("home" + suffix);
    ASSERT_NO_FATAL_FAILURE(StartSession(compositor));
    site_.Hold(kNewsPage);
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    const unsigned long frameWindow = ShownFrame();
    ASSERT_NE(frameWindow, 0u) << launcher_->Output();

    // The first page is held back by the server; the second page area's
    // page has loaded meanwhile, yet it must not show either.
    ASSERT_NE(WaitForRequest(kNewsPage), "") << launcher_->Output();
    ASSERT_NE(WaitForRequest(kNoticePage), "");
    ASSERT_NE(WaitForRequest("/launcher/style.css"), "");
    SleepMs(1500);
    WindowGeometry frame = session_->Geometry(frameWindow);
    Screenshot before = Shoot("sample-before" + suffix);
    ScreenCheck early(before, layout_, frame.x, frame.y);
    for (const Rect& area : layout_.pageAreas) {
      EXPECT_GT(early.ArtworkShare(area), 0.99)
          << "page area at " << area.x << "," << area.y << " shows before the first page loaded";
    }
    std::string detail;
    EXPECT_EQ(early.FaceMismatches(&detail), 0) << detail;

    site_.Release(kNewsPage);
    ASSERT_NE(WaitForRequest("/report?page=news.html"), "");
    bool shown = false;
    WaitPageAreasShown(frame, &shown);
    EXPECT_TRUE(shown) << "the page areas stay hidden";
    Screenshot after = Shoot("sample-after" + suffix);

    // The frame is the artwork's size, centred, and cut to its outline:
    // transparent parts show what lies beside the window.
    frame = session_->Geometry(frameWindow);
    EXPECT_EQ(frame.width, layout_.artwork.width);
    EXPECT_EQ(frame.height, layout_.artwork.height);
    EXPECT_EQ(frame.x, (kScreenWidth - layout_.artwork.width) / 2);
    EXPECT_EQ(frame.y, (kScreenHeight - layout_.artwork.height) / 2);
    // The compositor paints the screen's background itself.
    const uint32_t beneath = after.At(frame.x - 20, frame.y + layout_.artwork.height / 2);
    if (!compositor) {
      EXPECT_EQ(beneath, kRootColor);
    }
    ScreenCheck late(after, layout_, frame.x, frame.y);
    int transparentPoints = 0;
    detail.clear();
    EXPECT_EQ(late.OutlineMismatches(beneath, &transparentPoints, &detail), 0) << detail;
    EXPECT_GT(transparentPoints, 100) << "the artwork has transparent parts to look through";
    detail.clear();
    EXPECT_EQ(late.FaceMismatches(&detail), 0) << detail;

    StopLauncher();
    session_.reset();
  }
}

TEST_F(SampleLauncherTest, AtScaleTwoOnAFullHdScreenTheArtworkFitsAndItsButtonsWork) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  launcherEnvironment_ = {"GDK_SCALE=2"};
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  const unsigned long frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  // Twice the artwork's size would not fit the screen: it shows one artwork
  // pixel to a screen pixel, centred, the close button on the screen.
  const WindowGeometry frame = session_->Geometry(frameWindow);
  EXPECT_EQ(frame.width, layout_.artwork.width);
  EXPECT_EQ(frame.height, layout_.artwork.height);
  EXPECT_EQ(frame.x, (kScreenWidth - layout_.artwork.width) / 2);
  EXPECT_EQ(frame.y, (kScreenHeight - layout_.artwork.height) / 2);
  const Rect close = layout_.ButtonOfType(3)->place;
  EXPECT_GE(frame.x + close.x, 0);
  EXPECT_LE(frame.x + close.x + close.width, kScreenWidth);
  EXPECT_GE(frame.y + close.y, 0);
  // Every button shows its face at its place in the artwork.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string detail;
  int mismatches = 0;
  do {
    SleepMs(200);
    detail.clear();
    mismatches =
        ScreenCheck(Shoot("sample-scale-2"), layout_, frame.x, frame.y).FaceMismatches(&detail);
  } while (mismatches != 0 && Clock::now() < deadline);
  EXPECT_EQ(mismatches, 0) << detail;
  // The pages show in their places.
  bool shown = false;
  WaitPageAreasShown(frame, &shown);
  EXPECT_TRUE(shown) << "the page areas do not cover their places";
  // And the close button answers where it shows: it asks first.
  ASSERT_NO_FATAL_FAILURE(CloseWithButton(frame, {"Return"}));
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(frameWindow).viewable);
}

TEST_F(SampleLauncherTest, StartButtonOpensTheGamePageInTheSameProcessWithTheLaunchersLogin) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  const unsigned long frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  const std::string newsReport = WaitForRequest("/report?page=news.html");
  ASSERT_NE(newsReport, "") << launcher_->Output();
  const WindowGeometry frame = session_->Geometry(frameWindow);
  bool shown = false;
  Screenshot shot = WaitPageAreasShown(frame, &shown);
  ASSERT_TRUE(shown);
  std::optional<std::pair<int, int>> start =
      ScreenCheck(shot, layout_, frame.x, frame.y).StartButton(layout_.pageAreas[0]);
  ASSERT_TRUE(start) << "no start button on the news page";

  Click(start->first, start->second);
  EXPECT_TRUE(session_->WaitViewable(frameWindow, false, 20000)) << "the launcher stays";
  const std::string address = site_.Url("/game/play.html?gameclient=1&server=1");
  // The game window of the same process, covering the work area.
  std::vector<unsigned long> game;
  for (int i = 0; i < 100 && game.empty(); ++i) {
    for (unsigned long w : session_->FindWindows(kFrameTitle, true, 200)) {
      if (w != frameWindow) game.push_back(w);
    }
  }
  ASSERT_FALSE(game.empty()) << launcher_->Output();
  const WindowGeometry where = session_->Geometry(game[0]);
  EXPECT_EQ(where.width, kScreenWidth);
  EXPECT_EQ(where.height, kScreenHeight);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_NE(launcher_->Output().find("launcher: the game window opens " + address + "\n"),
            std::string::npos)
      << launcher_->Output();
  // The login the launcher's page made reaches the game page.
  const std::string gameReport = WaitForRequest("/report?page=play.html&cookies=");
  ASSERT_NE(gameReport, "") << launcher_->Output();
  const std::string cookies = QueryValue(gameReport, "cookies");
  EXPECT_NE(cookies.find("demo_session=s"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("demo_account=player"), std::string::npos) << cookies;
}

TEST_F(SampleLauncherTest, CloseButtonAsksFirstAndOnlyOkEndsIt) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  const unsigned long frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  const WindowGeometry frame = session_->Geometry(frameWindow);

  // Enter answers the preselected Cancel.
  ASSERT_NO_FATAL_FAILURE(CloseWithButton(frame, {"Return"}));
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(frameWindow).viewable);

  ASSERT_NO_FATAL_FAILURE(CloseWithButton(frame, {"Right", "Return"}));
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "OK ends the launcher";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(launcher_->Output().find("the game window opens"), std::string::npos);
}

TEST_F(SampleLauncherTest, FirstRunShowsTheWelcomePageAndTheNextRunGetsItsCookiesBack) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(StartSession(false));

  // First run: the welcome page in the first page area; its script sets a
  // session cookie and a persistent one.
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  unsigned long frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  const std::string firstReport = WaitForRequest("/report?page=welcome.html");
  ASSERT_NE(firstReport, "") << launcher_->Output();
  EXPECT_EQ(QueryValue(firstReport, "cookies"), "") << "a fresh home has no cookies";
  EXPECT_FALSE(RequestedThisRun(kNewsPage));
  EXPECT_EQ(LocalStateFile(packagePath_).ReadValue("first_run", ""), "0");
  // Cookies are kept once the first page has completed: the page areas show.
  bool shown = false;
  WaitPageAreasShown(session_->Geometry(frameWindow), &shown);
  ASSERT_TRUE(shown);
  ASSERT_NO_FATAL_FAILURE(CloseWithButton(session_->Geometry(frameWindow), {"Right", "Return"}));
  ASSERT_TRUE(launcher_->WaitExit(10000));

  // Second run: the news page, which sees both cookies.
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  const std::string secondReport = WaitForRequest("/report?page=news.html");
  ASSERT_NE(secondReport, "") << launcher_->Output();
  EXPECT_FALSE(RequestedThisRun(kWelcomePage));
  const std::string cookies = QueryValue(secondReport, "cookies");
  EXPECT_NE(cookies.find("demo_session=s"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("demo_account=player"), std::string::npos) << cookies;
}

TEST_F(SampleLauncherTest, UpdateCheckAsksTheServerAndANotNewerVersionKeepsTheLauncher) {
  const std::string keyFile = dir_.File("update.key");
  ProcessResult key = RunProcess({LAUNCHER_PACK_PATH, "keygen", keyFile});
  ASSERT_EQ(key.exitStatus, 0) << key.err;
  const std::string publicKey = key.out.substr(0, key.out.find('\n'));
  ASSERT_NO_FATAL_FAILURE(BuildPackage({{"versionUrl", kVersionFile},
                                        {"exeUrl", "/update/launcher-demo"},
                                        {"server", "127.0.0.1"},
                                        {"port", std::to_string(site_.Port())},
                                        {"updateKey", publicKey}}));
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  // The installed version, served as the latest one.
  site_.SetBody(kVersionFile, "1.30\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  const unsigned long frameWindow = ShownFrame();
  ASSERT_NE(frameWindow, 0u) << launcher_->Output();
  ASSERT_NE(WaitForRequest(kVersionFile), "") << launcher_->Output();
  // The check ends without an update and says so; the launcher goes on.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (launcher_->Output().find("launcher: update (0)") == std::string::npos &&
         Clock::now() < deadline) {
    SleepMs(100);
  }
  EXPECT_NE(launcher_->Output().find("launcher: update (0)"), std::string::npos)
      << launcher_->Output();
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(frameWindow).viewable);
  EXPECT_EQ(site_.RequestCount("/update/launcher-demo"), 0);
}

}  // namespace
