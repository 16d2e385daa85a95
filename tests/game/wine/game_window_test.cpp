// The Win32 game window under Wine, driven from Linux: game_window_probe.exe
// opens the sample package's game window with a stand-in page on a private
// X server with a compositor and a tray host; the test gives it real X
// input (xdotool), reads the screen's pixels, and reads what the probe
// reports on stdout (the window's rectangle, menus, message boxes, started
// processes, what the page was asked). Message boxes are answered by
// clicking their buttons where message_box_probe.exe finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "e2e/game_window_expectations.h"
#include "support/gtk/xvfb_session.h"
#include "support/run_process.h"
#include "support/test_package.h"
#include "support/wine/shown_dialogs.h"
#include "support/wine/wine_session.h"

namespace {

constexpr int kWaitMs = 30000;
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// The stand-in page's colour.
constexpr uint32_t kPageColor = 0x2E5C8A;
constexpr char kGameAddress[] = "http://127.0.0.1:9/game/play.html?gameclient=1";
// Title-bar buttons of the sample, x counted from the right edge, 28 x 26.
constexpr int kCloseX = -28, kSettingsX = -140, kButtonWidth = 28, kButtonHeight = 26;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  for (int waited = 0; waited < timeoutMs; waited += 100) {
    if (done()) return true;
    SleepMs(100);
  }
  return done();
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// The fields after `tag` of each line of `output` tagged so.
std::vector<std::vector<std::string>> Tagged(const std::string& output, const std::string& tag) {
  std::vector<std::vector<std::string>> found;
  std::stringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = Fields(line);
    if (!fields.empty() && fields[0] == tag) found.emplace_back(fields.begin() + 1, fields.end());
  }
  return found;
}

ExpectedBox BoxOf(const WindowGeometry& g) { return {g.x, g.y, g.width, g.height}; }

