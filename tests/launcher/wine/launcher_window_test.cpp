// launcher.exe's launcher window under Wine, driven from Linux: the real
// executable with a package appended, on a private X server with a
// compositor (xcompmgr) and a tray host (trayer), read back from the
// screen's pixels, the X windows and what the program writes on stderr, and
// driven with real X input (xdotool).
//
// A link button's address is a folder here: the press opens it through the
// desktop (ShellExecute), and Wine's file browser shows a window named after
// it. The page areas are stand-ins (no browser control renders under Wine):
// a solid colour that reports each navigation on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "e2e/launcher_window_expectations.h"
#include "package/images.h"
#include "support/gtk/xvfb_session.h"
#include "support/http_test_server.h"
#include "support/test_package.h"
#include "support/wine/shown_dialogs.h"
#include "support/wine/wine_session.h"

namespace {

using launcher_window::kArtColor;
using launcher_window::kHeight;
using launcher_window::kWidth;

constexpr int kWaitMs = 30000;
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
const char* const kFrameTitle = "^Probe Frame$";
// The link button and the page area, in the artwork's coordinates.
constexpr int kButtonX = 150, kButtonY = 60, kButtonWidth = 40, kButtonHeight = 30;
constexpr uint32_t kNormalFace = 0x0000FF, kPressedFace = 0xFFFF00;
constexpr int kPageX = 30, kPageY = 40, kPageWidth = 90, kPageHeight = 70;
// The stand-in page's colour.
constexpr uint32_t kStandInColor = 0x2E5C8A;
// A point of the artwork that no control covers.
constexpr int kBareX = 200, kBareY = 130;

// A PNG of RGBA pixels.
std::string Png(int width, int height, std::vector<uint8_t> rgba) {
  // EncodePng takes B, G, R, A.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  std::string png;
  EXPECT_TRUE(EncodePng(width, height, true, rgba, &png));
  return png;
}

std::string SolidPng(int width, int height, uint32_t rgb) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels.insert(pixels.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb), 0xFF});
  }
  return Png(width, height, pixels);
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    if (done()) return true;
    SleepMs(100);
  }
  return done();
}

// What the package holds besides the artwork.
struct PackageLinks {
  std::string pageAddress;    // empty: no page area
  std::string buttonAddress;  // empty: no link button
  bool closeButton = false;   // a close button where the link button goes
  bool minimiseButton = false;  // a minimise button there
  std::string marker = "gameclient=";  // the configured `gameheader`
};

