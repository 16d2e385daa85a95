#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_frame_state.h"
#include "package/launcher_config.h"
#include "platform/desktop.h"
#include "skin/win32/standard_dialog.h"
#include "skin/win32/translucent_dialog.h"

class CLauncherTranslucentDlg;

// Makes the launcher's panel for `frame` (not yet a window). The panel reads
// the frame's switches (`GetStartHidden`) and reaches `ConfirmExit` and the
// closing of the launcher through it.
using LauncherPanelFactory =
    std::function<std::unique_ptr<CStandardDialog>(CLauncherTranslucentDlg& frame)>;

// What the frame needs from start-up besides its artwork.
struct LauncherFrameContext {
  Desktop* desktop = nullptr;
  const LauncherConfig* config = nullptr;  // title, notityTitle, notifyCloseTitle, closeMsg
  std::string executablePath;              // names the quit confirmation
  std::vector<uint8_t> iconPng;            // tray icon and window icon
  LauncherPanelFactory createPanel;        // empty: the frame runs without a panel
};

// The launcher's outer window: the artwork half of the launcher's window
// pair, with the panel as its companion. It owns the tray icon, whose left
// click toggles the launcher and whose right click offers to quit; filters
// keys in its modal run so that Enter and Escape never close it and F1 to
// F12 and Ctrl or Shift combinations reach no control; and with the
// start-hidden switch ("/autorun") shows nothing but the tray icon until
// that is used.
class CLauncherTranslucentDlg : public CTranslucentDialog {
 public:
  CLauncherTranslucentDlg(Image backgroundImage, LauncherFrameContext context);
  ~CLauncherTranslucentDlg() override;

  void SetTipSwitch(bool value) { tipSwitch_ = value; }
  bool GetTipSwitch() const { return tipSwitch_; }
  // Before `DoModal`.
  void SetStartHidden(bool value);
  bool GetStartHidden() const { return startHidden_; }

  void AddTrayIcon();
  // Safe to call again, and without an icon.
  void RemoveTrayIcon();
  bool HasTrayIcon() const { return trayIcon_ != nullptr; }

  // The quit confirmation owned by `owner` (this frame's window when null).
  bool ConfirmExit(HWND owner = nullptr);
  // Shows or hides the artwork window and the panel together.
  void ShowPair(bool visible);
  void MinimizePair();
  // Ends the launcher: `DoModal` answers IDOK.
  void CloseLauncher();

  Desktop& GetDesktop() const { return *context_.desktop; }
  const LauncherFrameContext& GetContext() const { return context_; }

 protected:
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override;
  void OnTranslucentInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG& message) override;

 private:
  void OnTrayNotify(TrayEvent event, ScreenPoint at);
  void OnTrayExit();
  std::string ExitItem() const;

  LauncherFrameContext context_;
  bool tipSwitch_ = false;
  bool startHidden_ = false;
  LauncherFrameState frameState_;
  std::unique_ptr<TrayIcon> trayIcon_;
  HICON icon_ = nullptr;
};