class GameWindowUnderWine : public testing::Test {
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
    const std::string probe = PathFromEnvironment("GAME_WINDOW_PROBE");
    const std::string package = PathFromEnvironment("LAUNCHER_DEMO_EXE");
    ASSERT_FALSE(probe.empty()) << "GAME_WINDOW_PROBE names no game_window_probe.exe";
    ASSERT_FALSE(package.empty()) << "LAUNCHER_DEMO_EXE names no launcher-demo.exe";
    ASSERT_NO_FATAL_FAILURE(Open(package));
    const ExpectedBox screen{0, 0, kScreenWidth, kScreenHeight};
    workArea_ = BoxOf(display_->WorkArea());
    modes_ = ExpectedGameWindowModes(workArea_, screen, kSampleFrame);
  }

  void TearDown() override { probe_.reset(); }

  // Opens the game window of `package` in a new probe, ending the last one.
  void Open(const std::string& package) {
    probe_.reset();
    Xdo({"mousemove", "5", "500"});
    std::string why;
    probe_ = wine_->Launch({PathFromEnvironment("GAME_WINDOW_PROBE"), package, kGameAddress}, &why);
    ASSERT_TRUE(probe_) << why;
    ASSERT_TRUE(WaitUntil([&] { return !Tagged(Output(), "ready").empty(); })) << Output();
  }

  std::string Output() const { return probe_ ? probe_->Output() : ""; }

  void Xdo(const std::vector<std::string>& args) {
    ProcessResult done = display_->XdoTool(args);
    EXPECT_EQ(done.exitStatus, 0) << done.err;
  }
  void Click(int x, int y, const char* button = "1") {
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", button});
  }
  void DoubleClick(int x, int y) {
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", "--repeat",
         "2", "--delay", "80", "1"});
  }
  // Keys go where the pointer is (no window manager gives the focus): the
  // pointer rests on the page first.
  void Key(const std::string& key) {
    const ExpectedBox at = LastRect();
    Xdo({"mousemove", std::to_string(at.x + at.width / 2), std::to_string(at.y + at.height / 2),
         "sleep", "0.2", "key", key});
  }
  void Drag(int fromX, int fromY, int toX, int toY) {
    Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY), "sleep", "0.2", "mousedown",
         "1", "sleep", "0.3", "mousemove", std::to_string((fromX + toX) / 2),
         std::to_string((fromY + toY) / 2), "sleep", "0.3", "mousemove", std::to_string(toX),
         std::to_string(toY), "sleep", "0.3", "mouseup", "1"});
  }

  // The window's rectangle as the probe last reported it, and whether it
  // was shown.
  ExpectedBox LastRect(bool* shown = nullptr) const {
    const auto rects = Tagged(Output(), "rect");
    ExpectedBox box;
    if (rects.empty() || rects.back().size() < 2) return box;
    std::stringstream(rects.back()[0]) >> box.x >> box.y >> box.width >> box.height;
    if (shown) *shown = rects.back()[1] == "shown";
    return box;
  }
  // Waits until the window is at `box`, shown; answers where it is.
  std::string WaitRect(const ExpectedBox& box, bool wantShown = true) {
    bool shown = false;
    WaitUntil([&] { return LastRect(&shown) == box && shown == wantShown; });
    return LastRect(&shown).Text() + (shown ? " shown" : " hidden");
  }
  static std::string Shown(const ExpectedBox& box) { return box.Text() + " shown"; }

  size_t Count(const std::string& tag, const std::vector<std::string>& fields) const {
    size_t count = 0;
    for (const auto& found : Tagged(Output(), tag)) count += found == fields ? 1 : 0;
    return count;
  }
  bool WaitCount(const std::string& tag, const std::vector<std::string>& fields, size_t count) {
    return WaitUntil([&] { return Count(tag, fields) >= count; });
  }

  // Waits for the screen's point to show `color`; answers the colour seen.
  uint32_t WaitColor(int x, int y, uint32_t color) const {
    uint32_t seen = 0;
    WaitUntil([&] {
      seen = display_->Capture().At(x, y);
      return ColorNear(seen, color, 4);
    });
    return seen;
  }

  Screenshot Shoot(const std::string& name) const {
    Screenshot shot = display_->Capture();
    if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
      shot.SavePng(std::string(folder) + "/" + name + ".png");
    }
    return shot;
  }

  // The one message box on the screen, once it is there.
  std::optional<ShownDialog> WaitDialog() {
    const std::string boxProbe = PathFromEnvironment("MESSAGE_BOX_PROBE");
    for (int waited = 0; waited < kWaitMs && !boxProbe.empty(); waited += 200) {
      std::vector<ShownDialog> dialogs = ParseShownDialogs(wine_->Run({boxProbe}).out);
      if (dialogs.size() == 1 && dialogs[0].buttons.size() == 2) return dialogs[0];
      SleepMs(200);
    }
    return std::nullopt;
  }

  // Wine's window for the tray icon, once it shows in the tray host's strip
  // along the top.
  std::optional<WindowGeometry> WaitTrayIcon() {
    std::optional<WindowGeometry> icon;
    WaitUntil([&] {
      ProcessResult found =
          display_->XdoTool({"search", "--onlyvisible", "--class", "explorer.exe"});
      if (found.out.empty()) return false;
      const WindowGeometry place = display_->Geometry(std::stoul(found.out));
      if (!place.viewable || place.width < 8 || place.y < 0 || place.y + place.height > 40) {
        return false;
      }
      icon = place;
      return true;
    });
    return icon;
  }

  static std::unique_ptr<XvfbSession> display_;
  static std::unique_ptr<WineSession> wine_;
  static std::string setupProblem_;
  std::unique_ptr<BackgroundProcess> probe_;
  ExpectedBox workArea_;
  GameWindowModes modes_;
};

std::unique_ptr<XvfbSession> GameWindowUnderWine::display_;
std::unique_ptr<WineSession> GameWindowUnderWine::wine_;
std::string GameWindowUnderWine::setupProblem_;

