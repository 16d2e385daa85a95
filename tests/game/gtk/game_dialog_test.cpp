// The game window as a real window with real pages, on a private X server,
// with the fake desktop standing in for the notification area, menus,
// message boxes and started processes. The sample package's configuration
// and artwork dress it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "browser/gtk/browser_session.h"
#include "game/gtk/game_dialog.h"
#include "package/local_state_file.h"
#include "package/text_encoding.h"
#include "support/fake_desktop.h"
#include "support/http_test_server.h"
#include "support/gtk/modal_run.h"
#include "support/run_process.h"
#include "support/test_package.h"
#include "test_display.h"

namespace {

constexpr double kWait = 20;  // seconds; everything here takes well under one

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A page that records what the window calls it with, and calls the window
// when told to by its address.
const char* const kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#123456"><script>
  window.ClientCallJs = function () {
    var args = Array.prototype.slice.call(arguments);
    new Image().src = '/report?args=' + encodeURIComponent(args.join('|')) +
                      '&types=' + args.map(function (a) { return typeof a; }).join(',');
  };
  if (location.pathname === '/title.html') window.external.JsCallClient('6', 'Page');
  if (location.pathname === '/restart.html') {
    window.external.JsCallClient(2);
    window.external.JsCallClient(6, 'Loaded');
  }
</script></body></html>)";

// A left click on the page, as a real X event: the player using the window.
void ClickPage() {
  ProcessResult r = RunProcess({"/usr/bin/xdotool", "mousemove", "400", "300", "click", "1"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  RunMainLoopFor(0.3);
}

// Counts the times a file in `folder` is replaced: every write of the state
// file is a temporary file renamed over it.
class FileWriteCounter {
 public:
  FileWriteCounter(const std::string& folder, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~FileWriteCounter() {
    if (fd_ >= 0) close(fd_);
  }
  int Count() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len && name_ == e->name) ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

class GameDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(StartTestDisplay(&why)) << why;
    HttpTestRoute page;
    page.body = kPage;
    page.contentType = "text/html; charset=utf-8";
    server_.SetRoute("/game.html", page);
    server_.SetRoute("/title.html", page);
    server_.SetRoute("/restart.html", page);
    ASSERT_NO_FATAL_FAILURE(OpenPackage(true));
  }

  // The sample configuration and sprite sheet, with or without the logo.
  void OpenPackage(bool withLogo) {
    const std::string config = std::string(DEMO_CONFIG_DIR) + "/";
    std::vector<ZipItem> items = {{"config/cg.txt", FileBytes(config + "cg.txt")},
                                  {"config/style.png", FileBytes(config + "style.png")}};
    if (withLogo) items.push_back({"config/logo.png", FileBytes(config + "logo.png")});
    executablePath_ = BuildTestPackage(dir_, items, "", "Dragon Realm.bin");
    package_ = std::make_unique<PackageReader>();
    Failure failure;
    ASSERT_TRUE(package_->Open(executablePath_, &failure)) << failure.detail;
    ASSERT_TRUE(package_->LoadConfigText("config/cg.txt", &failure)) << failure.detail;
    ASSERT_TRUE(package_->BuildConfig(&failure));
  }

  std::unique_ptr<CGameDialog> MakeDialog(const std::string& page = "/game.html") {
    GameDialogContext context;
    context.desktop = &desktop_;
    context.package = package_.get();
    context.executablePath = executablePath_;
    context.currentGameWindow = [this] { return current_; };
    auto dialog = std::make_unique<CGameDialog>(std::move(context));
    dialog->SetGameAddress(server_.Url(page));
    current_ = dialog.get();
    return dialog;
  }

  static GtkAllocation Allocation(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return a;
  }
  static std::string Text(const GtkAllocation& a) {
    return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
           std::to_string(a.height);
  }
  // Waits until the page and the close button sit where they should.
  static bool PlacedAt(CGameDialog& dialog, const std::string& page, const std::string& close) {
    return RunMainLoopUntil(
        [&] {
          return Text(Allocation(dialog.Browser().Widget())) == page &&
                 Text(Allocation(dialog.FindButtonByType(5)->GetWidget())) == close;
        },
        kWait);
  }

  TempDir dir_;
  HttpTestServer server_;
  FakeDesktop desktop_;  // work area 1920 x 1040
  std::string executablePath_;
  std::unique_ptr<PackageReader> package_;
  CGameDialog* current_ = nullptr;
};

TEST_F(GameDialogTest, LaysOutTheSampleFrameMaximisedAndRestored) {
  auto dialog = MakeDialog();
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(dialog->IsInitialized());
    EXPECT_TRUE(dialog->Frame().Maximized());
    EXPECT_EQ(dialog->TitleButtonCount(), 8u);
    EXPECT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"))
        << Text(Allocation(dialog->Browser().Widget()));
    int width = 0, height = 0;
    gtk_window_get_size(dialog->GetWindow(), &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1040);
    // Exactly one of maximise and restore shows.
    EXPECT_FALSE(gtk_widget_get_visible(dialog->FindButtonByType(6)->GetWidget()));
    EXPECT_TRUE(gtk_widget_get_visible(dialog->FindButtonByType(10)->GetWidget()));

    dialog->RestoreWindow();
    EXPECT_TRUE(PlacedAt(*dialog, "3,27 994x600", "969,0 28x26"))
        << Text(Allocation(dialog->Browser().Widget()));
    EXPECT_TRUE(gtk_widget_get_visible(dialog->FindButtonByType(6)->GetWidget()));
    EXPECT_FALSE(gtk_widget_get_visible(dialog->FindButtonByType(10)->GetWidget()));

    // Full screen hides the title-bar buttons and gives the page the screen.
    dialog->ToggleFullScreen();
    EXPECT_TRUE(RunMainLoopUntil(
        [&] { return Text(Allocation(dialog->Browser().Widget())) == "0,0 1920x1080"; }, kWait));
    EXPECT_FALSE(gtk_widget_get_visible(dialog->FindButtonByType(5)->GetWidget()));
    dialog->ToggleFullScreen();
    EXPECT_TRUE(PlacedAt(*dialog, "3,27 994x600", "969,0 28x26"));
  });
}

