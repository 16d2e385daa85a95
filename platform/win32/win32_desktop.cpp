#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "package/win32/quoted_command_line.h"
#include "package/win32/wide_text.h"
#include "platform/desktop.h"
#include "platform/win32/hidden_window.h"
#include "platform/win32/icon_from_png.h"
#include "platform/win32/notify_icon.h"
#include "platform/win32/start_window.h"

namespace {

// Posted to the desktop's window when tasks wait in its queue.
constexpr UINT kRunTasksMessage = WM_APP + 1;

ScreenRect ToScreenRect(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

ScreenRect MonitorRect(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return {};
  return ToScreenRect(info.rcMonitor);
}

class Win32Desktop final : public Desktop {
 public:
  bool Start(std::string* why) {
    window_ = CreateHiddenWindow(L"LauncherDesktop", WindowProcedure, this);
    if (!window_ && why) *why = "cannot make the desktop's window: " + SystemErrorText(GetLastError());
    return window_ != nullptr;
  }

  ~Win32Desktop() override {
    if (!window_) return;
    ForgetOwner(window_);
    DestroyWindow(window_);
  }

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, void* owner) override {
    // A confirmation is modal to its task and the whole system, with
    // Cancel preselected, so that Enter alone never confirms.
    const UINT flags = buttons == MessageButtons::kOk
                           ? MB_OK
                           : MB_OKCANCEL | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_TASKMODAL;
    const int answer = MessageBoxW(static_cast<HWND>(owner), WideFromUtf8(text).c_str(),
                                   WideFromUtf8(caption).c_str(), flags);
    return answer == IDOK ? MessageAnswer::kOk : MessageAnswer::kCancel;
  }

  int ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) override {
    HMENU menu = CreatePopupMenu();
    if (!menu) return -1;
    // Command 0 means that nothing was chosen, so items count from 1.
    for (size_t i = 0; i < items.size(); ++i) {
      AppendMenuW(menu, MF_STRING, i + 1, WideFromUtf8(items[i]).c_str());
    }
    // The menu's window must be in the foreground for a click elsewhere to
    // close the menu; the message after it lets the menu end cleanly when
    // it was opened from the notification area.
    SetForegroundWindow(window_);
    const int command = static_cast<int>(TrackPopupMenu(
        menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x, at.y, 0, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    return command > 0 ? command - 1 : -1;
  }

  std::unique_ptr<TrayIcon> AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                        const std::string& tip, TrayHandler handler) override {
    std::string why;
    HICON icon = IconFromPng(iconPng, &why);
    if (!icon) {
      std::fprintf(stderr, "launcher: the notification-area icon: %s\n", why.c_str());
      icon = static_cast<HICON>(
          LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
      // A shared icon must not be destroyed; a copy may.
      icon = icon ? CopyIcon(icon) : nullptr;
    }
    return NotifyIcon::Add(icon, tip, std::move(handler));
  }

  bool HasNotificationArea() override { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }

  bool OpenAddress(const std::string& address) override {
    if (address.empty()) return false;
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", WideFromUtf8(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  }

  bool StartProcess(const std::vector<std::string>& argv, std::string* why) override {
    if (argv.empty()) {
      if (why) *why = "nothing to start";
      return false;
    }
    // The program is named on its own, so no search of the PATH and no
    // shell take part; its arguments come back to it as they were given.
    const std::wstring program = WideFromUtf8(argv[0]);
    std::wstring commandLine = QuotedCommandLine(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
      if (why) *why = "cannot start " + argv[0] + ": " + SystemErrorText(GetLastError());
      return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
  }

  ScreenRect WorkArea() override {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return ScreenBounds();
    return ToScreenRect(area);
  }

  ScreenRect ScreenBounds() override {
    return MonitorRect(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  }

  ScreenRect MonitorAt(const ScreenRect& rect) override {
    const RECT r{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    return MonitorRect(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
  }

  std::unique_ptr<StartListener> ListenForStarts(const std::string& key,
                                                 std::function<void()> handler) override {
    return StartWindow::Listen(key, std::move(handler));
  }

  bool ReachRunningInstance(const std::string& key) override { return StartWindow::Reach(key); }

  void PostTask(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(tasksLock_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(window_, kRunTasksMessage, 0, 0);
  }

 private:
  void RunTasks() {
    std::deque<std::function<void()>> due;
    {
      std::lock_guard<std::mutex> lock(tasksLock_);
      due.swap(tasks_);
    }
    for (std::function<void()>& task : due) {
      try {
        task();
      } catch (...) {
        // Tasks report their own failures; nothing unwinds into the
        // message loop.
      }
    }
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
    Win32Desktop* self = OwnerOf<Win32Desktop>(window);
    if (self && message == kRunTasksMessage) {
      self->RunTasks();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::mutex tasksLock_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace

std::unique_ptr<Desktop> StartWin32Desktop(std::string* why) {
  auto desktop = std::make_unique<Win32Desktop>();
  if (!desktop->Start(why)) return nullptr;
  return desktop;
}
