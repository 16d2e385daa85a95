#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_process.h"
#endif

#include "package/files.h"

// Small helpers shared by the update tests.

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadRegularFile(path, kMaxToolInputBytes, &bytes, nullptr)) << path;
  return bytes;
}

// Whether the file at `path` runs as the tiny executable does. Starting a
// program and reading its output is for POSIX only so far.
inline void ExpectRunsAsTinyExecutable([[maybe_unused]] const std::string& path) {
#ifndef _WIN32
  EXPECT_EQ(RunProcess({path}).out, "tiny executable\n");
#endif
}

// A UTF-8 path as the standard library takes it on every system (on
// Windows a plain string would be read in the system's code page).
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline bool PathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), error));
}

// The names in `folder`, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32

// Starts `argv` (a path) with `environment` entries added, as user `uid`
// when it is not -1, with its output appended to `outputPath`.
inline pid_t StartChild(const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment,
                        const std::string& outputPath, uid_t uid = static_cast<uid_t>(-1)) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
  if (FILE* out = std::fopen(outputPath.c_str(), "a")) {
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
  }
  if (uid != static_cast<uid_t>(-1) &&
      (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
    _exit(126);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Waits up to `seconds` for the child `pid` to end, killing it when it has
// not; answers its exit status, -1 when it did not exit normally.
inline int FinishChild(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 20; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}
#endif