TEST_F(GameDialogTest, BossKeyHidesToTheTrayMutedAndTheIconBringsItBack) {
  auto dialog = MakeDialog();
  const DialogResult result = RunModalScript(*dialog, [&] {
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    dialog->HideToTray();
    ASSERT_NE(desktop_.Tray(), nullptr);
    EXPECT_EQ(desktop_.Tray()->tip, "龙域传说 - 单击图标显示游戏");
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(dialog->Browser().IsMuted()) << "the hidden game stays audible";

    desktop_.ClickTray(TrayEvent::kLeftUp);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(dialog->Browser().IsMuted());
    FakeDesktop::FakeTrayIcon* icon = desktop_.Tray();
    dialog->HideToTray();
    EXPECT_EQ(desktop_.Tray(), icon) << "a second icon";

    // The icon's menu asks the quit question and closes without a restart.
    desktop_.menuChoices = {0};
    desktop_.messageAnswers = {MessageAnswer::kOk};
    desktop_.ClickTray(TrayEvent::kRightUp);
  });
  EXPECT_EQ(result, DialogResult::kOk);
  EXPECT_EQ(desktop_.Tray(), nullptr);
  ASSERT_EQ(desktop_.menus.size(), 1u);
  EXPECT_EQ(desktop_.menus[0].items, std::vector<std::string>{"退出游戏"});
  ASSERT_EQ(desktop_.messages.size(), 1u);
  EXPECT_EQ(desktop_.messages[0].text, "确定要退出游戏吗?");
  EXPECT_EQ(desktop_.messages[0].caption, "Dragon Realm");
  EXPECT_TRUE(desktop_.startedProcesses.empty());
}

TEST_F(GameDialogTest, ATrayClickLeavesAShownWindowWhereAndAsItIs) {
  auto dialog = MakeDialog();
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    dialog->HideToTray();
    desktop_.ClickTray(TrayEvent::kLeftUp);
    ASSERT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"));
    dialog->RestoreWindow();
    ASSERT_TRUE(PlacedAt(*dialog, "3,27 994x600", "969,0 28x26"));
    desktop_.ClickTray(TrayEvent::kLeftUp);
    desktop_.ClickTray(TrayEvent::kLeftDoubleClick);
    RunMainLoopFor(0.5);
    EXPECT_TRUE(PlacedAt(*dialog, "3,27 994x600", "969,0 28x26"))
        << Text(Allocation(dialog->Browser().Widget()));
    int width = 0, height = 0;
    gtk_window_get_size(dialog->GetWindow(), &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 630);
    EXPECT_FALSE(dialog->Frame().Maximized());
  });
}

