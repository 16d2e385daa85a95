// launcher.exe: the Windows front end. It runs the same start-up checks as
// the Linux one, shows their failures in message boxes, then its windows.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/win32/launcher_app.h"
#include "package/self_path.h"
#include "package/win32/wide_text.h"

namespace {

// The switches, from the program's own wide command line.
CommandLineSwitches SwitchesOfThisRun() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string self = SelfExecutablePath();
  if (self.empty()) {
    std::fprintf(stderr, "launcher: cannot find the path of the running executable\n");
    return 1;
  }
  LauncherApp app(SwitchesOfThisRun(), self);
  return app.Run();
}
