#pragma once

#include <string>

// The switches the launcher understands: "-tip" (accepted, no effect) and
// "/autorun" (start hidden in the notification area). Arguments are compared
// exactly, letter case included; any other argument is ignored, and the scan
// stops once two arguments have been recognised (a repeated one counts again).
struct CommandLineSwitches {
  bool tipSwitch = false;
  bool autorunSwitch = false;
};

CommandLineSwitches ParseCommandLine(int argc, const char* const* argv);

// "--help" and "--version" ask the launcher to print and end before the
// desktop is started or any window is made; the first of them counts.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest FindInfoRequest(int argc, const char* const* argv);

// The text of "--help" for the launcher whose base name is `name`: its
// switches and the files and folders it writes.
std::string LauncherHelpText(const std::string& name);
