#include "app/win32/launcher_app.h"

#include <ole2.h>

#include <chrono>
#include <cstdio>

#include "app/startup_checks.h"
#include "app/win32/desktop_shortcut.h"
#include "app/win32/page_hosts.h"
#include "app/win32/run_game_window.h"
#include "app/win32/startup_message.h"
#include "game/script_call.h"
#include "launcher/win32/launcher_standard_dlg.h"
#include "launcher/win32/launcher_translucent_dlg.h"
#include "package/self_path.h"
#include "skin/app_icon.h"
#include "update/update_files.h"

namespace {

constexpr int kLeftoverRetries = 30;
constexpr std::chrono::milliseconds kLeftoverRetryInterval{2000};

}  // namespace

LauncherApp::LauncherApp(CommandLineSwitches switches, std::string executablePath)
    : switches_(switches), executablePath_(std::move(executablePath)) {}

LauncherApp::~LauncherApp() = default;

int LauncherApp::Run() {
  // The checks open the package and decode the artwork while the desktop
  // starts; failures are still reported in start-up order.
  StartupChecks checks(package_, executablePath_);
  desktop_ = StartWin32Desktop(&desktopProblem_);
  // The update works in the executable's own folder; its leftover is
  // there. The previous launcher may still be ending right after an update,
  // and Windows keeps a running program's file: tried again for a minute.
  RemoveUpdateLeftoversUntilGone(FolderOf(executablePath_), kLeftoverRetries,
                                 kLeftoverRetryInterval);
  Failure failure;
  if (!checks.Finish(&launcherImage_, &failure)) {
    ReportStartupFailure(failure, ShowStartupMessage);
    return 1;
  }
  // The shell's link object and the browser control need OLE on this thread.
  if (FAILED(OleInitialize(nullptr))) {
    std::fprintf(stderr, "launcher: OLE cannot start; no desktop shortcut and no pages\n");
  } else {
    // Only a launcher whose package is good gets a shortcut on the desktop.
    EnsureDesktopShortcuts(executablePath_);
  }
  RunWindows();
  return exitStatus_;
}

void LauncherApp::RunWindows() {
  if (!desktop_) {
    std::fprintf(stderr, "launcher: %s\n", desktopProblem_.c_str());
    exitStatus_ = 1;
    return;
  }
  // A game window the boss key took away listens for this start: it comes
  // back, and this start ends.
  if (desktop_->ReachRunningInstance(executablePath_)) {
    std::fprintf(stderr, "launcher: the running game window of %s shows itself again\n",
                 executablePath_.c_str());
    return;
  }
  const LauncherConfig& config = package_.GetConfig();
  iconPng_ = ChooseAppIcon(package_.ReadItem("config/icon.png"));
  if (ChooseFirstWindow(config) == FirstWindow::kGame) {
    // The configured start page: no launcher, and the switches do nothing.
    // No window shows the artwork, so its pixels need not stay.
    launcherImage_ = Image{};
    OpenGameWindow(config.firstUrl);
    return;
  }
  RunLauncherWindow();
  if (selectedGameAddress_.empty()) return;
  // The address comes from a page: only a web address is opened.
  if (!IsWebAddress(selectedGameAddress_)) {
    std::fprintf(stderr,
                 "launcher: the launcher page chose a game address that is not http or https; it "
                 "is not opened: %s\n",
                 selectedGameAddress_.c_str());
    return;
  }
  OpenGameWindow(selectedGameAddress_);
}

void LauncherApp::RunLauncherWindow() {
  std::fprintf(stderr, "launcher: start-up complete; the launcher window shows %dx%d artwork\n",
               launcherImage_.width, launcherImage_.height);
  std::fflush(stderr);
  LauncherFrameContext context;
  context.desktop = desktop_.get();
  context.config = &package_.GetConfig();
  context.executablePath = executablePath_;
  context.iconPng = iconPng_;
  context.createPanel = [this](CLauncherTranslucentDlg& frame) {
    LauncherPanelContext panelContext;
    panelContext.package = &package_;
    panelContext.executablePath = executablePath_;
    panelContext.createBrowser = PageHostFactory();
    panelContext.setSelectedGameAddress = [this](const std::string& address) {
      selectedGameAddress_ = address;
    };
    auto panel = std::make_unique<CLauncherStandardDlg>(frame, std::move(panelContext));
    panel->SetStartHidden(frame.GetStartHidden());
    return std::unique_ptr<CStandardDialog>(std::move(panel));
  };
  CLauncherTranslucentDlg launcherWindow(std::move(launcherImage_), std::move(context));
  launcherWindow.SetTipSwitch(switches_.tipSwitch);
  launcherWindow.SetStartHidden(switches_.autorunSwitch);
  if (launcherWindow.DoModal() == -1) {
    std::fprintf(stderr, "launcher: cannot make the launcher window\n");
    exitStatus_ = 1;
  }
}

void LauncherApp::OpenGameWindow(const std::string& address) {
  GameWindowStart start;
  start.desktop = desktop_.get();
  start.package = &package_;
  start.executablePath = executablePath_;
  start.iconPng = iconPng_;
  start.address = address;
  if (!RunGameWindow(start)) exitStatus_ = 1;
}
