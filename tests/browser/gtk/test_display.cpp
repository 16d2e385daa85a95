#include "test_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "support/test_package.h"

namespace {

struct DisplayState {
  pid_t xvfb = -1;
  std::string name;
  std::unique_ptr<TempDir> dataRoot;
  bool started = false;
  bool failed = false;
  std::string why;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

void StopXvfb() {
  DisplayState& state = State();
  if (state.xvfb > 0) {
    kill(state.xvfb, SIGTERM);
    waitpid(state.xvfb, nullptr, 0);
    state.xvfb = -1;
  }
}

class DisplayEnvironment : public testing::Environment {
 public:
  void TearDown() override { StopXvfb(); }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new DisplayEnvironment);

bool Launch(std::string* why) {
  DisplayState& state = State();
  int fds[2];
  if (pipe(fds) != 0) return *why = "pipe failed", false;
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Xvfb goes with the test process, even when that one is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return *why = "fork failed", false;
  }
  state.xvfb = pid;
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
  while (number.find('\n') == std::string::npos && g_get_monotonic_time() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    StopXvfb();
    return *why = "Xvfb did not start", false;
  }
  number.resize(number.find('\n'));
  state.name = ":" + number;
  setenv("DISPLAY", state.name.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}

}  // namespace

bool StartTestDisplay(std::string* why) {
  DisplayState& state = State();
  if (state.started || state.failed) {
    *why = state.why;
    return state.started;
  }
  state.dataRoot = std::make_unique<TempDir>();
  // Classic scroll bars take room in the page, so tests can tell whether
  // one shows; overlay ones take none either way.
  setenv("GTK_OVERLAY_SCROLLING", "0", 1);
  setenv("XDG_DATA_HOME", (state.dataRoot->Path() + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (state.dataRoot->Path() + "/cache").c_str(), 1);
  // Whatever else WebKit might write for a page (a download lands in the
  // downloads folder named in the configuration, else in the home folder)
  // stays in here too, where a test can look for it.
  const std::string home = state.dataRoot->Path() + "/home";
  mkdir(home.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  if (!Launch(&state.why)) {
    state.failed = true;
    *why = state.why;
    return false;
  }
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    state.failed = true;
    *why = state.why = "GTK cannot open " + state.name;
    return false;
  }
  state.started = true;
  return true;
}

std::string TestDisplayName() { return State().name; }

std::string TestDataRoot() { return State().dataRoot ? State().dataRoot->Path() : ""; }

bool RunMainLoopUntil(const std::function<bool()>& done, double seconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  // A ticking source keeps the blocking iteration from sleeping past the
  // deadline when nothing else happens.
  guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

void RunMainLoopFor(double seconds) {
  RunMainLoopUntil([] { return false; }, seconds);
}