TEST_F(GameWindowUnderWine, OpensMaximisedWithThePageUnderTheTitleStripAndItsModesGiveTheirRectangles) {
  EXPECT_EQ(WaitRect(modes_.maximized), Shown(modes_.maximized)) << Output();
  // The page was made as the browser control (id 170) and sent to the game.
  EXPECT_EQ(Count("page", {"create 170"}), 1u) << Output();
  EXPECT_EQ(Count("page", {std::string("navigate ") + kGameAddress}), 1u) << Output();

  // Where each mode puts the page, read from the screen: the stand-in's
  // colour at the page's corners, the frame's just outside them.
  struct Step {
    const char* what;
    std::function<void()> input;
    ExpectedBox window;
    ExpectedBox page;
    const char* screenshot;
  };
  const int titleY = modes_.maximized.y + kSampleFrame.titleHeight / 2;
  const Step steps[] = {
      {"opened maximised", [] {}, modes_.maximized, modes_.maximizedPage, "wine-game-maximised"},
      {"title double-click restores", [&] { DoubleClick(600, titleY); }, modes_.restored,
       modes_.restoredPage, "wine-game-restored"},
      {"F8 gives the page the whole screen", [&] { Key("F8"); }, modes_.fullScreen,
       modes_.fullScreenPage, nullptr},
      {"F8 again returns to the restored rectangle", [&] { Key("F8"); }, modes_.restored,
       modes_.restoredPage, nullptr},
      {"title double-click maximises again",
       [&] { DoubleClick(modes_.restored.x + 300, modes_.restored.y + 12); }, modes_.maximized,
       modes_.maximizedPage, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.input();
    ASSERT_EQ(WaitRect(step.window), Shown(step.window)) << Output();
    const int left = step.window.x + step.page.x, top = step.window.y + step.page.y;
    const int right = left + step.page.width - 1, bottom = top + step.page.height - 1;
    EXPECT_TRUE(ColorNear(WaitColor(left + 1, top + 1, kPageColor), kPageColor, 4));
    const Screenshot shot = step.screenshot ? Shoot(step.screenshot) : display_->Capture();
    const struct {
      const char* where;
      int x, y;
    } pagePoints[] = {{"top left", left, top},
                      {"top right", right, top},
                      {"bottom left", left, bottom},
                      {"bottom right", right, bottom}};
    for (const auto& p : pagePoints) {
      SCOPED_TRACE(p.where);
      EXPECT_TRUE(ColorNear(shot.At(p.x, p.y), kPageColor, 4)) << std::hex << shot.At(p.x, p.y);
    }
    if (step.page.y > 0) {
      // The title strip above the page is the frame's, not the page's.
      EXPECT_FALSE(ColorNear(shot.At(left + 200, top - 1), kPageColor, 24));
    }
    if (step.page.x > 0) {
      EXPECT_FALSE(ColorNear(shot.At(left - 1, top + 100), kPageColor, 24));
    }
  }
}

TEST_F(GameWindowUnderWine, RestoredWindowSizesByItsBorderKeepsItsMinimumAndMovesByItsTitleBar) {
  DoubleClick(600, modes_.maximized.y + 12);
  const ExpectedBox restored = modes_.restored;
  ASSERT_EQ(WaitRect(restored), Shown(restored)) << Output();
  const int right = restored.x + restored.width, bottom = restored.y + restored.height;
  const ExpectedBox grown{restored.x, restored.y, restored.width + 100, restored.height + 50};
  const ExpectedBox wider{restored.x - 60, restored.y, restored.width + 60, restored.height};
  const ExpectedBox moved{wider.x + 60, wider.y + 40, wider.width, wider.height};
  // (Past the minimum, the left edge is not in the table: Wine's sizing loop
  // stops the pointer one pixel short there, so the window keeps one pixel
  // more than the minimum; the bottom-right corner shows the minimum.)
  const struct {
    const char* what;
    int fromX, fromY, toX, toY;
    ExpectedBox expected;
  } drags[] = {
      {"the bottom-right corner sizes both ways", right - 2, bottom - 2, right + 98, bottom + 48,
       grown},
      {"never below the minimum", right + 98, bottom + 48, right - 300, bottom - 200,
       SmallestWindowFrom(restored, workArea_, kSampleFrame)},
      {"the left edge sizes the width", restored.x + 1, restored.y + 300, restored.x - 59,
       restored.y + 300, wider},
      {"the title bar moves it", wider.x + 300, wider.y + 10, wider.x + 360, wider.y + 50, moved},
  };
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.what);
    Drag(drag.fromX, drag.fromY, drag.toX, drag.toY);
    EXPECT_EQ(WaitRect(drag.expected), Shown(drag.expected)) << Output();
  }
  // Through full screen and back it returns to the first restored place.
  Key("F8");
  ASSERT_EQ(WaitRect(modes_.fullScreen), Shown(modes_.fullScreen));
  Key("F8");
  EXPECT_EQ(WaitRect(restored), Shown(restored)) << Output();
}