TEST_F(GameDialogTest, WithoutATrayTheBossKeyHidesMutedUntilTheProgramStartsAgain) {
  desktop_.notificationArea = false;
  auto dialog = MakeDialog();
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    dialog->HideToTray();
    EXPECT_EQ(desktop_.Tray(), nullptr);
    EXPECT_TRUE(dialog->Browser().IsMuted()) << "audible while the desktop minimises";
    // No window manager here minimises it: it leaves the screen instead, and
    // the next start of the program reaches it.
    ASSERT_TRUE(RunMainLoopUntil([&] { return !dialog->IsWindowVisible(); }, kWait));
    EXPECT_TRUE(dialog->Browser().IsMuted());
    EXPECT_EQ(desktop_.ListeningKey(), executablePath_);

    ASSERT_TRUE(desktop_.StartAgain());
    EXPECT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    EXPECT_FALSE(dialog->Browser().IsMuted());
    EXPECT_EQ(desktop_.ListeningKey(), "") << "a later start would not start the program";
    EXPECT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"));
  });
}

TEST_F(GameDialogTest, PageCallsAndReportsTravelBothWays) {
  auto dialog = MakeDialog("/title.html");
  RunModalScript(*dialog, [&] {
    // The page's own call, made from its first script.
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->TitleText() == "龙域传说-Page"; }, kWait))
        << dialog->TitleText();
    // The report reaches the page loaded after the caller was bound.
    dialog->ReportToPage(2, 640, 355);
    const std::string report = "/report?args=2%7C640%7C355&types=string,string,string";
    ASSERT_TRUE(RunMainLoopUntil([&] { return server_.RequestCount(report) == 1; }, kWait));

    struct Case {
      std::vector<ScriptValue> call;
      std::string rechargeUrl, title;
    };
    const std::string configured = "http://127.0.0.1:18080/portal/pay.html";
    const Case cases[] = {
        // Semicolons in the recharge address stand for ampersands.
        {{ScriptValue::Number(4), ScriptValue::String("https://pay.example/p?a=1;b=2")},
         "https://pay.example/p?a=1&b=2", "龙域传说-Page"},
        // A page cannot point the button at a local file.
        {{ScriptValue::Number(4), ScriptValue::String("file:///etc/passwd")},
         "https://pay.example/p?a=1&b=2", "龙域传说-Page"},
        {{ScriptValue::String("6"), ScriptValue::String("S1")}, "https://pay.example/p?a=1&b=2",
         "龙域传说-S1"},
        // The suffix replaces the earlier one.
        {{ScriptValue::Number(6), ScriptValue::String("S2")}, "https://pay.example/p?a=1&b=2",
         "龙域传说-S2"},
        {{ScriptValue::Number(6)}, "https://pay.example/p?a=1&b=2", "龙域传说-S2"},
    };
    EXPECT_EQ(dialog->FindButtonByType(12)->GetLinkUrl(), configured);
    for (const Case& c : cases) {
      dialog->OnScriptCall(c.call);
      EXPECT_EQ(dialog->FindButtonByType(12)->GetLinkUrl(), c.rechargeUrl);
      EXPECT_EQ(dialog->TitleText(), c.title);
    }

    dialog->OnScriptCall({ScriptValue::Number(10), ScriptValue::String("玩家甲")});
    std::string name;
    ASSERT_TRUE(Utf8ToGb18030("玩家甲", &name));
    EXPECT_TRUE(RunMainLoopUntil(
        [&] { return LocalStateFile(executablePath_).ReadValue("last_login_actor", "") == name; },
        kWait));

    // Command 2 restarts once, however often a page repeats it.
    ClickPage();
    dialog->OnScriptCall({ScriptValue::Number(2)});
    dialog->OnScriptCall({ScriptValue::Number(2)});
  });
  ASSERT_EQ(desktop_.startedProcesses.size(), 1u);
  EXPECT_EQ(desktop_.startedProcesses[0], std::vector<std::string>{executablePath_});
  EXPECT_TRUE(desktop_.messages.empty()) << "page commands ask nothing";
}

