#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "package/failure.h"
#include "package/images.h"
#include "package/package_reader.h"
#include "platform/desktop.h"

// launcher.exe's run: the start-up checks, then its windows. The launcher
// window comes first unless the package configures a start page; a page
// area that hands over a game address ends it, and the game window opens
// with that address.
class LauncherApp {
 public:
  LauncherApp(CommandLineSwitches switches, std::string executablePath);
  ~LauncherApp();
  LauncherApp(const LauncherApp&) = delete;
  LauncherApp& operator=(const LauncherApp&) = delete;

  // Answers the process's exit status.
  int Run();

 private:
  void RunWindows();
  void RunLauncherWindow();
  void OpenGameWindow(const std::string& address);

  CommandLineSwitches switches_;
  std::string executablePath_;
  int exitStatus_ = 0;
  PackageReader package_;
  Image launcherImage_;
  std::vector<uint8_t> iconPng_;
  std::unique_ptr<Desktop> desktop_;
  std::string desktopProblem_;
  std::string selectedGameAddress_;
};