class LauncherWindowsUnderWine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = XvfbSession::Start({.width = kScreenWidth,
                                   .height = kScreenHeight,
                                   .compositor = true,
                                   .trayHost = true},
                                  &setupProblem_);
    if (display_) wine_ = WineSession::Start(*display_, &setupProblem_);
  }
  static void TearDownTestSuite() {
    wine_.reset();
    display_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(wine_) << setupProblem_;
    ASSERT_FALSE(launcherExe_.empty()) << "LAUNCHER_EXE names no launcher.exe";
    // A pointer left over a control by an earlier test would hover it.
    Xdo({"mousemove", "0", "1000"});
  }

  void TearDown() override {
    if (launcher_) launcher_->Stop();
    // Its windows are gone before the next test looks for its own.
    WaitUntil([&] { return Frames(false).empty(); });
  }

  // Starts launcher.exe with a package of the shared artwork and `links`.
  void StartLauncher(const PackageLinks& links, const std::vector<std::string>& args = {}) {
    std::string config =
        "[global]\r\ntitle=Probe Frame\r\nnotityTitle=Probe Launcher\r\n"
        "notifyCloseTitle=Quit probe\r\ncloseMsg=Quit the probe?\r\ngameheader=" +
        links.marker + "\r\n";
    // The game window's sprite sheet and logo, for the runs that hand over.
    std::vector<ZipItem> items = {
        {"config/main1.png", Png(kWidth, kHeight, launcher_window::ArtworkRgba())},
        {"config/style.png", SolidPng(64, 64, kNormalFace)},
        {"config/logo.png", SolidPng(16, 16, kPressedFace)}};
    std::string sections;
    int count = 0;
    if (!links.pageAddress.empty()) {
      ++count;
      sections += "[link" + std::to_string(count) + "]\r\nurl=" + links.pageAddress +
                  "\r\ntype=4\r\nx=" + std::to_string(kPageX) + "\r\ny=" + std::to_string(kPageY) +
                  "\r\nwidth=" + std::to_string(kPageWidth) +
                  "\r\nheight=" + std::to_string(kPageHeight) + "\r\n";
    }
    if (!links.buttonAddress.empty() || links.closeButton || links.minimiseButton) {
      ++count;
      const std::string n = std::to_string(count);
      const char* type = links.closeButton ? "3" : links.minimiseButton ? "2" : "1";
      sections += "[link" + n + "]\r\nurl=" + links.buttonAddress + "\r\ntype=" + type + "\r\nx=" +
                  std::to_string(kButtonX) + "\r\ny=" + std::to_string(kButtonY) + "\r\n";
      items.push_back({"config/" + n + "_n.png", SolidPng(kButtonWidth, kButtonHeight, kNormalFace)});
      items.push_back({"config/" + n + "_d.png", SolidPng(kButtonWidth, kButtonHeight, kPressedFace)});
    }
    if (count == 0) {
      // A link that makes no control: the frame alone.
      ++count;
      sections += "[link1]\r\nurl=http://127.0.0.1/\r\ntype=0\r\n";
    }
    config += "linkCount=" + std::to_string(count) + "\r\n" + sections;
    items.push_back({"config/cg.txt", config});
    const std::string path = BuildPackageOn(launcherExe_, dir_, items, "", "tray-probe.exe");
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string why;
    launcher_ = wine_->Launch(argv, &why);
    ASSERT_TRUE(launcher_) << why;
  }

  // The pair's X windows (the artwork's and the panel's, both named after
  // the title), the shown ones only when asked.
  std::vector<unsigned long> Frames(bool shownOnly) const {
    return display_->FindWindows(kFrameTitle, shownOnly, 0);
  }
  // Waits for the pair to show with the artwork on the screen; answers the
  // artwork window's place.
  std::optional<WindowGeometry> WaitShown() {
    if (!WaitUntil([&] { return Frames(true).size() == 2; })) {
      ADD_FAILURE() << Frames(true).size() << " of the pair's windows show";
      return std::nullopt;
    }
    const WindowGeometry place = display_->Geometry(Frames(true)[0]);
    uint32_t seen = 0;
    if (!WaitUntil([&] {
          seen = display_->Capture().At(place.x + kBareX, place.y + kBareY);
          return seen == kArtColor;
        })) {
      ADD_FAILURE() << "the artwork does not show at " << place.x << "," << place.y << ": "
                    << std::hex << seen;
      return std::nullopt;
    }
    return place;
  }
  bool WaitHidden() {
    return WaitUntil([&] { return Frames(true).empty(); });
  }

  // Wine's window for the tray icon in the tray host's strip along the top:
  // the shown window of Wine's desktop process there (a folder the link
  // button opened is another of its windows).
  std::optional<WindowGeometry> WaitTrayIcon() {
    std::optional<WindowGeometry> icon;
    WaitUntil([&] {
      ProcessResult found =
          display_->XdoTool({"search", "--onlyvisible", "--class", "explorer.exe"});
      std::stringstream windows(found.out);
      unsigned long window = 0;
      while (windows >> window) {
        const WindowGeometry place = display_->Geometry(window);
        if (place.viewable && place.width >= 8 && place.y >= 0 && place.y + place.height <= 40) {
          icon = place;
          return true;
        }
      }
      return false;
    });
    return icon;
  }
  void ClickTray(const WindowGeometry& icon, const char* button = "1") {
    // A pause first, so that the click is no double-click with the last one.
    Xdo({"sleep", "0.6", "mousemove", std::to_string(icon.x + icon.width / 2),
         std::to_string(icon.y + icon.height / 2), "click", button});
  }

  void Xdo(const std::vector<std::string>& args) {
    ProcessResult done = display_->XdoTool(args);
    EXPECT_EQ(done.exitStatus, 0) << done.err;
  }

  Screenshot Shoot(const std::string& name) const {
    Screenshot shot = display_->Capture();
    if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
      shot.SavePng(std::string(folder) + "/" + name + ".png");
    }
    return shot;
  }

  // The one dialog on the screen, as message_box_probe.exe reads it, once
  // it is there with its buttons.
  std::optional<ShownDialog> WaitDialog() {
    std::optional<ShownDialog> shown;
    std::string read;
    WaitUntil([&] {
      read = wine_->Run({boxProbeExe_}).out;
      const std::vector<ShownDialog> dialogs = ParseShownDialogs(read);
      if (dialogs.size() != 1 || dialogs[0].buttons.empty()) return false;
      shown = dialogs[0];
      return true;
    });
    if (!shown) ADD_FAILURE() << "the dialogs on the screen: " << read;
    return shown;
  }

  bool Wrote(const std::string& text) const {
    return launcher_->Output().find(text) != std::string::npos;
  }

  static std::unique_ptr<XvfbSession> display_;
  static std::unique_ptr<WineSession> wine_;
  static std::string setupProblem_;
  const std::string launcherExe_ = PathFromEnvironment("LAUNCHER_EXE");
  const std::string boxProbeExe_ = PathFromEnvironment("MESSAGE_BOX_PROBE");
  TempDir dir_;
  std::unique_ptr<BackgroundProcess> launcher_;
};

