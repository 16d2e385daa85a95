/*
 * The POSIX side of what the update tests need from the system: program arguments, a file size
 * limit that imitates a full disk, and a proxy setting. LimitFileSize() saves the old limit and
 * signal action in this file's variables, and RestoreFileSizeLimit() puts them back, so the two
 * are called in pairs and never nested.
 */
#include "update_test_system.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "support/run_process.h"

namespace {

rlimit savedLimit{};
struct sigaction savedAction {};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

int RunToItsEnd(const std::string& program) { return RunProcess({program}).exitStatus; }

bool RunsUnderWine() { return false; }

bool HasFileSizeLimit() { return true; }

// A write beyond the limit raises SIGXFSZ, which would end the process:
// ignored meanwhile, the write fails with EFBIG instead.
bool LimitFileSize(uint64_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &savedLimit) != 0) return false;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &savedAction);
  rlimit small = savedLimit;
  // Only the soft limit is lowered. The hard one stays, so an ordinary user may raise the soft
  // limit again afterwards.
  small.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &small) == 0) return true;
  // The limit was not set, so the signal's action is put back here; a caller that gets false has
  // nothing to restore.
  sigaction(SIGXFSZ, &savedAction, nullptr);
  return false;
}

void RestoreFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &savedLimit);
  sigaction(SIGXFSZ, &savedAction, nullptr);
}

// Nothing is held here, in keeping with FilesCanBeHeldAgainstRenaming() answering false.
std::shared_ptr<void> HoldOpenAgainstRenaming(const std::string&) { return nullptr; }

bool FilesCanBeHeldAgainstRenaming() { return false; }

PlayerProxy::PlayerProxy(const std::string& hostAndPort) {
  // The 1 replaces a value that is already set. The change is to the whole process's environment
  // and lasts until the destructor removes the variable.
  setenv("http_proxy", ("http://" + hostAndPort).c_str(), 1);
}

PlayerProxy::~PlayerProxy() { unsetenv("http_proxy"); }
