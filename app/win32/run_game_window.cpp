/*
 * Fills the game dialog's context from the start values, adds the page host factory and turns the
 * dialog's result into a bool.
 */
#include "app/win32/run_game_window.h"

#include <cstdio>

#include "app/win32/page_hosts.h"
#include "game/win32/game_dialog.h"

bool RunGameWindow(const GameWindowStart& start) {
  GameDialogContext context;
  context.desktop = start.desktop;
  context.package = start.package;
  context.executablePath = start.executablePath;
  context.iconPng = start.iconPng;
  context.browserFactory = PageHostFactory();
  // Two arguments select the other overload, not this function.
  if (::RunGameWindow(std::move(context), start.address) != -1) return true;
  std::fprintf(stderr, "launcher: cannot make the game window\n");
  return false;
}
