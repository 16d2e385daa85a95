#pragma once

#include <memory>
#include <string>

#include "support/background_process.h"
#include "support/test_package.h"

// A message bus of the test's own (dbus-daemon), standing in for a desktop
// session's bus. It starts no services on demand, so nothing a program asks
// for on it (an accessibility bus, say) outlives the test. Stopped when it
// goes.
class TestSessionBus {
 public:
  static std::unique_ptr<TestSessionBus> Start(std::string* why);

  // What DBUS_SESSION_BUS_ADDRESS says to reach it.
  const std::string& Address() const { return address_; }

 private:
  TestSessionBus() = default;

  TempDir dir_;
  std::unique_ptr<BackgroundProcess> daemon_;
  std::string address_;
};
