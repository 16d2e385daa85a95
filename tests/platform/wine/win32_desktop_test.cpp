// The Win32 desktop under Wine, driven from Linux: desktop_probe.exe shows
// message boxes, menus and a notification-area icon on a private X server
// with a tray host (trayer), real X input answers them, and what the probe
// reports back is checked with what the boxes themselves say
// (message_box_probe.exe under the same wineserver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "package/images.h"
#include "support/gtk/xvfb_session.h"
#include "support/test_package.h"
#include "support/wine/shown_dialogs.h"
#include "support/wine/wine_session.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::stringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The fields after `tag` of each line of `output` that starts with it.
std::vector<std::vector<std::string>> Tagged(const std::string& output, const std::string& tag) {
  std::vector<std::vector<std::string>> found;
  for (const std::string& line : Lines(output)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!fields.empty() && fields[0] == tag) found.emplace_back(fields.begin() + 1, fields.end());
  }
  return found;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

Rect ParseRect(const std::string& text) {
  Rect r;
  std::stringstream(text) >> r.x >> r.y >> r.width >> r.height;
  return r;
}

class Win32Desktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = XvfbSession::Start(
        {.width = kScreenWidth, .height = kScreenHeight, .trayHost = true}, &setupProblem_);
    if (display_) wine_ = WineSession::Start(*display_, &setupProblem_);
  }
  static void TearDownTestSuite() {
    wine_.reset();
    display_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(wine_) << setupProblem_;
    ASSERT_FALSE(probeExe_.empty()) << "DESKTOP_PROBE names no desktop_probe.exe";
  }

  std::unique_ptr<BackgroundProcess> Probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {probeExe_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string why;
    std::unique_ptr<BackgroundProcess> probe = wine_->Launch(argv, &why);
    EXPECT_TRUE(probe) << why;
    return probe;
  }

  // Waits (bounded) until the probe has printed `count` lines tagged `tag`,
  // or has ended.
  std::vector<std::vector<std::string>> WaitTagged(BackgroundProcess& probe, const std::string& tag,
                                                   size_t count = 1) {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      const bool running = probe.Running();
      std::vector<std::vector<std::string>> found = Tagged(probe.Output(), tag);
      if (found.size() >= count || !running) return found;
      SleepMs(100);
    }
    return Tagged(probe.Output(), tag);
  }

  // Runs the probe to its end and answers its output.
  std::string RunProbe(const std::vector<std::string>& args) {
    std::unique_ptr<BackgroundProcess> probe = Probe(args);
    if (!probe) return "";
    int status = -1;
    EXPECT_TRUE(probe->WaitExit(kWaitMs, &status)) << probe->Output();
    EXPECT_EQ(status, 0) << probe->Output();
    return probe->Output();
  }

  // The one dialog on the screen, once it is there.
  std::optional<ShownDialog> WaitDialog() {
    for (int waited = 0; waited < kWaitMs; waited += 200) {
      ProcessResult read = wine_->Run({boxProbeExe_});
      std::vector<ShownDialog> dialogs = ParseShownDialogs(read.out);
      if (dialogs.size() == 1 && !dialogs[0].buttons.empty()) return dialogs[0];
      SleepMs(200);
    }
    return std::nullopt;
  }

  // The visible X window of `probe` named `name`.
  std::optional<unsigned long> WaitWindow(BackgroundProcess& probe, const std::string& name) {
    for (int waited = 0; waited < kWaitMs && probe.Running(); waited += 100) {
      ProcessResult found = display_->XdoTool({"search", "--onlyvisible", "--pid",
                                               std::to_string(probe.Pid()), "--name", name});
      if (!found.out.empty()) return std::stoul(found.out);
      SleepMs(100);
    }
    return std::nullopt;
  }

  // Waits (bounded) until Wine's window for a tray icon shows in the tray
  // host's strip along the top (answered), or until none does (nothing
  // answered). It is the only visible window of Wine's desktop process here.
  std::optional<WindowGeometry> WaitTrayIcon(bool shown) {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      ProcessResult found =
          display_->XdoTool({"search", "--onlyvisible", "--class", "explorer.exe"});
      std::optional<WindowGeometry> icon;
      if (!found.out.empty()) {
        const WindowGeometry place = display_->Geometry(std::stoul(found.out));
        if (place.viewable && place.width >= 8 && place.y >= 0 && place.y + place.height <= 40) {
          icon = place;
        }
      }
      if (icon.has_value() == shown) return icon;
      SleepMs(100);
    }
    return shown ? std::nullopt : std::optional<WindowGeometry>(WindowGeometry{});
  }

  void Click(int x, int y, const char* button = "1") {
    // No --sync: with the pointer already there it would wait for a move
    // that never comes.
    display_->XdoTool({"mousemove", std::to_string(x), std::to_string(y), "click", button});
  }

  static std::unique_ptr<XvfbSession> display_;
  static std::unique_ptr<WineSession> wine_;
  static std::string setupProblem_;
  const std::string probeExe_ = PathFromEnvironment("DESKTOP_PROBE");
  const std::string boxProbeExe_ = PathFromEnvironment("MESSAGE_BOX_PROBE");
};

