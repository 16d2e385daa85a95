#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// launcher-pack is a table of verbs (build, config, check, ...). Each group of
// verbs lives in a file of its own and defines its `Verb` entries there; the
// table in launcher_pack.cpp lists them.
//
// `run` receives the verb's own arguments, argv[0] being the verb name, and
// answers the exit status. `--help` never reaches it: the dispatcher prints
// `help` instead.
struct Verb {
  const char* name;
  const char* summary;  // one line for `launcher-pack --help`
  const char* help;     // the whole text for `launcher-pack VERB --help`
  int (*run)(int argc, char** argv);
};

// Exit statuses of every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the work failed, or problems were found
inline constexpr int kExitUsage = 2;   // the command line was wrong

// Verbs, by the file that defines them.
extern const Verb kBuildVerb;    // pack_verbs.cpp
extern const Verb kListVerb;     // pack_verbs.cpp
extern const Verb kExtractVerb;  // pack_verbs.cpp
extern const Verb kConfigVerb;   // config_json.cpp
extern const Verb kCheckVerb;    // package_check.cpp
extern const Verb kKeygenVerb;   // update_verbs.cpp
extern const Verb kSignVerb;     // update_verbs.cpp
extern const Verb kReleaseVerb;  // update_verbs.cpp
extern const Verb kNewVerb;      // new_verb.cpp
extern const Verb kPreviewVerb;  // preview_verb.cpp

// Writes "launcher-pack VERB: TEXT" as one line on stderr and answers
// kExitFailed, so a verb can `return Failed(...)`.
int Failed(const char* verb, const std::string& text);
// The same for a wrong command line, pointing at the verb's help; answers
// kExitUsage.
int UsageError(const char* verb, const std::string& text);

// A verb's command line split into positional arguments and options. Options
// named in `valued` take the next argument as their value ("-o OUT"); those in
// `flags` take none. Anything else that starts with "-" is an unknown option.
// "--" ends the options.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
};
bool ParseArguments(int argc, char** argv, const std::set<std::string>& valued,
                    const std::set<std::string>& flags, Arguments* arguments, std::string* why);
