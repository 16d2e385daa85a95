#pragma once

#include <functional>
#include <string>

// The display for this test process: one Xvfb on a display number it picks
// itself, no window manager, GTK started on it, and the launcher's XDG data
// and cache folders, the home folder and the XDG configuration in a
// temporary folder. Started on first use, stopped
// when the tests end (or when this process dies).
bool StartTestDisplay(std::string* why);

// The DISPLAY value of that server (":N").
std::string TestDisplayName();

// The temporary folder that holds $XDG_DATA_HOME, $XDG_CACHE_HOME and $HOME
// ("home").
std::string TestDataRoot();

// Runs the GTK main loop until `done` answers true or `seconds` have
// passed; answers done().
bool RunMainLoopUntil(const std::function<bool()>& done, double seconds);

// Runs the main loop for `seconds`.
void RunMainLoopFor(double seconds);