TEST_F(GameDialogTest, APageRestartsTheProgramOnlyAfterThePlayerUsedTheWindow) {
  auto dialog = MakeDialog("/restart.html");
  const DialogResult result = RunModalScript(*dialog, [&] {
    // The page asks for a restart from its first script: refused, and the
    // page's next call still arrives.
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->TitleText() == "龙域传说-Loaded"; }, kWait));
    EXPECT_TRUE(desktop_.startedProcesses.empty()) << "restarted without the player";
    EXPECT_TRUE(dialog->IsWindowVisible());

    // A new document of the page starts without input again.
    ClickPage();
    dialog->OnScriptCall({ScriptValue::Number(6), ScriptValue::String("Again")});
    dialog->Browser().Navigate(server_.Url("/restart.html"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->TitleText() == "龙域传说-Loaded"; }, kWait));
    EXPECT_TRUE(desktop_.startedProcesses.empty());

    // The player asks to restart from the close button; while the question
    // is open the page restarts and closes the window itself: one new
    // instance, not two.
    ClickPage();
    desktop_.messageAnswers = {MessageAnswer::kOk};
    desktop_.whileMessageOpen = [&] { dialog->OnScriptCall({ScriptValue::Number(2)}); };
    dialog->OnCommand(185);
    desktop_.whileMessageOpen = nullptr;
  });
  EXPECT_EQ(result, DialogResult::kOk);
  EXPECT_EQ(desktop_.startedProcesses.size(), 1u);
}

TEST_F(GameDialogTest, ABurstOfLastLoginCallsWritesTheStateFileOnce) {
  auto dialog = MakeDialog();
  const std::string folder = executablePath_.substr(0, executablePath_.rfind('/'));
  FileWriteCounter writes(folder, "config.ini");
  RunModalScript(*dialog, [&] {
    for (int i = 0; i < 200; ++i) {
      dialog->OnScriptCall({ScriptValue::Number(10), ScriptValue::String("p" + std::to_string(i))});
    }
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return LocalStateFile(executablePath_).ReadValue("last_login_actor", "") == "p199"; },
        kWait));
    RunMainLoopFor(1.0);
    EXPECT_EQ(writes.Count(), 1);
    // The same name again changes nothing.
    dialog->OnScriptCall({ScriptValue::Number(10), ScriptValue::String("p199")});
    RunMainLoopFor(1.0);
    EXPECT_EQ(writes.Count(), 1);
    // A name still waiting for its write is written when the window closes.
    dialog->OnScriptCall({ScriptValue::Number(10), ScriptValue::String("last")});
    dialog->OnScriptCall({ScriptValue::Number(1)});
  });
  EXPECT_EQ(LocalStateFile(executablePath_).ReadValue("last_login_actor", ""), "last");
  EXPECT_EQ(writes.Count(), 2);
}

