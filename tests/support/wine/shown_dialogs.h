#pragma once

#include <string>
#include <vector>

// The dialogs on the screen as message_box_probe.exe reads them back from
// the windows of the same wineserver.
struct ShownButton {
  std::string caption;
  int x = 0, y = 0;  // the middle, on the screen
};

struct ShownDialog {
  std::string caption;
  std::string owner;  // the owner window's title; empty without one
  std::vector<std::string> texts;
  int icons = 0;
  std::vector<ShownButton> buttons;
  std::string defaultButton;  // the caption of the button Enter presses
};

// Parses the probe's output (lines may end in CR LF, as Wine's console
// writes them).
std::vector<ShownDialog> ParseShownDialogs(const std::string& probeOutput);
