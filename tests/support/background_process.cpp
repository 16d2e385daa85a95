/*
 * Runs a program as a child process with both output streams sent to a temporary file, and ends it
 * together with the object that stands for it. The file is made first, then the program's path is
 * resolved, then the child is forked and executed. After that, checking, stopping and destruction
 * share one polling loop that reaps the child once and keeps its status.
 */
#include "background_process.h"
#include "run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

std::unique_ptr<BackgroundProcess> BackgroundProcess::Start(
    const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    std::string* why) {
  if (argv.empty()) {
    if (why) *why = "no program";
    return nullptr;
  }
  std::unique_ptr<BackgroundProcess> process(new BackgroundProcess);
  char pattern[] = "/tmp/launcher-test-output-XXXXXX";
  int out = mkstemp(pattern);
  if (out < 0) {
    if (why) *why = "cannot create an output file";
    return nullptr;
  }
  // Stored before the fork, so the destructor also removes the file when the fork fails.
  process->outputPath_ = pattern;
  // Resolved with the parent's PATH, so a PATH in `environment` does not change which program is
  // found.
  const std::string program = ProgramPath(argv[0]);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Its own process group, so that a terminal's signals meant for the test
    // runner do not reach it first.
    setpgid(0, 0);
    ApplyEnvironment(environment);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args[0] = const_cast<char*>(program.c_str());
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached when execv fails; WaitExit then reports 127. _exit skips the exit handlers copied
    // from the parent.
    _exit(127);
  }
  close(out);
  if (pid < 0) {
    if (why) *why = "fork failed";
    return nullptr;
  }
  process->pid_ = pid;
  return process;
}

BackgroundProcess::~BackgroundProcess() {
  Stop();
  if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

bool BackgroundProcess::WaitExit(int timeoutMs, int* exitStatus) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ended_) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      // An exit code of 3 is kept as 3, while death by SIGTERM is kept as -1.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended_ && exitStatus) *exitStatus = status_;
  return ended_;
}

bool BackgroundProcess::Running() { return !WaitExit(0); }

void BackgroundProcess::Stop(int graceMs) {
  // kill with -1 would signal every process it may, and a reaped pid can be reused, so neither
  // case reaches the signals below.
  if (pid_ <= 0 || WaitExit(0)) return;
  kill(pid_, SIGTERM);
  if (WaitExit(graceMs)) return;
  kill(pid_, SIGKILL);
  WaitExit(5000);
}

std::string BackgroundProcess::Output() const {
  std::ifstream file(outputPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
