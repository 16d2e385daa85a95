/*
 * Creates temporary folders with mkdtemp and turns the process's single SIGALRM timer into a
 * watchdog, so one guard can be active at a time.
 */
#include "support/test_package.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

const char* hangingWhat = "";

// Runs as a signal handler, so it keeps to write and _exit, which are async-signal-safe, and uses
// no streams.
void OnHang(int) {
  static const char kPrefix[] = "\nblocked, and must not: ";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  ignored = write(STDERR_FILENO, hangingWhat, strlen(hangingWhat));
  ignored = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

}  // namespace

TempDir::TempDir() {
  char pattern[] = "/tmp/launcher-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

HangGuard::HangGuard(const char* what, unsigned seconds) {
  hangingWhat = what;
  signal(SIGALRM, OnHang);
  alarm(seconds);
}

HangGuard::~HangGuard() {
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}