TEST_F(GameDialogTest, OnlyTheGamePageAndFramesOfItsSiteReachTheWindow) {
  // An advertisement in the game page, from another site (the same server
  // under its other name), tries every command and the raw channel; once it
  // is done, the page adds a frame of its own site, which renames the
  // window. Calls arrive in order, so the advertisement's have arrived by
  // then.
  const std::string port = std::to_string(server_.Port());
  auto html = [](const std::string& body) {
    HttpTestRoute route;
    route.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body +
                 "</body></html>";
    route.contentType = "text/html; charset=utf-8";
    return route;
  };
  server_.SetRoute("/bridge.html",
                   html("<script>window.external.JsCallClient(6, 'Top');"
                        "addEventListener('message', function (e) {"
                        "  if (e.data !== 'advert done') return;"
                        "  var frame = document.createElement('iframe');"
                        "  frame.src = '/own.html'; document.body.appendChild(frame); });</script>"
                        "<iframe src=\"http://localhost:" + port + "/advert.html\"></iframe>"));
  server_.SetRoute("/advert.html",
                   html("<script>"
                        "function tryTo(f) { try { f(); } catch (e) {} }"
                        "var calls = [[10, 'intruder'], [6, 'Advert'], [4, 'http://localhost:" +
                        port + "/pay.html'], [1]];"
                        "calls.forEach(function (call) {"
                        "  tryTo(function () { window.external.JsCallClient.apply(null, call); });"
                        "  tryTo(function () {"
                        "    window.webkit.messageHandlers.launcherExternal.postMessage(call); });"
                        "});"
                        "parent.postMessage('advert done', '*');</script>"));
  server_.SetRoute("/own.html", html("<script>window.external.JsCallClient(6, 'Own');</script>"));
  auto dialog = MakeDialog("/bridge.html");
  const DialogResult result = RunModalScript(*dialog, [&] {
    EXPECT_TRUE(RunMainLoopUntil([&] { return dialog->TitleText() == "龙域传说-Own"; }, kWait))
        << dialog->TitleText();
    EXPECT_EQ(dialog->FindButtonByType(12)->GetLinkUrl(), "http://127.0.0.1:18080/portal/pay.html");
    // Long enough for a stored name's write, which waits for the end of a
    // burst of calls.
    RunMainLoopFor(1.0);
    EXPECT_EQ(LocalStateFile(executablePath_).ReadValue("last_login_actor", "(none)"), "(none)");
  });
  EXPECT_EQ(result, DialogResult::kNone) << "the page closed the window";
  EXPECT_TRUE(desktop_.startedProcesses.empty());
}

// A page's full-screen button, pressed with a real click, and the keys that
// end full screen, pressed as real keys: the window and the page go in and
// out together, and the window comes back to the mode it left.
TEST_F(GameDialogTest, APageFullScreenTakesTheWindowAlongAndBack) {
  HttpTestRoute page;
  page.body = R"html(<!DOCTYPE html><html><body style="margin:0">
<button style="width:100vw;height:100vh" onclick="document.body.requestFullscreen()">Full</button>
<script>document.addEventListener('fullscreenchange', function () {
  new Image().src = '/fs?on=' + (document.fullscreenElement ? 1 : 0) + '&t=' + Date.now();
});</script></body></html>)html";
  page.contentType = "text/html; charset=utf-8";
  server_.SetRoute("/full.html", page);
  // The page's reports of its state; each carries a fresh time, so none is cached.
  auto reports = [&](int on) {
    const std::string prefix = "/fs?on=" + std::to_string(on) + "&";
    int count = 0;
    for (const std::string& r : server_.Requests()) count += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  };
  auto key = [](const char* name) {
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "key", name});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  };
  // The screen's middle lies on the page in every mode.
  auto click = [] {
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "mousemove", "960", "540", "click", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  };
  auto dialog = MakeDialog("/full.html");
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !dialog->Browser().View() ||
        !webkit_web_view_is_loading(dialog->Browser().View()); }, kWait));
    struct Case {
      const char* name;
      bool restoreFirst;
      bool bossKeyBetween;  // hidden to the tray and back by its icon
      const char* leaveKey;
      const char* placedAt;
      const char* closeAt;
    };
    const Case cases[] = {
        {"Escape from maximised", false, false, "Escape", "0,27 1920x1013", "1892,0 28x26"},
        {"F8 from restored", true, false, "F8", "3,27 994x600", "969,0 28x26"},
        {"the boss key between, from restored", true, true, "Escape", "3,27 994x600",
         "969,0 28x26"},
    };
    int round = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ++round;
      if (c.restoreFirst) {
        dialog->RestoreWindow();
        ASSERT_TRUE(PlacedAt(*dialog, "3,27 994x600", "969,0 28x26"));
      }
      click();
      EXPECT_TRUE(RunMainLoopUntil([&] { return reports(1) == round; }, kWait));
      EXPECT_TRUE(RunMainLoopUntil(
          [&] { return Text(Allocation(dialog->Browser().Widget())) == "0,0 1920x1080"; }, kWait))
          << Text(Allocation(dialog->Browser().Widget()));
      EXPECT_TRUE(dialog->Frame().FullScreen());
      EXPECT_FALSE(gtk_widget_get_visible(dialog->FindButtonByType(5)->GetWidget()));
      if (c.bossKeyBetween) {
        key("F9");
        EXPECT_TRUE(RunMainLoopUntil([&] { return !dialog->IsWindowVisible(); }, kWait));
        desktop_.ClickTray(TrayEvent::kLeftUp);
        EXPECT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
        // Back as it went: the window and the page both still in full screen.
        EXPECT_TRUE(RunMainLoopUntil(
            [&] { return Text(Allocation(dialog->Browser().Widget())) == "0,0 1920x1080"; },
            kWait))
            << Text(Allocation(dialog->Browser().Widget()));
        EXPECT_TRUE(dialog->Frame().FullScreen());
        EXPECT_FALSE(gtk_widget_get_visible(dialog->FindButtonByType(5)->GetWidget()));
        EXPECT_EQ(reports(0), round - 1) << "the page left its full screen";
        EXPECT_TRUE(RunMainLoopUntil([&] { return gtk_window_is_active(dialog->GetWindow()); },
                                     kWait));
      }
      key(c.leaveKey);
      EXPECT_TRUE(RunMainLoopUntil([&] { return reports(0) == round; }, kWait));
      EXPECT_TRUE(PlacedAt(*dialog, c.placedAt, c.closeAt))
          << Text(Allocation(dialog->Browser().Widget()));
      EXPECT_FALSE(dialog->Frame().FullScreen());
    }
    // In F8's full screen already, the page leaves only its own.
    dialog->ToggleFullScreen();
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return Text(Allocation(dialog->Browser().Widget())) == "0,0 1920x1080"; }, kWait));
    click();
    EXPECT_TRUE(RunMainLoopUntil([&] { return reports(1) == 4; }, kWait));
    key("Escape");
    EXPECT_TRUE(RunMainLoopUntil([&] { return reports(0) == 4; }, kWait));
    RunMainLoopFor(0.5);
    EXPECT_TRUE(dialog->Frame().FullScreen());
    EXPECT_EQ(Text(Allocation(dialog->Browser().Widget())), "0,0 1920x1080");
  });
}

