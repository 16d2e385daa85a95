#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PackageReader;

// One finding of the check. A problem leaves a launcher that does not do what
// its operator meant; a note is worth a look, but the launcher works as
// configured.
struct CheckFinding {
  enum class Kind { kProblem, kNote };
  Kind kind = Kind::kProblem;
  // "[section] key", "[section]" or an item name such as "config/1_n.png".
  std::string where;
  // What is wrong and what the launcher does with it.
  std::string text;
};

// Checks the package that `reader` has opened: its configuration text, the
// typed configuration and the pictures. `reader` is left with the text
// loaded and the configuration built as far as they go.
std::vector<CheckFinding> CheckPackage(PackageReader* reader);

// Prints one line per finding on stdout, problems first, notes starting with
// "note: ".
void PrintFindings(const std::vector<CheckFinding>& findings);

size_t CountProblems(const std::vector<CheckFinding>& findings);
