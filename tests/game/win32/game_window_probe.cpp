// The game window of the package named on the command line, hosting a
// stand-in page, for the tests that drive it under Wine with real X input
// (tests/game/wine/). It runs on the real Win32 desktop; what the window
// asks of the desktop and of its page is reported on stdout, one line each:
//   ready                          the window is on the screen, set up
//   rect <TAB> x y w h <TAB> shown|hidden   the window's place, when it changes
//   message <TAB> caption          a message box opens (the answer follows)
//   answer <TAB> ok|cancel         what the player answered
//   menu <TAB> x y <TAB> item ...  a popup menu opens at (x, y) with its items
//   chosen <TAB> index             the item picked, -1 for none
//   tray <TAB> added               the notification-area icon was added
//   started <TAB> argv ...         a process would start (nothing starts)
//   page <TAB> line                what the page's browser host was asked
//   closed <TAB> result            the window ended
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "browser/win32/stand_in_browser.h"
#include "game/win32/game_dialog.h"
#include "package/package_reader.h"
#include "package/win32/wide_text.h"
#include "skin/app_icon.h"

namespace {

constexpr UINT kRectPollMs = 50;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
}

// The real desktop, telling the driver what the window asks of it. Starting
// a process is only reported: a second window would stand in the way.
class ReportingDesktop final : public Desktop {
 public:
  explicit ReportingDesktop(std::unique_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, void* owner) override {
    Report("message\t" + caption);
    const MessageAnswer answer = desktop_->ShowMessage(text, caption, buttons, owner);
    Report(std::string("answer\t") + (answer == MessageAnswer::kOk ? "ok" : "cancel"));
    return answer;
  }
  int ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) override {
    std::string line = "menu\t" + std::to_string(at.x) + " " + std::to_string(at.y);
    for (const std::string& item : items) line += "\t" + item;
    Report(line);
    const int chosen = desktop_->ShowPopupMenu(items, at);
    Report("chosen\t" + std::to_string(chosen));
    return chosen;
  }
  std::unique_ptr<TrayIcon> AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                        const std::string& tip, TrayHandler handler) override {
    std::unique_ptr<TrayIcon> icon = desktop_->AddTrayIcon(iconPng, tip, std::move(handler));
    Report("tray\tadded");
    return icon;
  }
  bool HasNotificationArea() override { return desktop_->HasNotificationArea(); }
  bool OpenAddress(const std::string& address) override {
    Report("open\t" + address);
    return true;
  }
  bool StartProcess(const std::vector<std::string>& argv, std::string*) override {
    std::string line = "started";
    for (const std::string& argument : argv) line += "\t" + argument;
    Report(line);
    return true;
  }
  ScreenRect WorkArea() override { return desktop_->WorkArea(); }
  ScreenRect ScreenBounds() override { return desktop_->ScreenBounds(); }
  ScreenRect MonitorAt(const ScreenRect& rect) override { return desktop_->MonitorAt(rect); }
  std::unique_ptr<StartListener> ListenForStarts(const std::string& key,
                                                 std::function<void()> handler) override {
    return desktop_->ListenForStarts(key, std::move(handler));
  }
  bool ReachRunningInstance(const std::string& key) override {
    return desktop_->ReachRunningInstance(key);
  }
  void PostTask(std::function<void()> task) override { desktop_->PostTask(std::move(task)); }

 private:
  std::unique_ptr<Desktop> desktop_;
};

CGameDialog* dialog = nullptr;

// Reports the window's place and visibility each time they change, and
// "ready" the first time it shows set up.
void CALLBACK ReportWindow(HWND, UINT, UINT_PTR, DWORD) {
  static std::string last;
  static bool ready = false;
  HWND window = dialog ? dialog->GetSafeHwnd() : nullptr;
  if (!window) return;
  RECT r{};
  GetWindowRect(window, &r);
  const std::string now = "rect\t" + RectText(r) + "\t" + (IsWindowVisible(window) ? "shown" : "hidden");
  if (!ready && dialog->IsInitialized() && IsWindowVisible(window)) {
    ready = true;
    Report("ready");
  }
  if (ready && now != last) {
    last = now;
    Report(now);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    Report("failed\tusage: game_window_probe PACKAGE GAME_ADDRESS");
    return 2;
  }
  const std::string packagePath = Utf8FromWide(argv[1]);
  PackageReader package;
  Failure failure;
  if (!package.Open(packagePath, &failure) || !package.LoadConfigText("config/cg.txt", &failure) ||
      !package.BuildConfig(&failure)) {
    Report("failed\tpackage: " + failure.detail);
    return 1;
  }
  std::string why;
  std::unique_ptr<Desktop> real = StartWin32Desktop(&why);
  if (!real) {
    Report("failed\tdesktop: " + why);
    return 1;
  }
  ReportingDesktop desktop(std::move(real));

  GameDialogContext context;
  context.desktop = &desktop;
  context.package = &package;
  context.executablePath = packagePath;
  context.iconPng = ChooseAppIcon(package.ReadItem("config/icon.png"));
  context.currentGameWindow = [] { return dialog; };
  context.browserFactory = [] {
    return std::make_unique<CStandInBrowser>(
        [](const std::string& line) { Report("page\t" + line); });
  };
  CGameDialog window(std::move(context));
  dialog = &window;
  window.SetGameAddress(Utf8FromWide(argv[2]));
  SetTimer(nullptr, 0, kRectPollMs, ReportWindow);
  const INT_PTR result = window.DoModal();
  dialog = nullptr;
  Report("closed\t" + std::to_string(result));
  return 0;
}
