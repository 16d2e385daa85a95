#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "game/gtk/game_dialog.h"
#include "package/images.h"
#include "package/package_reader.h"
#include "platform/desktop.h"

// The application: one per process. `Run` carries the whole life of the
// program: desktop services, command line, update leftovers, the package and
// its configuration, the launcher artwork, then the windows.
class LauncherApp {
 public:
  // `executablePath` is the file whose appended package configures this run
  // (the running executable itself).
  LauncherApp(int argc, char** argv, std::string executablePath);
  ~LauncherApp();

  // Runs start-up and the windows; answers the process's exit status.
  int Run();

  // The game address chosen in the launcher; read after the launcher ends.
  void SetSelectedGameAddress(const std::string& address) { selectedGameAddress_ = address; }
  const std::string& SelectedGameAddress() const { return selectedGameAddress_; }

  PackageReader& GetPackage() { return package_; }
  // The game window running now, or null.
  CGameDialog* GameWindow() const { return gameWindow_; }
  const CommandLineSwitches& Switches() const { return switches_; }
  Desktop* GetDesktop() { return desktop_.get(); }

 private:
  bool InitInstance();
  int ExitInstance();
  // Shows a start-up failure (message box with the start-up caption where a
  // display and a message exist) and always writes it to stderr.
  void ReportStartupFailure(const Failure& failure);
  void RunWindows();
  void RunGameWindow(const std::string& address);

  int argc_;
  char** argv_;
  std::string executablePath_;
  std::unique_ptr<Desktop> desktop_;
  std::string displayProblem_;
  CommandLineSwitches switches_;
  PackageReader package_;
  Image launcherImage_;
  std::string selectedGameAddress_;
  std::vector<uint8_t> iconPng_;
  CGameDialog* gameWindow_ = nullptr;
  int exitStatus_ = 0;
};
