#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs a program to its end and collects what it wrote.
struct ProcessResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Applies environment changes ("NAME=value", or "NAME" alone to remove it) to
// this process; for children between fork and exec.
void ApplyEnvironment(const std::vector<std::string>& environment);

// `environment` entries ("NAME=value", or "NAME" alone to remove it) change
// the inherited environment. Kills the program after `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         int timeoutSeconds = 60);

// The processes this process started, through any number of intermediate
// ones (a sandbox's, say), whose name (as /proc shows it, at most 15 bytes)
// begins with `namePrefix`.
std::vector<pid_t> OwnDescendantsNamed(const std::string& namePrefix);
