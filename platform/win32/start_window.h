#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

// How a later start of the program reaches the running one on Windows. The
// running one holds a named mutex and a message-only window, both named
// after the key; a later start finds the window (FindWindowExW among
// message-only windows) and posts it one message, which carries nothing.
// The mutex makes the claim atomic, so that of two instances starting
// together only one listens; the window is what can be told, on the
// listener's own UI thread. Both live in the player's session alone.
// The names hold a hash of the key: a key (an executable's path) may be
// longer than a kernel object's name may be, and hold backslashes, which
// such a name may not.
class StartWindow final : public StartListener {
 public:
  // Null when another instance listens for `key` already.
  static std::unique_ptr<StartWindow> Listen(const std::string& key, std::function<void()> handler);
  ~StartWindow() override;
  StartWindow(const StartWindow&) = delete;
  StartWindow& operator=(const StartWindow&) = delete;

  // Whether an instance listens for `key`; it has been told when true.
  static bool Reach(const std::string& key);

 private:
  StartWindow() = default;
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
  std::function<void()> handler_;
};
