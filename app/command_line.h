#pragma once

// The switches the launcher understands: "-tip" (accepted, no effect) and
// "/autorun" (start hidden in the notification area). Arguments are compared
// exactly, letter case included; any other argument is ignored, and the scan
// stops once two arguments have been recognised (a repeated one counts again).
struct CommandLineSwitches {
  bool tipSwitch = false;
  bool autorunSwitch = false;
};

CommandLineSwitches ParseCommandLine(int argc, const char* const* argv);
