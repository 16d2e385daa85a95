/*
 * Gives a test process one X server with GTK initialised on it, and keeps the default main loop
 * turning while a test waits. The first call does the setup; later calls return the same session
 * or the same failure.
 */
#include "gtk_test_display.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>

XvfbSession* GtkTestDisplay(std::string* why) {
  // Lives to the end of the process: GTK stays connected to it.
  static std::unique_ptr<XvfbSession> session;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    session = XvfbSession::Start({}, &failure);
    if (session) {
      // GTK reads the environment when it initialises, so this must come before gtk_init_check.
      setenv("DISPLAY", session->Display().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      gdk_set_allowed_backends("x11");
      if (!gtk_init_check(nullptr, nullptr)) {
        failure = "gtk_init failed on " + session->Display();
        session.reset();
      }
    }
  }
  if (!session && why) *why = failure;
  return session.get();
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Pending events are handled before each check, and `done` is asked at least once, even with a
  // timeout of 0.
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_usleep(5000);
  }
}

ProcessResult XdoToolPumping(const XvfbSession& session, const std::vector<std::string>& args) {
  // Runs on another thread so that this one can handle the events the tool causes. After 60
  // seconds the pumping stops, but get() still waits for the result.
  std::future<ProcessResult> run =
      std::async(std::launch::async, [&session, args] { return session.XdoTool(args); });
  PumpUntil(
      [&run] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      60000);
  return run.get();
}
