#include "command_line.h"

#include <cstring>

CommandLineSwitches ParseCommandLine(int argc, const char* const* argv) {
  CommandLineSwitches switches;
  int recognised = 0;
  for (int i = 1; i < argc && recognised < 2; ++i) {
    if (std::strcmp(argv[i], "-tip") == 0) {
      switches.tipSwitch = true;
      ++recognised;
    } else if (std::strcmp(argv[i], "/autorun") == 0) {
      switches.autorunSwitch = true;
      ++recognised;
    }
  }
  return switches;
}