TEST_F(GameWindowUnderWine, BossKeyHidesToTheTrayMutedAndTheIconBringsItBack) {
  ASSERT_EQ(WaitRect(modes_.maximized), Shown(modes_.maximized));
  Key("F9");
  EXPECT_EQ(WaitRect(modes_.maximized, false), modes_.maximized.Text() + " hidden") << Output();
  EXPECT_TRUE(WaitCount("page", {"mute"}, 1)) << Output();
  EXPECT_EQ(Count("tray", {"added"}), 1u) << Output();
  const std::optional<WindowGeometry> icon = WaitTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the tray host";
  Click(icon->x + icon->width / 2, icon->y + icon->height / 2);
  EXPECT_EQ(WaitRect(modes_.maximized), Shown(modes_.maximized)) << Output();
  EXPECT_TRUE(WaitCount("page", {"unmute"}, 1)) << Output();
  EXPECT_TRUE(WaitColor(modes_.maximized.x + 20, modes_.maximized.y + 60, kPageColor) ==
              kPageColor);
}

TEST_F(GameWindowUnderWine, TheSettingsMenuOpensUnderItsButtonWithItsItems) {
  const ExpectedBox window = modes_.maximized;
  ASSERT_EQ(WaitRect(window), Shown(window));
  const int buttonLeft = window.x + window.width + kSettingsX;
  Click(buttonLeft + kButtonWidth / 2, window.y + kButtonHeight / 2);
  ASSERT_TRUE(WaitUntil([&] { return !Tagged(Output(), "menu").empty(); })) << Output();
  const std::vector<std::string> expected = {
      std::to_string(buttonLeft) + " " + std::to_string(window.y + kButtonHeight + 1),
      "刷新游戏", "清理缓存", "全屏切换(F8)", "Ve1.30"};
  EXPECT_EQ(Tagged(Output(), "menu")[0], expected);
  // The third item, chosen with the keyboard, toggles full screen.
  SleepMs(300);
  Xdo({"key", "--delay", "150", "Down", "Down", "Down", "Return"});
  EXPECT_TRUE(WaitCount("chosen", {"2"}, 1)) << Output();
  EXPECT_EQ(WaitRect(modes_.fullScreen), Shown(modes_.fullScreen)) << Output();
}

TEST_F(GameWindowUnderWine, TheCloseButtonAsksAndOkStartsANewInstanceBeforeClosing) {
  const ExpectedBox window = modes_.maximized;
  ASSERT_EQ(WaitRect(window), Shown(window));
  Click(window.x + window.width + kCloseX + kButtonWidth / 2, window.y + kButtonHeight / 2);
  const std::optional<ShownDialog> box = WaitDialog();
  ASSERT_TRUE(box) << Output();
  EXPECT_EQ(box->texts, std::vector<std::string>{"确定要退出游戏吗?"});
  // OK comes first; Cancel is preselected.
  EXPECT_EQ(box->defaultButton, box->buttons[1].caption);
  Click(box->buttons[0].x, box->buttons[0].y);
  int status = -1;
  ASSERT_TRUE(probe_->WaitExit(kWaitMs, &status)) << Output();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Tagged(Output(), "answer"), (std::vector<std::vector<std::string>>{{"ok"}}));
  const auto started = Tagged(Output(), "started");
  ASSERT_EQ(started.size(), 1u) << Output();
  EXPECT_EQ(started[0], std::vector<std::string>{PathFromEnvironment("LAUNCHER_DEMO_EXE")});
  EXPECT_EQ(Tagged(Output(), "closed"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(GameWindowUnderWine, AltF4AsksAndCancelKeepsTheWindow) {
  const ExpectedBox window = modes_.maximized;
  ASSERT_EQ(WaitRect(window), Shown(window));
  Key("alt+F4");
  const std::optional<ShownDialog> box = WaitDialog();
  ASSERT_TRUE(box) << Output();
  EXPECT_EQ(box->texts, std::vector<std::string>{"确定要退出游戏吗?"});
  Click(box->buttons[1].x, box->buttons[1].y);
  ASSERT_TRUE(WaitUntil([&] { return !Tagged(Output(), "answer").empty(); })) << Output();
  EXPECT_EQ(Tagged(Output(), "answer"), (std::vector<std::vector<std::string>>{{"cancel"}}));
  EXPECT_TRUE(probe_->Running());
  EXPECT_TRUE(Tagged(Output(), "started").empty()) << Output();
  EXPECT_TRUE(Tagged(Output(), "closed").empty()) << Output();
  EXPECT_EQ(WaitRect(window), Shown(window));
  EXPECT_EQ(WaitColor(window.x + 20, window.y + 60, kPageColor), kPageColor);
}

TEST_F(GameWindowUnderWine, TheRightButtonReachesThePageOnlyAsReports) {
  const ExpectedBox window = modes_.maximized;
  ASSERT_EQ(WaitRect(window), Shown(window));
  const struct {
    const char* what;
    int x, y;
  } clicks[] = {
      {"in the page", window.x + 640, window.y + 355},
      {"on the title strip", window.x + 500, window.y + 12},
  };
  size_t reports = 0;
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.what);
    Click(click.x, click.y, "3");
    const std::string at = std::to_string(click.x) + "," + std::to_string(click.y);
    EXPECT_TRUE(WaitCount("page", {"call ClientCallJs 3," + at}, 1)) << Output();
    const auto calls = Tagged(Output(), "page");
    std::vector<std::string> made;
    for (const auto& call : calls) {
      if (!call.empty() && call[0].rfind("call ClientCallJs", 0) == 0) made.push_back(call[0]);
    }
    ASSERT_EQ(made.size(), reports + 2) << Output();
    EXPECT_EQ(made[reports], "call ClientCallJs 2," + at);
    EXPECT_EQ(made[reports + 1], "call ClientCallJs 3," + at);
    reports += 2;
  }
  // No menu of the desktop's came up for the right button.
  EXPECT_TRUE(Tagged(Output(), "menu").empty()) << Output();
  EXPECT_EQ(WaitRect(window), Shown(window));
}