std::unique_ptr<XvfbSession> LauncherWindowsUnderWine::display_;
std::unique_ptr<WineSession> LauncherWindowsUnderWine::wine_;
std::string LauncherWindowsUnderWine::setupProblem_;

TEST_F(LauncherWindowsUnderWine, ShowsTheArtworksOutlineOverTheDesktopAndDragsByIt) {
  StartLauncher({});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  // Centred in the work area (no window manager: the whole screen).
  EXPECT_EQ(place->x, (kScreenWidth - kWidth) / 2);
  EXPECT_EQ(place->y, (kScreenHeight - kHeight) / 2);
  EXPECT_EQ(place->width, kWidth);
  EXPECT_EQ(place->height, kHeight);
  const Screenshot shot = Shoot("wine-launcher-outline");
  const uint32_t beneath = shot.At(place->x - 10, place->y + 5);
  for (const launcher_window::OutlinePoint& point : launcher_window::kOutline) {
    SCOPED_TRACE(point.what);
    const uint32_t seen = shot.At(place->x + point.x, place->y + point.y);
    EXPECT_EQ(seen, point.showsBeneath ? beneath : kArtColor) << std::hex << seen;
  }

  // A drag by the artwork, through the panel's colour key, moves the pair
  // by the pointer's way.
  const std::string x = std::to_string(place->x + kBareX), y = std::to_string(place->y + kBareY);
  Xdo({"mousemove", x, y, "mousedown", "1", "sleep", "0.3", "mousemove_relative", "--", "-30",
       "-20", "sleep", "0.3", "mousemove_relative", "--", "-30", "-20", "sleep", "0.3", "mouseup",
       "1"});
  const std::vector<unsigned long> windows = Frames(true);
  ASSERT_EQ(windows.size(), 2u);
  for (unsigned long window : windows) {
    WindowGeometry where;
    WaitUntil([&] {
      where = display_->Geometry(window);
      return where.x == place->x - 60 && where.y == place->y - 40;
    });
    EXPECT_EQ(where.x, place->x - 60);
    EXPECT_EQ(where.y, place->y - 40);
    EXPECT_EQ(where.width, kWidth);
  }
}

TEST_F(LauncherWindowsUnderWine, EnterEscapeAndFilteredKeysNeverCloseIt) {
  // A button whose address opens nothing, so that a key that pressed it
  // would leave no window behind.
  StartLauncher({.buttonAddress = WindowsPath(dir_.File("no such folder"))});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host";
  // No window manager: the keyboard follows the pointer. Over the bare
  // artwork the keys go to the artwork window; over the button, to the
  // panel and its controls.
  const struct {
    const char* where;
    int x, y;
  } places[] = {
      {"the artwork", kBareX, kBareY},
      {"the panel's button", kButtonX + 20, kButtonY + 15},
  };
  for (const auto& at : places) {
    SCOPED_TRACE(at.where);
    std::vector<std::string> keys = {"mousemove", std::to_string(place->x + at.x),
                                     std::to_string(place->y + at.y), "sleep", "0.2", "key",
                                     "--delay", "100"};
    keys.insert(keys.end(), launcher_window::kKeysThatNeverClose.begin(),
                launcher_window::kKeysThatNeverClose.end());
    Xdo(keys);
    // The tray icon's clicks come after the keys: once they have hidden and
    // shown the launcher, the keys were handled, and none of them closed it.
    ClickTray(*icon);
    EXPECT_TRUE(WaitHidden());
    ClickTray(*icon);
    ASSERT_TRUE(WaitShown());
    EXPECT_TRUE(launcher_->Running()) << launcher_->Output();
  }
}

TEST_F(LauncherWindowsUnderWine, TheTrayIconsClicksHideAndShowTheLauncher) {
  StartLauncher({});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host";
  for (const launcher_window::TrayClick& click : launcher_window::kTrayToggle) {
    SCOPED_TRACE(click.what);
    ClickTray(*icon);
    if (click.shownAfter) {
      const std::optional<WindowGeometry> shown = WaitShown();
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->x, place->x);
      EXPECT_EQ(shown->y, place->y);
    } else {
      EXPECT_TRUE(WaitHidden());
    }
  }
}

