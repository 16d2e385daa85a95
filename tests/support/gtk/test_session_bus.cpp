/*
 * Starts a dbus-daemon on a generated configuration and hands it back once it has printed an
 * address. The daemon writes into captured output, which is polled; an early exit or ten seconds
 * without an address gives null, with the output in `why`.
 */
#include "test_session_bus.h"

#include <chrono>
#include <fstream>

#include "xvfb_session.h"

std::unique_ptr<TestSessionBus> TestSessionBus::Start(std::string* why) {
  std::unique_ptr<TestSessionBus> bus(new TestSessionBus);
  // A session bus's rules without its folders of activatable services.
  const std::string config = bus->dir_.File("bus.conf");
  // The stream is a temporary, so the file is flushed and closed before the daemon starts and
  // reads it.
  std::ofstream(config)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type>"
         "<listen>unix:dir=" << bus->dir_.Path() << "</listen><auth>EXTERNAL</auth>"
         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  bus->daemon_ = BackgroundProcess::Start(
      {"dbus-daemon", "--config-file=" + config, "--print-address", "--nofork"}, {}, why);
  if (!bus->daemon_) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::string output = bus->daemon_->Output();
    const size_t end = output.find('\n');
    // Waiting for the newline keeps a half-written address from being taken.
    if (end != std::string::npos && output.compare(0, 5, "unix:") == 0) {
      bus->address_ = output.substr(0, end);
      return bus;
    }
    if (!bus->daemon_->Running() || std::chrono::steady_clock::now() >= deadline) {
      if (why) *why = "dbus-daemon did not start: " + output;
      return nullptr;
    }
    SleepMs(20);
  }
}
