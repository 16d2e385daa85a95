/*
 * Finds the running executable's path and runs LauncherApp on it, or ends with status 1 when it is
 * empty.
 */
#include <cstdio>

#include "app/launcher_app.h"
#include "package/self_path.h"

int main(int argc, char** argv) {
  std::string self = SelfExecutablePath();
  if (self.empty()) {
    std::fprintf(stderr, "launcher: cannot find the path of the running executable\n");
    return 1;
  }
  LauncherApp app(argc, argv, self);
  return app.Run();
}
