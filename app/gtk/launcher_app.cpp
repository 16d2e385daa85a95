#include "launcher_app.h"

#include <cstdio>

#include "app/desktop_entry.h"
#include "app/startup_checks.h"
#include "game/script_call.h"
#include "launcher/gtk/launcher_standard_dlg.h"
#include "launcher/gtk/launcher_translucent_dlg.h"
#include "package/self_path.h"
#include "skin/app_icon.h"
#include "update/update_files.h"

LauncherApp::LauncherApp(int argc, char** argv, std::string executablePath)
    : argc_(argc), argv_(argv), executablePath_(std::move(executablePath)) {}

LauncherApp::~LauncherApp() = default;

int LauncherApp::Run() {
  InitInstance();
  return ExitInstance();
}

void LauncherApp::ReportStartupFailure(const Failure& failure) {
  exitStatus_ = 1;
  ::ReportStartupFailure(failure, [this](const std::string& text, const std::string& caption) {
    if (desktop_) desktop_->ShowMessage(text, caption, MessageButtons::kOk, nullptr);
  });
}

bool LauncherApp::InitInstance() {
  // The checks open the package and decode the artwork while the desktop
  // starts; failures are still reported in start-up order, once the desktop
  // can show them.
  StartupChecks checks(package_, executablePath_);

  // Desktop services first: the failure messages below need them. Without a
  // display the program still reads its package, so that a broken package is
  // reported on stderr.
  desktop_ = StartGtkDesktop(&argc_, &argv_, &displayProblem_);

  switches_ = ParseCommandLine(argc_, argv_);

  // The update works in the executable's own folder; its leftover is there.
  RemoveUpdateLeftovers(FolderOf(executablePath_));

  Failure failure;
  if (!checks.Finish(&launcherImage_, &failure)) {
    ReportStartupFailure(failure);
    return false;
  }

  // Only a launcher whose package is good gets an entry on the desktop.
  EnsureDesktopEntry(executablePath_);

  RunWindows();
  return false;
}

void LauncherApp::RunWindows() {
  if (!desktop_) {
    std::fprintf(stderr, "launcher: %s\n", displayProblem_.c_str());
    exitStatus_ = 1;
    return;
  }
  // A game window the boss key took away where no notification area shows
  // its icon listens for this start: it comes back, and this start ends.
  if (desktop_->ReachRunningInstance(executablePath_)) {
    std::printf("launcher: the running game window of %s shows itself again\n",
                executablePath_.c_str());
    std::fflush(stdout);
    return;
  }
  const LauncherConfig& config = package_.GetConfig();
  iconPng_ = ChooseAppIcon(package_.ReadItem("config/icon.png"));
  if (ChooseFirstWindow(config) == FirstWindow::kGame) {
    // The configured start page: no launcher, and the switches do nothing.
    // The artwork was decoded to prove the package whole; no window shows
    // it, so its pixels need not stay for the game's whole run.
    launcherImage_ = Image{};
    RunGameWindow(config.firstUrl);
    return;
  }
  std::printf("launcher: start-up complete; the launcher window shows %dx%d artwork\n",
              launcherImage_.width, launcherImage_.height);
  std::fflush(stdout);
  LauncherFrameContext context;
  context.desktop = desktop_.get();
  context.config = &config;
  context.executablePath = executablePath_;
  context.iconPng = iconPng_;
  context.createPanel = [this](CLauncherTranslucentDlg& frame) {
    LauncherPanelContext panelContext;
    panelContext.package = &package_;
    panelContext.executablePath = executablePath_;
    panelContext.setSelectedGameAddress = [this](const std::string& address) {
      SetSelectedGameAddress(address);
    };
    auto panel = std::make_unique<CLauncherStandardDlg>(frame, std::move(panelContext));
    panel->SetStartHidden(frame.GetStartHidden());
    return std::unique_ptr<CStandardDialog>(std::move(panel));
  };
  {
    CLauncherTranslucentDlg launcherWindow(std::move(launcherImage_), std::move(context));
    launcherWindow.SetTipSwitch(switches_.tipSwitch);
    launcherWindow.SetStartHidden(switches_.autorunSwitch);
    launcherWindow.DoModal();
  }
  if (selectedGameAddress_.empty()) return;
  // The address comes from a page: only a web address is opened.
  if (!IsWebAddress(selectedGameAddress_)) {
    std::fprintf(stderr, "launcher: the launcher page chose a game address that is not http or "
                         "https; it is not opened: %s\n",
                 selectedGameAddress_.c_str());
    return;
  }
  RunGameWindow(selectedGameAddress_);
}

void LauncherApp::RunGameWindow(const std::string& address) {
  std::printf("launcher: the game window opens %s\n", address.c_str());
  std::fflush(stdout);
  GameDialogContext context;
  context.desktop = desktop_.get();
  context.package = &package_;
  context.executablePath = executablePath_;
  context.iconPng = iconPng_;
  context.currentGameWindow = [this] { return gameWindow_; };
  CGameDialog gameWindow(std::move(context));
  gameWindow.SetGameAddress(address);
  gameWindow_ = &gameWindow;
  gameWindow.DoModal();
  gameWindow_ = nullptr;
}

int LauncherApp::ExitInstance() { return exitStatus_; }
