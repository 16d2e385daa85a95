/*
 * Turns the argument vector into two separate answers and builds the help text. The switch scan
 * and the search for a print-and-end request each walk argv from index 1 and share no state, so a
 * caller can look for a request first and parse the switches later. Both compare whole strings and
 * pass over an argument they do not know without an error. The help text takes the launcher's name
 * from the caller, so its usage lines and paths follow a renamed executable.
 */
#include "command_line.h"

#include <cstring>

CommandLineSwitches ParseCommandLine(int argc, const char* const* argv) {
  CommandLineSwitches switches;
  int recognised = 0;
  // The bound counts matches, not distinct switches: with "-tip -tip /autorun" the second "-tip"
  // brings the count to 2, the loop ends and autorunSwitch stays false. An argc of 0 or 1 leaves
  // both switches false.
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

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
  // Unlike the switch scan, this one has no limit on matches before it, so "-tip -tip --help"
  // still gives kHelp.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return InfoRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::string LauncherHelpText(const std::string& name) {
  return "Usage: " + name + " [/autorun] [-tip]\n"
         "       " + name + " --help | --version\n"
         "\n"
         "A game launcher: its configuration (config/cg.txt) and artwork are appended to\n"
         "this file by launcher-pack build. It shows the launcher window, whose page\n"
         "hands a game address to the game window; when the configuration names a\n"
         "firstUrl, the game window opens at once and the switches change nothing.\n"
         "\n"
         "Switches, written exactly so (any other argument is ignored):\n"
         "  /autorun    start hidden, with only the notification-area icon shown; a\n"
         "              click on the icon shows the launcher (for starting with the\n"
         "              desktop session)\n"
         "  -tip        accepted for older shortcuts; it changes nothing\n"
         "  --help      print this text and end\n"
         "  --version   print the version the package declares ([global] version) and\n"
         "              end\n"
         "\n"
         "Files and folders the launcher writes (" + name + " is this file's name\n"
         "without its extension):\n"
         "  config.ini beside the executable\n"
         "      whether it has run once (the first-run page) and the last character\n"
         "      that logged in\n"
         "  " + name + ".desktop in the desktop folder (XDG_DESKTOP_DIR, else ~/Desktop)\n"
         "      an entry that starts the launcher, made when no entry there starts it\n"
         "  ~/.local/share/" + name + " (or $XDG_DATA_HOME/" + name + " when set)\n"
         "      browser data and cookies\n"
         "  ~/.cache/" + name + " (or $XDG_CACHE_HOME/" + name + " when set)\n"
         "      the pages' cache\n"
         "  Launcher_back_up and Launcher_update_* beside the executable\n"
         "      the previous executable after an update and an update being\n"
         "      downloaded; the next start removes them\n"
         "\n"
         "Exit status: 0, or 1 when the package cannot be read or no display is found.\n";
}
