// The real launcher executable with a package built here, on a private X
// server with a notification area (trayer), driven with real X input.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "e2e/launcher_window_expectations.h"
#include "support/background_process.h"
#include "support/gtk/fake_status_notifier_watcher.h"
#include "support/test_package.h"
#include "support/gtk/xvfb_session.h"

namespace {

using launcher_window::kArtColor;
using launcher_window::kHeight;
using launcher_window::kWidth;
// These are the notityTitle and title values of the configuration in StartLauncher. The anchors
// make the whole window title match, so the two must be changed together.
const char* const kTrayTitle = "^Probe Launcher$";
const char* const kFrameTitle = "^Probe Frame$";

std::string ArtworkPng() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGBA;
  const std::vector<uint8_t> pixels = launcher_window::ArtworkRgba();
  png_alloc_size_t size = 0;
  // Called twice: with no buffer it just reports the size needed, then it writes into a string of
  // that size. The final resize trims the string to what was actually written.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string png(size, '\0');
  png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
  png.resize(size);
  return png;
}

class LauncherWindowTest : public testing::Test {
 protected:
  // Must come before StartLauncher, which takes the launcher's environment from the session.
  // Without a tray host the X server has no notification area.
  void StartSession(bool compositor, bool trayHost) {
    std::string why;
    session_ = XvfbSession::Start({.compositor = compositor, .trayHost = trayHost}, &why);
    ASSERT_NE(session_, nullptr) << why;
  }

