#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "platform/desktop.h"

// What the game window starts from.
struct GameWindowStart {
  Desktop* desktop = nullptr;
  PackageReader* package = nullptr;
  std::string executablePath;
  std::vector<uint8_t> iconPng;
  std::string address;  // the page it opens
};

// Runs the game window on `start.address` until it closes. This is the one
// place launcher.exe opens the game window from, after the launcher handed
// over or straight away for a configured start page. False, with a line on
// stderr, when the window cannot be made.
bool RunGameWindow(const GameWindowStart& start);