std::unique_ptr<XvfbSession> Win32Desktop::display_;
std::unique_ptr<WineSession> Win32Desktop::wine_;
std::string Win32Desktop::setupProblem_;

TEST_F(Win32Desktop, MessageBoxesShowTheirTextsAndButtonsAndAnswerWhatThePlayerChose) {
  // The buttons' captions are Wine's, in the language of its locale: they
  // are told apart by their order (OK first).
  constexpr int kEnter = -1;
  const struct {
    const char* name;
    const char* buttons;
    size_t buttonCount;
    int defaultButton;
    int action;  // kEnter, or the index of the button clicked
    const char* answer;
  } cases[] = {
      {"Enter in a confirmation is Cancel", "okcancel", 2, 1, kEnter, "cancel"},
      {"a click on OK confirms", "okcancel", 2, 1, 0, "ok"},
      {"a click on Cancel", "okcancel", 2, 1, 1, "cancel"},
      {"Enter in a notice is OK", "ok", 1, 0, kEnter, "ok"},
  };
  const std::string caption = "游戏 launcher";
  const std::string text = "确定要退出游戏吗？ Quitter « maintenant » ?";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BackgroundProcess> probe = Probe({"message", c.buttons, caption, text});
    ASSERT_TRUE(probe);
    const std::optional<ShownDialog> box = WaitDialog();
    ASSERT_TRUE(box) << "no box; the probe wrote: " << probe->Output();
    EXPECT_EQ(box->caption, caption);
    EXPECT_EQ(box->texts, std::vector<std::string>{text});
    EXPECT_EQ(box->owner, "Probe owner");
    EXPECT_EQ(box->icons, 0);
    ASSERT_EQ(box->buttons.size(), c.buttonCount);
    EXPECT_EQ(box->defaultButton, box->buttons[static_cast<size_t>(c.defaultButton)].caption);
    // The box holds the probe until the player answers it.
    EXPECT_TRUE(probe->Running());

    if (c.action == kEnter) {
      const std::optional<unsigned long> window = WaitWindow(*probe, caption);
      ASSERT_TRUE(window);
      display_->XdoTool({"windowfocus", "--sync", std::to_string(*window)});
      display_->XdoTool({"key", "Return"});
    } else {
      const ShownButton& button = box->buttons[static_cast<size_t>(c.action)];
      Click(button.x, button.y);
    }
    const auto answers = WaitTagged(*probe, "answer");
    ASSERT_EQ(answers.size(), 1u) << probe->Output();
    EXPECT_EQ(answers[0], std::vector<std::string>{c.answer});
    int status = -1;
    EXPECT_TRUE(probe->WaitExit(kWaitMs, &status));
    EXPECT_EQ(status, 0) << probe->Output();
  }
}

TEST_F(Win32Desktop, APopupMenuShowsItsItemsAtThePointAndAClickChoosesOne) {
  const std::vector<std::string> items = {"Réglages", "清除缓存", "About 1.0"};
  const int left = 300, top = 200;
  const struct {
    const char* name;
    int clickItem;  // -1: a click beside the menu
    int chosen;
  } cases[] = {
      {"the second item", 1, 1},
      {"the last item", 2, 2},
      {"beside the menu", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"menu", std::to_string(left), std::to_string(top)};
    args.insert(args.end(), items.begin(), items.end());
    std::unique_ptr<BackgroundProcess> probe = Probe(args);
    ASSERT_TRUE(probe);
    const auto shown = WaitTagged(*probe, "item", items.size());
    ASSERT_EQ(shown.size(), items.size()) << probe->Output();
    std::vector<Rect> places;
    for (size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(shown[i].size(), 2u) << probe->Output();
      EXPECT_EQ(shown[i][0], items[i]);
      places.push_back(ParseRect(shown[i][1]));
    }
    // Top-left at the point asked for, within the menu's frame; the items
    // one under the other.
    EXPECT_GE(places[0].x, left);
    EXPECT_LE(places[0].x, left + 8);
    EXPECT_GE(places[0].y, top);
    EXPECT_LE(places[0].y, top + 8);
    for (size_t i = 1; i < places.size(); ++i) EXPECT_GE(places[i].y, places[i - 1].y + 1);

    if (c.clickItem >= 0) {
      const Rect& item = places[static_cast<size_t>(c.clickItem)];
      Click(item.x + item.width / 2, item.y + item.height / 2);
    } else {
      Click(left + 600, top + 500);
    }
    const auto chosen = WaitTagged(*probe, "chosen");
    ASSERT_EQ(chosen.size(), 1u) << probe->Output();
    EXPECT_EQ(chosen[0], std::vector<std::string>{std::to_string(c.chosen)});
    int status = -1;
    EXPECT_TRUE(probe->WaitExit(kWaitMs, &status));
    EXPECT_EQ(status, 0) << probe->Output();
  }
}

