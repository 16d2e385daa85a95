/*
 * Lets one process claim a key and later ones signal it. Listen and Reach both pass the key
 * through NameFor, so the two sides agree on the window title without sharing anything else. Reach
 * only posts, so it returns before the handler has run; WindowProcedure calls the handler once the
 * listening thread pumps its messages.
 */
#include "platform/win32/start_window.h"

#include <cstdint>
#include <cstdio>

#include "platform/win32/hidden_window.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherStartWindow";

std::wstring NameFor(const std::string& key) {
  // FNV-1a over the key's bytes.
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // The prefix's 15 characters and 16 zero-padded hex digits make 31, well within the 64.
  wchar_t name[64];
  std::swprintf(name, 64, L"launcher-start-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

UINT StartedMessage() {
  static const UINT message = RegisterWindowMessageW(L"LauncherStarted");
  return message;
}

}  // namespace

std::unique_ptr<StartWindow> StartWindow::Listen(const std::string& key,
                                                 std::function<void()> handler) {
  const std::wstring name = NameFor(key);
  std::unique_ptr<StartWindow> listener(new StartWindow());
  listener->handler_ = std::move(handler);
  listener->mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
  // CreateMutexW returns a valid handle even when the name exists already, so only the last error
  // tells a second claimant. Returning destroys the listener, which closes that handle.
  if (!listener->mutex_ || GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;

  listener->window_ = CreateHiddenWindow(kClassName, WindowProcedure, listener.get(),
                                         HiddenKind::kMessageOnly, name.c_str());
  if (!listener->window_) return nullptr;
  return listener;
}

StartWindow::~StartWindow() {
  if (window_) {
    ForgetOwner(window_);
    DestroyWindow(window_);
  }
  // Closed after the window is destroyed, so the name stays claimed while the old window can still
  // be found.
  if (mutex_) CloseHandle(mutex_);
}

bool StartWindow::Reach(const std::string& key) {
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kClassName, NameFor(key).c_str());
  return window && PostMessageW(window, StartedMessage(), 0, 0);
}

LRESULT CALLBACK StartWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  StartWindow* self = OwnerOf<StartWindow>(window);
  if (self && message == StartedMessage()) {
    // The handler may end the listener: it runs on a copy.
    std::function<void()> handler = self->handler_;
    if (handler) handler();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
