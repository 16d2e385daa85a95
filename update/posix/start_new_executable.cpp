#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "update_worker.h"

extern char** environ;

bool StartNewExecutableAndExit(const std::string& executablePath, std::string* why) {
  std::vector<char*> argv = {const_cast<char*>(executablePath.c_str()), nullptr};
  // The new executable starts as from the desktop: no signal blocked or
  // ignored because this thread or its toolkit had them so.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, executablePath.c_str(), nullptr, &attributes, argv.data(),
                                environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (why) *why = "cannot start " + executablePath + ": " + std::strerror(error);
    return false;
  }
  // The whole process ends here, windows included; nothing else runs down
  // with it, so other threads cannot trip over destroyed objects.
  std::fflush(nullptr);
  _exit(0);
}
