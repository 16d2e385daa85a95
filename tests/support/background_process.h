#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// A program running beside a test (an X server, a tray host, the launcher).
// It is stopped, by its own process id, when the object goes.
class BackgroundProcess {
 public:
  // `argv[0]` is a path or a name looked up in PATH. `environment` entries
  // ("NAME=value", or "NAME" alone to remove it) change the inherited
  // environment. Output goes to a file that `Output()` reads.
  static std::unique_ptr<BackgroundProcess> Start(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& environment,
                                                  std::string* why);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits up to `timeoutMs` for the program to end; answers whether it did,
  // with its exit status (-1 when it did not exit normally).
  bool WaitExit(int timeoutMs, int* exitStatus = nullptr);
  bool Running();
  // Asks it to stop (SIGTERM), then kills it after `graceMs`.
  void Stop(int graceMs = 2000);
  // What it wrote to stdout and stderr so far.
  std::string Output() const;

 private:
  BackgroundProcess() = default;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string outputPath_;
};

// The full path of `name` from PATH, or `name` itself when it has a "/" or
// is not found.
std::string ProgramPath(const std::string& name);