// Frames in the game page whose embedder lets them go full screen
// (allow="fullscreen"), side by side, clicked for real:
// a frame of another site (the same server under its other name) goes out
// of full screen again and the window never moves; a frame of the page's
// own site takes the window along, and Escape brings both back.
TEST_F(GameDialogTest, OnlyTheGamePageAndFramesOfItsSiteTakeTheWindowIntoFullScreen) {
  const std::string port = std::to_string(server_.Port());
  auto html = [](const std::string& body) {
    HttpTestRoute route;
    route.body = "<!DOCTYPE html><html><body style=\"margin:0\">" + body + "</body></html>";
    route.contentType = "text/html; charset=utf-8";
    return route;
  };
  const std::string frameStyle = "style=\"float:left;border:0;width:50vw;height:100vh\"";
  server_.SetRoute("/framed.html",
                   html("<iframe allow=\"fullscreen\" " + frameStyle + " src=\"http://localhost:" +
                        port + "/other.html\"></iframe><iframe allow=\"fullscreen\" " +
                        frameStyle + " src=\"/own.html\"></iframe>"));
  for (const std::string who : {"other", "own"}) {
    server_.SetRoute(
        "/" + who + ".html",
        html("<button style=\"width:100vw;height:100vh\" "
             "onclick=\"new Image().src = '/click?" + who + "';"
             " document.body.requestFullscreen()\">Full</button><script>"
             "document.addEventListener('fullscreenchange', function () {"
             "  new Image().src = '/fs?who=" + who + "&on=' +"
             "      (document.fullscreenElement ? 1 : 0) + '&t=' + Date.now(); });</script>"));
  }
  auto reports = [&](const std::string& who, int on) {
    const std::string prefix = "/fs?who=" + who + "&on=" + std::to_string(on) + "&";
    int count = 0;
    for (const std::string& r : server_.Requests()) count += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  };
  // A frame fresh from its load may not take the first click yet: clicks
  // go on until the frame has one.
  auto clickFrame = [&](const char* x, const std::string& who) {
    for (int tries = 0; tries < 10; ++tries) {
      ProcessResult r = RunProcess({"/usr/bin/xdotool", "mousemove", x, "400", "click", "1"});
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      if (RunMainLoopUntil([&] {
            const std::vector<std::string> requests = server_.Requests();
            return std::count(requests.begin(), requests.end(), "/click?" + who) > 0;
          }, 2)) {
        return;
      }
    }
    FAIL() << "the frame " << who << " never had the click";
  };
  auto dialog = MakeDialog("/framed.html");
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !dialog->Browser().View() ||
        !webkit_web_view_is_loading(dialog->Browser().View()); }, kWait));
    // The other site's frame, in the page's left half.
    ASSERT_NO_FATAL_FAILURE(clickFrame("400", "other"));
    bool windowMoved = false;
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
          windowMoved = windowMoved || dialog->Frame().FullScreen();
          return reports("other", 1) == 1 && reports("other", 0) == 1;
        },
        kWait))
        << "entered " << reports("other", 1) << ", left " << reports("other", 0);
    EXPECT_FALSE(windowMoved);
    EXPECT_FALSE(dialog->Frame().FullScreen());
    EXPECT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"))
        << Text(Allocation(dialog->Browser().Widget()));
    EXPECT_TRUE(gtk_widget_get_visible(dialog->FindButtonByType(5)->GetWidget()));

    // The page's own frame, in its right half.
    ASSERT_NO_FATAL_FAILURE(clickFrame("1100", "own"));
    EXPECT_TRUE(RunMainLoopUntil([&] { return reports("own", 1) == 1; }, kWait));
    EXPECT_TRUE(RunMainLoopUntil(
        [&] { return Text(Allocation(dialog->Browser().Widget())) == "0,0 1920x1080"; }, kWait))
        << Text(Allocation(dialog->Browser().Widget()));
    EXPECT_TRUE(dialog->Frame().FullScreen());
    EXPECT_EQ(reports("own", 0), 0);
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "key", "Escape"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(RunMainLoopUntil([&] { return reports("own", 0) == 1; }, kWait));
    EXPECT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"))
        << Text(Allocation(dialog->Browser().Widget()));
    EXPECT_FALSE(dialog->Frame().FullScreen());
  });
}

