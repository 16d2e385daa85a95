#pragma once

#include <string>
#include <vector>

// Runs a program to its end and collects what it wrote.
struct ProcessResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `environment` entries ("NAME=value", or "NAME" alone to remove it) change
// the inherited environment. Kills the program after `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         int timeoutSeconds = 60);