TEST_F(Win32Desktop, TheTrayIconSitsInTheTrayHostHearsRealClicksAndComesBackWithTheTaskbar) {
  // The left half transparent (and green where the alpha were ignored),
  // the right half opaque orange.
  constexpr uint32_t kOrange = 0xE08020;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool left = x < 8;
      pixels.insert(pixels.end(), {static_cast<uint8_t>(left ? 0x00 : 0x20),
                                   static_cast<uint8_t>(left ? 0xFF : 0x80),
                                   static_cast<uint8_t>(left ? 0x00 : 0xE0),
                                   static_cast<uint8_t>(left ? 0x00 : 0xFF)});
    }
  }
  std::string png;
  ASSERT_TRUE(EncodePng(16, 16, true, pixels, &png));
  TempDir dir;
  WriteText(dir.File("icon.png"), png);
  std::unique_ptr<BackgroundProcess> probe =
      Probe({"tray", WindowsPath(dir.File("icon.png")), "游戏 tip"});
  ASSERT_TRUE(probe);
  const auto added = WaitTagged(*probe, "added");
  ASSERT_EQ(added.size(), 1u) << probe->Output();
  EXPECT_EQ(added[0], (std::vector<std::string>{"embedded 1", "area 1"}));

  std::optional<WindowGeometry> icon = WaitTrayIcon(true);
  ASSERT_TRUE(icon) << "no icon in the tray host";
  const int x = icon->x + icon->width / 2, y = icon->y + icon->height / 2;
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  // The icon is drawn in the middle of its window: its left half shows the
  // host's background, as the window's corner does.
  // (It is painted once the window shows: the right half is waited for.)
  Screenshot shot = display_->Capture();
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    if (ColorNear(shot.At(icon->x + icon->width * 7 / 10, y), kOrange)) break;
    SleepMs(100);
    shot = display_->Capture();
  }
  const uint32_t background = shot.At(icon->x, icon->y);
  const uint32_t leftHalf = shot.At(icon->x + icon->width * 3 / 10, y);
  const uint32_t rightHalf = shot.At(icon->x + icon->width * 7 / 10, y);
  EXPECT_TRUE(ColorNear(rightHalf, kOrange)) << std::hex << rightHalf;
  EXPECT_TRUE(ColorNear(leftHalf, background)) << std::hex << leftHalf << " on " << background;

  Click(x, y, "3");
  auto events = WaitTagged(*probe, "event", 1);
  ASSERT_EQ(events.size(), 1u) << probe->Output();
  EXPECT_EQ(events[0], (std::vector<std::string>{"rightup", at}));

  // A restarted Explorer has lost the icon and says that the taskbar is
  // back: the icon is added again.
  EXPECT_EQ(Tagged(RunProbe({"forget-icon"}), "forgotten"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  ASSERT_FALSE(WaitTrayIcon(false)) << "the icon stayed in the tray host";
  EXPECT_EQ(Tagged(RunProbe({"taskbar-created"}), "broadcast"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  icon = WaitTrayIcon(true);
  ASSERT_TRUE(icon) << "the icon did not come back";

  // The probe ends after the first left-up.
  Click(icon->x + icon->width / 2, icon->y + icon->height / 2, "1");
  events = WaitTagged(*probe, "event", 2);
  ASSERT_EQ(events.size(), 2u) << probe->Output();
  EXPECT_EQ(events[1][0], "leftup");
  int status = -1;
  EXPECT_TRUE(probe->WaitExit(kWaitMs, &status)) << probe->Output();
  EXPECT_EQ(status, 0) << probe->Output();
}

TEST_F(Win32Desktop, TasksPostedFromOtherThreadsRunOnTheUiThreadInTheirOrder) {
  const std::string output = RunProbe({"tasks", "4", "50"});
  const auto tasks = Tagged(output, "tasks");
  ASSERT_EQ(tasks.size(), 1u) << output;
  // Ran, ran on the UI thread, ran after the one posted before it.
  EXPECT_EQ(tasks[0], (std::vector<std::string>{"200", "200", "200"}));
}

TEST_F(Win32Desktop, TheWorkAreaAndTheMonitorsAreTheXScreens) {
  const std::string output = RunProbe({"screen"});
  const WindowGeometry workArea = display_->WorkArea();
  const std::string whole = "0 0 " + std::to_string(kScreenWidth) + " " +
                            std::to_string(kScreenHeight);
  const std::map<std::string, std::string> expected = {
      {"workarea", std::to_string(workArea.x) + " " + std::to_string(workArea.y) + " " +
                       std::to_string(workArea.width) + " " + std::to_string(workArea.height)},
      {"screen", whole},
      {"nearest", whole},
      {"middle", whole},
  };
  for (const auto& [tag, rect] : expected) {
    SCOPED_TRACE(tag);
    const auto found = Tagged(output, tag);
    ASSERT_EQ(found.size(), 1u) << output;
    EXPECT_EQ(found[0], std::vector<std::string>{rect});
  }
}

TEST_F(Win32Desktop, AStartedProgramGetsItsPathAndArgumentsAsGiven) {
  // Hangul, a Hungarian double acute and an emoji are outside GBK, the
  // code page of a Chinese Windows: only the wide calls carry them.
  const std::string folder = "probe copy 한국어 ő 😀";
  const std::vector<std::string> arguments = {
      "two words", "quote\"inside", "trailing\\", "back\\\\\"slashes", "", "한국어 😀 ő", "end",
  };
  TempDir dir;
  std::string file = folder + "\n";
  for (const std::string& argument : arguments) file += argument + "\n";
  WriteText(dir.File("args.txt"), file);
  const std::string output = RunProbe({"start", WindowsPath(dir.File("args.txt"))});
  const auto started = Tagged(output, "started");
  ASSERT_EQ(started.size(), 1u) << output;
  EXPECT_EQ(started[0][0], "1") << output;
  std::vector<std::string> echoed;
  for (const auto& fields : Tagged(output, "echoed")) echoed.push_back(fields.empty() ? "" : fields[0]);
  EXPECT_EQ(echoed, arguments) << output;
}

TEST_F(Win32Desktop, ALaterStartReachesTheInstanceThatListensForItsKey) {
  using Answers = std::vector<std::vector<std::string>>;
  const std::string key = "C:\\Games\\My Game\\launcher.exe";
  EXPECT_EQ(Tagged(RunProbe({"reach", key}), "reached"), (Answers{{"0"}}));

  std::unique_ptr<BackgroundProcess> listener = Probe({"listen", key});
  ASSERT_TRUE(listener);
  ASSERT_EQ(WaitTagged(*listener, "listening").size(), 1u) << listener->Output();
  // A second instance cannot listen for the same key; another key is free.
  EXPECT_EQ(Tagged(RunProbe({"listen", key}), "taken").size(), 1u);
  EXPECT_EQ(Tagged(RunProbe({"reach", key + "2"}), "reached"), (Answers{{"0"}}));

  EXPECT_EQ(Tagged(RunProbe({"reach", key}), "reached"), (Answers{{"1"}}));
  int status = -1;
  ASSERT_TRUE(listener->WaitExit(kWaitMs, &status)) << listener->Output();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Tagged(listener->Output(), "reached").size(), 1u) << listener->Output();
}

// Last: the window opened for the folder stays on the screen until the
// session ends.
TEST_F(Win32Desktop, AnAddressOpensWithTheProgramThatHandlesIt) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("opened folder"));
  const struct {
    const char* name;
    std::string address;
    const char* opened;
  } cases[] = {
      {"nothing", "", "0"},
      {"a missing folder", WindowsPath(dir.File("missing folder")), "0"},
      {"a folder", WindowsPath(dir.File("opened folder")), "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tagged(RunProbe({"open", c.address}), "opened"),
              (std::vector<std::vector<std::string>>{{c.opened}}));
  }
  // Wine's file browser, which handles folders, shows the one opened.
  EXPECT_FALSE(display_->FindWindows("^opened folder$", true, kWaitMs).empty());
}

}  // namespace
