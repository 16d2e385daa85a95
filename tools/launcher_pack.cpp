// launcher-pack: the deployer's tool. Starts a configuration folder, builds a
// launcher package (the launcher executable with its configuration folder
// appended), shows what a package configures, checks it for problems an
// operator can fix, draws what players will see, and lists or extracts its
// items.

#include <cstdio>
#include <cstring>
#include <string>

#include "verbs.h"

namespace {

// Every verb, in the order `launcher-pack --help` lists them.
const Verb* const kVerbs[] = {
    &kNewVerb,
    &kBuildVerb,
    &kConfigVerb,
    &kCheckVerb,
    &kPreviewVerb,
    &kListVerb,
    &kExtractVerb,
    &kKeygenVerb,
    &kSignVerb,
    &kReleaseVerb,
};

void PrintOverview(std::FILE* out) {
  std::fprintf(out,
               "Usage: launcher-pack VERB [ARGUMENTS]\n"
               "\n"
               "The deployer's tool for launcher packages: the launcher executable with a\n"
               "ZIP archive of its configuration folder (cg.txt and PNG artwork) appended.\n"
               "docs/configuration.md describes every section and key of cg.txt.\n"
               "\n"
               "Verbs:\n");
  for (const Verb* verb : kVerbs) std::fprintf(out, "  %-9s %s\n", verb->name, verb->summary);
  std::fprintf(out,
               "\n"
               "`launcher-pack VERB --help` describes a verb. Exit status: 0 done, 1 failed or\n"
               "problems found, 2 wrong command line.\n");
}

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  if (IsHelp(argv[1]) || std::strcmp(argv[1], "help") == 0) {
    if (argc > 2) {
      for (const Verb* verb : kVerbs) {
        if (std::strcmp(verb->name, argv[2]) == 0) {
          std::fputs(verb->help, stdout);
          return kExitOk;
        }
      }
      std::fprintf(stderr, "launcher-pack: unknown verb %s (see launcher-pack --help)\n",
                   argv[2]);
      return kExitUsage;
    }
    PrintOverview(stdout);
    return kExitOk;
  }
  for (const Verb* verb : kVerbs) {
    if (std::strcmp(verb->name, argv[1]) != 0) continue;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--") == 0) break;
      if (IsHelp(argv[i])) {
        std::fputs(verb->help, stdout);
        return kExitOk;
      }
    }
    return verb->run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "launcher-pack: unknown verb %s (see launcher-pack --help)\n", argv[1]);
  return kExitUsage;
}
