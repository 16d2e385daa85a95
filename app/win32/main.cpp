// launcher.exe: the Windows front end. It runs the same start-up checks as
// the Linux one and shows their failures in message boxes; its windows come
// later, so a start that passes the checks ends with a line on stderr.
#include <windows.h>

#include <cstdio>

#include "app/startup_checks.h"
#include "app/win32/startup_message.h"
#include "package/package_reader.h"
#include "package/self_path.h"

namespace {

// A start that passed every check, while this front end has no windows yet.
constexpr int kNoWindowsYet = 3;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string self = SelfExecutablePath();
  if (self.empty()) {
    std::fprintf(stderr, "launcher: cannot find the path of the running executable\n");
    return 1;
  }
  PackageReader package;
  Image launcherImage;
  Failure failure;
  if (!StartupChecks(package, self).Finish(&launcherImage, &failure)) {
    ReportStartupFailure(failure, ShowStartupMessage);
    return 1;
  }
  const LauncherConfig& config = package.GetConfig();
  const std::string window = ChooseFirstWindow(config) == FirstWindow::kGame
                                 ? "the game window with " + config.firstUrl
                                 : std::string("the launcher window");
  std::fprintf(stderr,
               "launcher: start-up checks passed (%zu links, launcher artwork %dx%d); %s would "
               "open now, but the windows of the Windows build are not built yet\n",
               config.links.size(), launcherImage.width, launcherImage.height, window.c_str());
  return kNoWindowsYet;
}