// The sample with its boss key moved to F10, which Windows sends as a
// system key: the window takes it as any other function key, and F9 is
// then bound to nothing.
TEST_F(GameWindowUnderWine, FunctionKeysRunWhatTheyAreBoundToAndF10AsWellAsTheOthers) {
  const std::string launcher = PathFromEnvironment("LAUNCHER_EXE");
  ASSERT_FALSE(launcher.empty()) << "LAUNCHER_EXE names no launcher.exe";
  TempDir dir;
  ProcessResult extracted = RunProcess(
      {LAUNCHER_PACK_PATH, "extract", PathFromEnvironment("LAUNCHER_DEMO_EXE"), dir.File("items")});
  ASSERT_EQ(extracted.exitStatus, 0) << extracted.out << extracted.err;
  const std::string config = dir.File("items/config/cg.txt");
  std::string text = ReadText(config);
  const std::string bossKey = "type=8\r\nimage=13\r\nx=-112\r\ny=0\r\nshortCut=9\r\n";
  const size_t at = text.find(bossKey);
  ASSERT_NE(at, std::string::npos) << "the sample's boss key moved";
  text.replace(at, bossKey.size(), "type=8\r\nimage=13\r\nx=-112\r\ny=0\r\nshortCut=10\r\n");
  WriteText(config, text);
  const std::string package = dir.File("f10.exe");
  ProcessResult built = RunProcess(
      {LAUNCHER_PACK_PATH, "build", launcher, dir.File("items/config"), "-o", package});
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  ASSERT_NO_FATAL_FAILURE(Open(package));
  ASSERT_EQ(WaitRect(modes_.maximized), Shown(modes_.maximized)) << Output();

  // F9 does nothing now: the F8 after it reaches a window still shown.
  Key("F9");
  Key("F8");
  EXPECT_EQ(WaitRect(modes_.fullScreen), Shown(modes_.fullScreen)) << Output();
  Key("F8");
  EXPECT_EQ(WaitRect(modes_.maximized), Shown(modes_.maximized)) << Output();
  EXPECT_TRUE(Tagged(Output(), "tray").empty()) << Output();

  Key("F10");
  EXPECT_EQ(WaitRect(modes_.maximized, false), modes_.maximized.Text() + " hidden") << Output();
  EXPECT_TRUE(WaitCount("page", {"mute"}, 1)) << Output();
  EXPECT_EQ(Count("tray", {"added"}), 1u) << Output();
}

}  // namespace
