#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_session_bus.h"

// The StatusNotifierWatcher of a desktop panel, with a host of its own, on
// the bus at a given address: items register with it, and a test reads and
// calls them as the panel would. It serves from a thread of its own, so items
// of the test's own process are answered while the test waits. Gone from the
// bus when it goes, as when a panel ends.
class FakeStatusNotifierWatcher {
 public:
  static std::unique_ptr<FakeStatusNotifierWatcher> Start(const std::string& address,
                                                          std::string* why);
  ~FakeStatusNotifierWatcher();
  FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
  FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

  // The bus names of registered items still on the bus, in the order they
  // registered, once there are `count` of them or `timeoutMs` passed.
  std::vector<std::string> WaitForItems(size_t count, int timeoutMs) const;

  // Calls a method of an object of the item (at `path`) as a host does;
  // answers the reply, or null. These calls block: for an item of the
  // calling thread's own main loop, make them from another thread.
  GVariant* CallItem(const std::string& item, const std::string& path, const std::string& interface,
                     const std::string& method, GVariant* parameters) const;
  // Calls `method` ("Activate", "ContextMenu") at the screen point.
  bool ClickItem(const std::string& item, const std::string& method, int x, int y) const;
  // The item's property `name`, or null.
  GVariant* ItemProperty(const std::string& item, const std::string& name) const;
  // The labels of the item's D-Bus menu, as a host draws them.
  std::vector<std::string> MenuLabels(const std::string& item) const;
  // Clicks the menu's entry `index` as a host does.
  bool ChooseMenuItem(const std::string& item, size_t index) const;

 private:
  FakeStatusNotifierWatcher() = default;
  void Serve(const std::string& address);
  void OnRegister(const std::string& service);
  void OnNameOwnerChanged(const std::string& name, const std::string& newOwner);
  // The menu's path and its entries' ids and labels.
  std::vector<std::pair<int, std::string>> MenuEntries(const std::string& item,
                                                       std::string* path) const;

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool ready_ = false;
  std::string failure_;
  std::vector<std::string> items_;
};

// What a desktop whose panel shows StatusNotifierItems offers the programs
// it starts: a session bus with a watcher on it.
struct StatusNotifierDesktop {
  static std::unique_ptr<StatusNotifierDesktop> Start(std::string* why);
  // Entries for the environment of a program started on it.
  std::vector<std::string> Environment() const;

  std::unique_ptr<TestSessionBus> bus;
  std::unique_ptr<FakeStatusNotifierWatcher> watcher;
};
