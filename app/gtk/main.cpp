/*
 * Finds the executable's own path, then either answers an information request or hands the path to
 * LauncherApp, whose result becomes the exit status. The request is handled before the path is
 * tested, because PrintInfo copes with an empty path while the launcher ends with status 1 without
 * one.
 */
#include <cstdio>

#include "app/command_line.h"
#include "app/gtk/launcher_app.h"
#include "package/package_reader.h"
#include "package/self_path.h"

namespace {

// Answers "--help" and "--version" from the command line and the package
// alone: no desktop is started, so they work without a display.
int PrintInfo(InfoRequest request, const std::string& self) {
  const std::string name = BaseNameOf(self.empty() ? std::string("launcher") : self);
  if (request == InfoRequest::kHelp) {
    std::fputs(LauncherHelpText(name).c_str(), stdout);
    return 0;
  }
  PackageReader package;
  // The emptiness test comes first, so Open is not called without a path.
  if (self.empty() || !package.Open(self, nullptr)) {
    std::printf("%s: no package is appended (launcher-pack build makes one)\n", name.c_str());
    return 0;
  }
  // Configuration text that does not load gives an empty version, which prints the same notice as
  // an empty entry.
  const std::string version =
      package.LoadConfigText("config/cg.txt", nullptr) ? package.GetText("global", "version", "")
                                                       : "";
  std::printf("%s %s\n", name.c_str(),
              version.empty() ? "(the package declares no version)" : version.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = SelfExecutablePath();
  if (const InfoRequest request = FindInfoRequest(argc, argv); request != InfoRequest::kNone) {
    return PrintInfo(request, self);
  }
  if (self.empty()) {
    std::fprintf(stderr, "launcher: cannot find the path of the running executable\n");
    return 1;
  }
  LauncherApp app(argc, argv, self);
  return app.Run();
}
