#include "platform/win32/notify_icon.h"

#include <algorithm>

#include "package/win32/wide_text.h"
#include "platform/win32/hidden_window.h"

namespace {

// Posted to the icon's window when the shell did not take the icon.
constexpr UINT kUnavailableMessage = WM_APP + 1;

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// The tip as the shell's fixed buffer holds it: cut to fit, never in the
// middle of a surrogate pair, always ended.
void CopyTip(const std::string& tip, wchar_t (&buffer)[128]) {
  std::wstring wide = WideFromUtf8(tip);
  size_t length = std::min(wide.size(), std::size(buffer) - 1);
  if (length > 0 && length < wide.size() && IS_HIGH_SURROGATE(wide[length - 1])) --length;
  std::fill(std::begin(buffer), std::end(buffer), L'\0');
  std::copy_n(wide.begin(), length, buffer);
}

}  // namespace

std::unique_ptr<NotifyIcon> NotifyIcon::Add(HICON icon, const std::string& tip,
                                            TrayHandler handler) {
  std::unique_ptr<NotifyIcon> added(new NotifyIcon());
  added->data_.hIcon = icon;
  added->handler_ = std::move(handler);
  TaskbarCreatedMessage();
  added->window_ = CreateHiddenWindow(L"LauncherNotifyIcon", WindowProcedure, added.get());
  if (!added->window_) return nullptr;
  added->data_.cbSize = sizeof added->data_;
  added->data_.hWnd = added->window_;
  added->data_.uID = kIconId;
  added->data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  added->data_.uCallbackMessage = kCallbackMessage;
  CopyTip(tip, added->data_.szTip);
  added->Show();
  return added;
}

NotifyIcon::~NotifyIcon() {
  if (window_) {
    ForgetOwner(window_);
    Shell_NotifyIconW(NIM_DELETE, &data_);
    DestroyWindow(window_);
  }
  if (data_.hIcon) DestroyIcon(data_.hIcon);
}

void NotifyIcon::SetTip(const std::string& tip) {
  CopyTip(tip, data_.szTip);
  if (embedded_) {
    NOTIFYICONDATAW change = data_;
    change.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &change);
  }
}

void NotifyIcon::Show() {
  // An icon still known to the shell (TaskbarCreated without a restart) is
  // replaced rather than doubled.
  Shell_NotifyIconW(NIM_DELETE, &data_);
  embedded_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
  if (!embedded_) PostMessageW(window_, kUnavailableMessage, 0, 0);
}

void NotifyIcon::Report(TrayEvent event, ScreenPoint at) {
  // The handler may destroy this icon: it runs on a copy, and nothing of
  // the object is touched after it.
  TrayHandler handler = handler_;
  if (handler) handler(event, at);
}

LRESULT CALLBACK NotifyIcon::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  NotifyIcon* self = OwnerOf<NotifyIcon>(window);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == kCallbackMessage) {
    if (wParam != kIconId) return 1;
    // The shell's message carries no position, and GetMessagePos would give
    // the one of this thread's last message: the cursor is read instead.
    POINT cursor{};
    GetCursorPos(&cursor);
    const ScreenPoint at{cursor.x, cursor.y};
    switch (LOWORD(lParam)) {
      case WM_LBUTTONUP:
        self->Report(TrayEvent::kLeftUp, at);
        break;
      case WM_LBUTTONDBLCLK:
        self->Report(TrayEvent::kLeftDoubleClick, at);
        break;
      case WM_RBUTTONUP:
        self->Report(TrayEvent::kRightUp, at);
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == kUnavailableMessage) {
    if (!self->embedded_) self->Report(TrayEvent::kUnavailable, {});
    return 0;
  }
  if (message == TaskbarCreatedMessage()) {
    self->Show();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