TEST_F(LauncherWindowsUnderWine, AutorunShowsNothingButTheTrayIconUntilItIsClicked) {
  StartLauncher({}, {"/autorun"});
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host; it wrote: " << launcher_->Output();
  // Both windows exist and never showed.
  ASSERT_TRUE(WaitUntil([&] { return Frames(false).size() == 2; })) << launcher_->Output();
  EXPECT_TRUE(Frames(true).empty());
  EXPECT_TRUE(launcher_->Running());
  ClickTray(*icon);
  const std::optional<WindowGeometry> shown = WaitShown();
  ASSERT_TRUE(shown) << launcher_->Output();
  EXPECT_EQ(shown->x, (kScreenWidth - kWidth) / 2);
  EXPECT_EQ(shown->y, (kScreenHeight - kHeight) / 2);
}

TEST_F(LauncherWindowsUnderWine, ALinkButtonsFacesFollowThePointerAndItsPressOpensTheLink) {
  std::filesystem::create_directory(dir_.File("opened by the button"));
  StartLauncher({.buttonAddress = WindowsPath(dir_.File("opened by the button"))});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  auto at = [&](int dx, int dy) {
    return std::vector<std::string>{"mousemove", std::to_string(place->x + kButtonX + dx),
                                    std::to_string(place->y + kButtonY + dy)};
  };
  // Each step's input, the face then shown, and whether the folder's window
  // shows by then. The launcher's buttons have no hover picture: hovering
  // keeps the normal face.
  const struct {
    const char* what;
    std::vector<std::string> input;
    uint32_t face;
    bool opened;
  } steps[] = {
      {"pointer over the button", at(20, 15), kNormalFace, false},
      {"pressed: the link opens at once", {"mousedown", "1"}, kPressedFace, true},
      {"released", {"mouseup", "1"}, kNormalFace, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Xdo(step.input);
    uint32_t seen = 0;
    EXPECT_TRUE(WaitUntil([&] {
      seen = display_->Capture().At(place->x + kButtonX + 10, place->y + kButtonY + 10);
      return seen == step.face;
    })) << std::hex << seen;
    if (step.opened) {
      EXPECT_FALSE(display_->FindWindows("^opened by the button$", true, kWaitMs).empty())
          << launcher_->Output();
    } else {
      EXPECT_TRUE(display_->FindWindows("^opened by the button$", true, 0).empty());
    }
  }
  EXPECT_TRUE(launcher_->Running());
}

TEST_F(LauncherWindowsUnderWine, QuittingAsksFirstAndOnlyOkEndsTheLauncher) {
  ASSERT_FALSE(boxProbeExe_.empty()) << "MESSAGE_BOX_PROBE names no message_box_probe.exe";
  StartLauncher({.closeButton = true});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host";
  const std::string buttonX = std::to_string(place->x + kButtonX + 20);
  const std::string buttonY = std::to_string(place->y + kButtonY + 15);
  // The tray icon's menu drops from the pointer: its one item is just
  // below and to the right of it.
  const std::string itemX = std::to_string(icon->x + icon->width / 2 + 25);
  const std::string itemY = std::to_string(icon->y + icon->height / 2 + 9);
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> input;
    bool ok;  // the answer: OK, else Cancel
  } asks[] = {
      {"the close button, Cancel", {{"mousemove", buttonX, buttonY, "click", "1"}}, false},
      {"the tray menu, Cancel",
       {{"sleep", "0.6", "mousemove", std::to_string(icon->x + icon->width / 2),
         std::to_string(icon->y + icon->height / 2), "click", "3"},
        {"sleep", "0.5", "mousemove", itemX, itemY, "sleep", "0.2", "click", "1"}},
       false},
      {"the close button, OK", {{"mousemove", buttonX, buttonY, "click", "1"}}, true},
  };
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask.what);
    for (const std::vector<std::string>& input : ask.input) Xdo(input);
    const std::optional<ShownDialog> box = WaitDialog();
    ASSERT_TRUE(box) << "no confirmation; it wrote: " << launcher_->Output();
    EXPECT_EQ(box->caption, "tray-probe");
    EXPECT_EQ(box->texts, std::vector<std::string>{"Quit the probe?"});
    ASSERT_EQ(box->buttons.size(), 2u);
    // Cancel is preselected: Enter alone never quits.
    EXPECT_EQ(box->defaultButton, box->buttons[1].caption);
    const ShownButton& answer = box->buttons[ask.ok ? 0 : 1];
    Xdo({"mousemove", std::to_string(answer.x), std::to_string(answer.y), "click", "1"});
    if (ask.ok) {
      int status = -1;
      ASSERT_TRUE(launcher_->WaitExit(kWaitMs, &status)) << launcher_->Output();
      EXPECT_EQ(status, 0) << launcher_->Output();
      EXPECT_FALSE(Wrote("the game window would open")) << launcher_->Output();
    } else {
      // The box's X window goes a moment after the box: until then it
      // would take the next click.
      EXPECT_TRUE(WaitUntil([&] {
        return ParseShownDialogs(wine_->Run({boxProbeExe_}).out).empty() &&
               display_->FindWindows("^tray-probe$", true, 0).empty();
      }));
      EXPECT_TRUE(launcher_->Running()) << launcher_->Output();
      EXPECT_EQ(Frames(true).size(), 2u);
    }
  }
}

