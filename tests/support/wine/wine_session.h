#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/background_process.h"
#include "support/gtk/xvfb_session.h"
#include "support/run_process.h"
#include "support/test_package.h"

// Windows programs under Wine, in a prefix of the test's own whose windows
// are real X windows on a private X server. One wineserver is kept for the
// session's whole life (each program would otherwise start and end its own,
// seconds each) and ended with it, as is the prefix's folder.
//
// The prefix is a copy of the ready one named by LAUNCHER_WINE_TEMPLATE
// (scripts/run_windows_tests.sh makes it); without one it is made afresh.
// Chinese texts in dialogs draw with the CJK font through a font link.
class WineSession {
 public:
  static std::unique_ptr<WineSession> Start(const XvfbSession& display, std::string* why);
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // For programs started in this session: the prefix and the display.
  std::vector<std::string> Environment() const;
  // launcher.exe shows its pages as stand-ins unless told otherwise here:
  // Wine's browser control renders no page (it only starts navigations).
  void UseBrowserControl(bool use) { standInPages_ = !use; }
  // Runs `argv` (a Windows program and its arguments) under Wine to its end.
  ProcessResult Run(const std::vector<std::string>& argv, int timeoutSeconds = 60) const;
  // Starts `argv` under Wine beside the test; the process id is the
  // program's own, as _NET_WM_PID of its windows gives it.
  std::unique_ptr<BackgroundProcess> Launch(const std::vector<std::string>& argv,
                                            std::string* why) const;

 private:
  WineSession() = default;
  // Runs `argv` to its end with its output in a file, not a pipe.
  bool RunDetached(const std::vector<std::string>& argv, const std::string& what,
                   std::string* why) const;

  std::vector<std::string> displayEnvironment_;
  bool standInPages_ = true;
  std::unique_ptr<TempDir> folder_;
  std::string prefix_;
  bool serverStarted_ = false;
};

// The path the build gave in the environment variable `name` (the programs
// a test drives: launcher.exe, the probes), or "" when it gave none.
std::string PathFromEnvironment(const char* name);

// A Linux path as Windows programs under Wine name it (drive Z: is /).
std::string WindowsPath(const std::string& path);
