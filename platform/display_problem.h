#pragma once

#include <optional>
#include <string>

// Why no X display could be opened, told from what the environment says and
// what answers where DISPLAY points. Free of GTK and Xlib, so that every case
// can be tested without a display.

// Where an X display name ("[host]:number[.screen]", optionally with a
// "unix/" or "tcp/" prefix) points.
struct XDisplayAddress {
  bool local = true;  // the server's socket on this machine
  std::string host;   // a TCP server's host, when not local
  int number = 0;
};

// Null when `name` is not an X display name.
std::optional<XDisplayAddress> ParseXDisplayName(const std::string& name);

// What was found out about the display the program was to open.
struct DisplayFacts {
  std::optional<std::string> display;  // DISPLAY, when set and not empty
  bool waylandSession = false;         // WAYLAND_DISPLAY set
  bool serverAnswers = false;          // something accepts connections at DISPLAY
};

// The sentence (without "launcher: ") that says why no X display could be
// opened and what the player can do about it.
std::string ExplainNoXDisplay(const DisplayFacts& facts);

// Whether something accepts a connection at `address` (a local socket, or
// the TCP port of the display), waiting a short while at most.
bool XServerAnswers(const XDisplayAddress& address);

// The facts of this process's environment, probing the server.
DisplayFacts ProbeDisplay();
