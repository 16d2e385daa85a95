#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "platform/desktop.h"

// An icon in the taskbar's notification area (Shell_NotifyIconW), with a
// hidden window of its own that receives the icon's mouse messages as its
// callback message and the taskbar's TaskbarCreated broadcast, after which
// the icon is added again (a restarted Explorer starts with an empty area).
// Each time the shell does not take the icon, the handler hears
// kUnavailable, from the message loop rather than from inside a call.
class NotifyIcon final : public TrayIcon {
 public:
  // Takes `icon` (destroyed with the object). Null when no window can be
  // made for it.
  static std::unique_ptr<NotifyIcon> Add(HICON icon, const std::string& tip, TrayHandler handler);
  ~NotifyIcon() override;
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  void SetTip(const std::string& tip) override;
  bool IsEmbedded() const override { return embedded_; }

  // The callback message the icon's mouse messages arrive as; wParam is
  // kIconId, lParam the mouse message.
  static constexpr UINT kCallbackMessage = WM_USER + 1001;
  static constexpr UINT kIconId = 128;

 private:
  NotifyIcon() = default;
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Show();
  void Report(TrayEvent event, ScreenPoint at);

  NOTIFYICONDATAW data_{};
  HWND window_ = nullptr;
  bool embedded_ = false;
  TrayHandler handler_;
};
