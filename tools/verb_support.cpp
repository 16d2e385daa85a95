/*
 * Gives the verbs one form of error message, each paired with its exit status, and one
 * command-line parser that splits arguments in a single pass.
 */
#include <cstdio>

#include "verbs.h"

int Failed(const char* verb, const std::string& text) {
  std::fprintf(stderr, "launcher-pack %s: %s\n", verb, text.c_str());
  return kExitFailed;
}

int UsageError(const char* verb, const std::string& text) {
  std::fprintf(stderr, "launcher-pack %s: %s (see launcher-pack %s --help)\n", verb,
               text.c_str(), verb);
  return kExitUsage;
}

bool ParseArguments(int argc, char** argv, const std::set<std::string>& valued,
                    const std::set<std::string>& flags, Arguments* arguments, std::string* why) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone "-" or an empty argument is positional.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      arguments->positional.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (valued.count(argument)) {
      if (i + 1 >= argc) {
        *why = argument + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, even "--"; a repeated option keeps its
      // last value.
      arguments->values[argument] = argv[++i];
    } else if (flags.count(argument)) {
      arguments->flags.insert(argument);
    } else {
      *why = "unknown option " + argument;
      // Arguments parsed before the error stay in `arguments`.
      return false;
    }
  }
  return true;
}
