#include "app/win32/run_game_window.h"

#include <cstdio>

void RunGameWindow(const GameWindowStart& start) {
  // The Win32 game window is not wired in yet: the run says where it would
  // have opened, so that the path that leads here can be followed.
  std::fprintf(stderr, "launcher: the game window would open now with %s\n",
               start.address.c_str());
  std::fflush(stderr);
}