TEST_F(GameDialogTest, SettingsMenuOpensUnderItsButtonAndCleaningAsksFirst) {
  auto dialog = MakeDialog();
  RunModalScript(*dialog, [&] {
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    ASSERT_TRUE(PlacedAt(*dialog, "0,27 1920x1013", "1892,0 28x26"));
    desktop_.menuChoices = {1, 2};
    desktop_.messageAnswers = {MessageAnswer::kCancel};
    dialog->ShowSettingsMenu();
    ASSERT_EQ(desktop_.menus.size(), 1u);
    EXPECT_EQ(desktop_.menus[0].items,
              (std::vector<std::string>{"刷新游戏", "清理缓存", "全屏切换(F8)", "Ve1.30"}));
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(dialog->GetWindow())), &x, &y);
    // The settings button sits 140 pixels from the right edge, 26 high.
    EXPECT_EQ(desktop_.menus[0].at.x, x + 1920 - 140);
    EXPECT_EQ(desktop_.menus[0].at.y, y + 26 + 1);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "清理缓存后将重新下载游戏资源,确定要清理吗?");
    EXPECT_EQ(desktop_.messages[0].caption, "清理缓存");
    EXPECT_EQ(desktop_.messages[0].buttons, MessageButtons::kOkCancel);

    dialog->ShowSettingsMenu();
    EXPECT_TRUE(dialog->Frame().FullScreen());
  });
}

TEST_F(GameDialogTest, AMissingLogoLeavesTheWindowOpenAndClosable) {
  ASSERT_NO_FATAL_FAILURE(OpenPackage(false));
  auto dialog = MakeDialog();
  const DialogResult result = RunModalScript(*dialog, [&] {
    ASSERT_TRUE(RunMainLoopUntil([&] { return dialog->IsWindowVisible(); }, kWait));
    EXPECT_FALSE(dialog->IsInitialized());
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "读取图片失败");
    // No key is bound: F8 does nothing.
    EXPECT_EQ(dialog->Shortcuts()[7], GameCommand::kNone);
    desktop_.messageAnswers = {MessageAnswer::kOk};
    dialog->SendClose();
  });
  EXPECT_EQ(result, DialogResult::kOk);
  EXPECT_TRUE(desktop_.startedProcesses.empty());
}

}  // namespace