// Started hidden, the minimise button sends the launcher back to the tray,
// whose icon brings it back to the same place. (A plain minimise needs a
// window manager to iconify the window; this display has none.)
TEST_F(LauncherWindowsUnderWine, StartedHiddenTheMinimiseButtonSendsTheLauncherBackToTheTray) {
  StartLauncher({.minimiseButton = true}, {"/autorun"});
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host";
  ClickTray(*icon);
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  Xdo({"mousemove", std::to_string(place->x + kButtonX + 20),
       std::to_string(place->y + kButtonY + 15), "click", "1"});
  EXPECT_TRUE(WaitHidden()) << launcher_->Output();
  EXPECT_TRUE(launcher_->Running());
  ClickTray(*icon);
  const std::optional<WindowGeometry> back = WaitShown();
  ASSERT_TRUE(back) << launcher_->Output();
  EXPECT_EQ(back->x, place->x);
  EXPECT_EQ(back->y, place->y);
}

TEST_F(LauncherWindowsUnderWine, PageAreasShowAfterTheFirstDocument) {
  StartLauncher({.pageAddress = "http://127.0.0.1:9/news"});
  const std::optional<WindowGeometry> place = WaitShown();
  ASSERT_TRUE(place) << launcher_->Output();
  uint32_t seen = 0;
  EXPECT_TRUE(WaitUntil([&] {
    seen = display_->Capture().At(place->x + kPageX + 3, place->y + kPageY + 3);
    return seen == kStandInColor;
  })) << std::hex << seen << "; it wrote: " << launcher_->Output();
  const struct {
    const char* what;
    std::string line;
  } lines[] = {
      {"the page area is made with the first page area's id", "stand-in page: create 150"},
      {"its address loads", "stand-in page: navigate http://127.0.0.1:9/news"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.what);
    EXPECT_TRUE(Wrote(line.line)) << launcher_->Output();
  }
  // Outside the page area the artwork still shows.
  EXPECT_EQ(display_->Capture().At(place->x + kBareX, place->y + kBareY), kArtColor);
}

TEST_F(LauncherWindowsUnderWine, AMarkedPageAddressHandsOverToTheGameWindow) {
  const std::string game = "http://127.0.0.1:9/play?gameclient=1&server=2";
  StartLauncher({.pageAddress = game});
  // The page area goes there, the launcher ends, and the game window opens
  // with its own page on the same address.
  const std::string navigation = "launcher: stand-in page: navigate " + game;
  const auto navigations = [&] {
    const std::string output = launcher_->Output();
    int found = 0;
    for (size_t at = output.find(navigation); at != std::string::npos;
         at = output.find(navigation, at + 1)) {
      ++found;
    }
    return found;
  };
  ASSERT_TRUE(WaitUntil([&] { return navigations() >= 2; })) << launcher_->Output();
  EXPECT_TRUE(launcher_->Running()) << launcher_->Output();
}

// The system's browser control as Wine runs it: it shows no page, but its
// navigations start and reach the server, and the hand-over is decided on
// them. The page area's address starts with the marker, so the game address
// is the rest: only the game window's page asks for it.
TEST_F(LauncherWindowsUnderWine, WithTheBrowserControlTheMarkedAddressHandsOverToTheGameWindow) {
  HttpTestServer server;
  server.SetBody("/play", "<html><body>the game</body></html>");
  const std::string marker = server.Url("/enter?game=");
  wine_->UseBrowserControl(true);
  StartLauncher({.pageAddress = marker + server.Url("/play"), .marker = marker});
  wine_->UseBrowserControl(false);
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/play") >= 1; }))
      << "the server saw " << server.Requests().size() << " requests; it wrote: "
      << launcher_->Output();
  EXPECT_TRUE(launcher_->Running()) << launcher_->Output();
  EXPECT_FALSE(Wrote("stand-in page")) << launcher_->Output();
}

}  // namespace