  // Starts the packaged launcher ("tray-probe.bin", so its name is
  // "tray-probe") with `args`.
  void StartLauncher(const std::vector<std::string>& args = {},
                     const std::vector<ZipItem>& extraItems = {}) {
    const std::string config =
        "[global]\r\nlinkCount=1\r\ntitle=Probe Frame\r\nnotityTitle=Probe Launcher\r\n"
        "notifyCloseTitle=Quit probe\r\ncloseMsg=Quit the probe?\r\n"
        // A link that makes no control: the frame alone is under test here.
        "[link1]\r\nurl=http://127.0.0.1/\r\ntype=0\r\n";
    std::vector<ZipItem> items = {{"config/cg.txt", config}, {"config/main1.png", ArtworkPng()}};
    items.insert(items.end(), extraItems.begin(), extraItems.end());
    // The package is built on the real launcher executable, so the resulting file can be started
    // directly. Its name also gives the quit confirmation its title, "tray-probe".
    const std::string path = BuildPackageOn(LAUNCHER_PATH, dir_, items, "", "tray-probe.bin");
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = session_->Environment();
    // A home without a desktop folder: no desktop entry is written.
    environment.insert(environment.end(), {"HOME=" + dir_.Path(), "XDG_DESKTOP_DIR",
                                           "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    // Added last, and read at the moment of the start, so a test has to fill environment_ before
    // it calls StartLauncher.
    environment.insert(environment.end(), environment_.begin(), environment_.end());
    std::string why;
    launcher_ = BackgroundProcess::Start(argv, environment, &why);
    ASSERT_NE(launcher_, nullptr) << why;
  }

  unsigned long TrayIcon() {
    // Looks for the window without requiring it to be visible and waits up to 10 seconds, so a
    // call also serves to wait until the launcher has set up its icon.
    std::vector<unsigned long> found = session_->FindWindows(kTrayTitle, false, 10000);
    EXPECT_FALSE(found.empty()) << launcher_->Output();
    return found.empty() ? 0 : found[0];
  }
  // The launcher's frame window once it is on the screen, or 0.
  unsigned long ShownFrame(int timeoutMs = 10000) {
    // Finding nothing is not a failure here, unlike in TrayIcon, so tests can also use it to check
    // that the frame stays hidden.
    std::vector<unsigned long> found = session_->FindWindows(kFrameTitle, true, timeoutMs);
    return found.empty() ? 0 : found[0];
  }
  void ClickTray(int button) {
    // Looks the icon up anew for each click and aims at a point 10 pixels inside its window.
    // Button 1 is the left one and 3 the right one.
    ProcessResult r = session_->XdoTool({"mousemove", "--window", std::to_string(TrayIcon()),
                                         "10", "10", "click", std::to_string(button)});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }
  void Keys(unsigned long window, const std::vector<std::string>& keys) {
    // Keys sent without a window go to whichever has the focus, so the focus is moved first and
    // --sync waits until it has arrived.
    session_->XdoTool({"windowfocus", "--sync", std::to_string(window)});
    std::vector<std::string> args = {"key", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    ProcessResult r = session_->XdoTool(args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }
  Screenshot Shoot(const std::string& name) {
    Screenshot shot = session_->Capture();
    // Pictures are saved only when the variable names a folder; the checks use the returned
    // screenshot either way.
    if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
      shot.SavePng(std::string(folder) + "/" + name + ".png");
    }
    return shot;
  }
  // Right click on the tray icon, the menu's item, then `answer` keys in the
  // quit confirmation.
  void QuitThroughTray(const std::vector<std::string>& answer) {
    ClickTray(3);
    // The menu needs time to open and take the keyboard. Down then selects its single item and
    // Return activates it.
    SleepMs(500);
    ProcessResult r = session_->XdoTool({"key", "--delay", "150", "Down", "Return"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<unsigned long> box = session_->FindWindows("^tray-probe$", true, 10000);
    ASSERT_FALSE(box.empty()) << "no quit confirmation";
    SleepMs(300);
    Keys(box[0], answer);
  }

  TempDir dir_;
  std::unique_ptr<StatusNotifierDesktop> panel_;
  std::vector<std::string> environment_;  // added to the launcher's
  std::unique_ptr<XvfbSession> session_;
  // Declared last and therefore destroyed first, while the X server it is connected to and the
  // folder that holds its executable still exist.
  std::unique_ptr<BackgroundProcess> launcher_;
};

TEST_F(LauncherWindowTest, ShowsTheArtworkOutlineWithAndWithoutACompositor) {
  for (bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    StartSession(compositor, true);
    StartLauncher();
    unsigned long frame = ShownFrame();
    ASSERT_NE(frame, 0u) << launcher_->Output();
    // A viewable window may not have been painted yet, so the screenshot waits a little longer.
    SleepMs(700);
    WindowGeometry where = session_->Geometry(frame);
    EXPECT_EQ(where.width, kWidth);
    EXPECT_EQ(where.height, kHeight);
    EXPECT_EQ(where.x, (1920 - kWidth) / 2);
    // Centred on the full 1080 lines of the screen.
    EXPECT_EQ(where.y, (1080 - kHeight) / 2);
    Screenshot shot = Shoot(compositor ? "launcher-composited" : "launcher-plain");
    // Taken 10 pixels to the left of the frame, this is the background colour that must show
    // through wherever the outline is open. The same points are expected with and without a
    // compositor.
    const uint32_t beneath = shot.At(where.x - 10, where.y + 5);
    for (const launcher_window::OutlinePoint& point : launcher_window::kOutline) {
      SCOPED_TRACE(point.what);
      EXPECT_EQ(shot.At(where.x + point.x, where.y + point.y),
                point.showsBeneath ? beneath : kArtColor);
    }
    // The launcher goes before its X server, and both go before the next round starts a new pair.
    launcher_.reset();
    session_.reset();
  }
}

TEST_F(LauncherWindowTest, EnterEscapeAndFilteredKeysNeverCloseIt) {
  StartSession(false, true);
  StartLauncher();
  unsigned long frame = ShownFrame();
  ASSERT_NE(frame, 0u) << launcher_->Output();
  Keys(frame, launcher_window::kKeysThatNeverClose);
  // The keys went to the launcher: it had the focus.
  ProcessResult focus = session_->XdoTool({"getwindowfocus"});
  // Without this check the test would pass if the keys had gone to some other window. xdotool
  // prints the id in decimal, hence base 10.
  EXPECT_EQ(std::strtoul(focus.out.c_str(), nullptr, 10), frame);
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(frame).viewable);
}

TEST_F(LauncherWindowTest, TrayIconTogglesTheLauncher) {
  StartSession(false, true);
  StartLauncher();
  unsigned long frame = ShownFrame();
  ASSERT_NE(frame, 0u) << launcher_->Output();
  // The clicks build on each other: every step starts from the state the one before left, and
  // shownAfter says whether the frame must then be on the screen.
  for (const launcher_window::TrayClick& click : launcher_window::kTrayToggle) {
    SCOPED_TRACE(click.what);
    ClickTray(1);
    EXPECT_TRUE(session_->WaitViewable(frame, click.shownAfter, 5000));
    SleepMs(500);  // past the double-click time
  }
  WindowGeometry where = session_->Geometry(frame);
  EXPECT_EQ(where.x, (1920 - kWidth) / 2);
  EXPECT_EQ(where.y, (1080 - kHeight) / 2);
}

TEST_F(LauncherWindowTest, AutorunShowsNothingUntilTheTrayIconIsClicked) {
  StartSession(false, true);
  StartLauncher({"/autorun"});
  // Called for its wait: once the icon exists the launcher is up, so the two seconds that follow
  // really test a running launcher and not a slow start.
  TrayIcon();
  EXPECT_EQ(ShownFrame(2000), 0u) << "hidden at start";
  EXPECT_TRUE(launcher_->Running());
  ClickTray(1);
  unsigned long frame = ShownFrame(5000);
  ASSERT_NE(frame, 0u) << launcher_->Output();
  WindowGeometry where = session_->Geometry(frame);
  EXPECT_EQ(where.x, (1920 - kWidth) / 2);
  EXPECT_EQ(where.y, (1080 - kHeight) / 2);
}

// Here the X server has no tray, and a status notifier watcher takes its place. The launcher must
// register its item there and stay hidden, not treat the missing X tray as a reason to show
// itself.
TEST_F(LauncherWindowTest, AutorunOnAStatusNotifierPanelWaitsForTheItemsActivation) {
  StartSession(false, false);
  std::string why;
  panel_ = StatusNotifierDesktop::Start(&why);
  ASSERT_NE(panel_, nullptr) << why;
  // Has to be set before the launcher starts, as this is how it gets to the panel started above.
  environment_ = panel_->Environment();
  StartLauncher({"/autorun"});
  const FakeStatusNotifierWatcher& watcher = *panel_->watcher;
  std::vector<std::string> items = watcher.WaitForItems(1, 10000);
  ASSERT_EQ(items.size(), 1u) << launcher_->Output();
  GVariant* title = watcher.ItemProperty(items[0], "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(g_variant_get_string(title, nullptr), "Probe Launcher");
  g_variant_unref(title);
  EXPECT_EQ(ShownFrame(2000), 0u) << "hidden at start";

  ASSERT_TRUE(watcher.ClickItem(items[0], "Activate", 10, 10));
  unsigned long frame = ShownFrame(5000);
  ASSERT_NE(frame, 0u) << launcher_->Output();
  WindowGeometry where = session_->Geometry(frame);
  EXPECT_EQ(where.x, (1920 - kWidth) / 2);
  EXPECT_EQ(where.y, (1080 - kHeight) / 2);

  // The menu the panel draws quits after the confirmation.
  EXPECT_EQ(watcher.MenuLabels(items[0]), std::vector<std::string>{"Quit probe"});
  ASSERT_TRUE(watcher.ChooseMenuItem(items[0], 0));
  std::vector<unsigned long> box = session_->FindWindows("^tray-probe$", true, 10000);
  ASSERT_FALSE(box.empty()) << "no quit confirmation";
  SleepMs(300);
  // Cancel is preselected, so Right moves to OK before Return confirms.
  Keys(box[0], {"Right", "Return"});
  // Starts at -1 so that a status that was never filled in cannot pass for a clean exit with 0.
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "OK quits";
  EXPECT_EQ(status, 0) << launcher_->Output();
}

// Neither a tray nor a status notifier panel is there, so a hidden launcher would have no icon to
// bring it back. It must show itself in spite of /autorun.
TEST_F(LauncherWindowTest, AutorunWithoutNotificationAreaShowsTheLauncher) {
  StartSession(false, false);
  StartLauncher({"/autorun"});
  EXPECT_NE(ShownFrame(10000), 0u) << launcher_->Output();
}

TEST_F(LauncherWindowTest, TrayMenuQuitsOnlyAfterOk) {
  StartSession(false, true);
  StartLauncher();
  unsigned long frame = ShownFrame();
  ASSERT_NE(frame, 0u) << launcher_->Output();
  // Enter answers the preselected Cancel.
  QuitThroughTray({"Return"});
  // Leaves time for a wrongly accepted quit to take effect before the launcher is checked to be
  // still running.
  SleepMs(500);
  EXPECT_TRUE(launcher_->Running());
  EXPECT_TRUE(session_->Geometry(frame).viewable);

  SleepMs(500);
  // Runs the same path again after a cancelled quit, so it also shows that the tray menu still
  // works then.
  QuitThroughTray({"Right", "Return"});
  int status = -1;
  ASSERT_TRUE(launcher_->WaitExit(10000, &status)) << "OK quits";
  EXPECT_EQ(status, 0) << launcher_->Output();
}

TEST_F(LauncherWindowTest, WindowIconIsThePackagedIconElseTheBuiltInOne) {
  for (bool packaged : {false, true}) {
    SCOPED_TRACE(packaged ? "config/icon.png" : "built in");
    StartSession(false, true);
    std::vector<ZipItem> extra;
    // The packaged icon is 16 by 16 while the built-in one is expected at 48 by 48, so the size
    // alone tells which one the window carries.
    if (packaged) extra.push_back({"config/icon.png", MakeTestPng(16, 16, true)});
    StartLauncher({}, extra);
    unsigned long frame = ShownFrame();
    ASSERT_NE(frame, 0u) << launcher_->Output();
    ProcessResult icon = RunProcess(
        {ProgramPath("xprop"), "-id", std::to_string(frame), "_NET_WM_ICON"}, session_->Environment());
    // xprop describes the icon by its size.
    EXPECT_NE(icon.out.find(packaged ? "Icon (16 x 16)" : "Icon (48 x 48)"), std::string::npos)
        << icon.out.substr(0, 120) << icon.err;
    launcher_.reset();
    session_.reset();
  }
}

}  // namespace
