#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_frame_state.h"
#include "package/launcher_config.h"
#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"
#include "skin/gtk/standard_dialog.h"
#include "skin/gtk/translucent_dialog.h"

class CLauncherTranslucentDlg;

// Makes the launcher's panel for `frame` (not yet a window). The panel reads
// the frame's switches (`GetStartHidden`) and reaches `ConfirmExit` through it.
using LauncherPanelFactory =
    std::function<std::unique_ptr<CStandardDialog>(CLauncherTranslucentDlg& frame)>;

// What the frame needs from start-up besides its artwork.
struct LauncherFrameContext {
  Desktop* desktop = nullptr;
  const LauncherConfig* config = nullptr;  // notityTitle, notifyCloseTitle, closeMsg
  std::string executablePath;              // names the quit confirmation
  std::vector<uint8_t> iconPng;            // tray icon and window icon
  LauncherPanelFactory createPanel;        // empty: the frame runs without a panel
};

// The launcher's outer window: the artwork half of the launcher's window
// pair, with the panel as its companion. It owns the tray icon, whose left
// click toggles the launcher and whose right click offers to quit; filters
// keys so that Enter and Escape never close it; and with the start-hidden
// switch ("/autorun") shows nothing but the tray icon until that is used.
class CLauncherTranslucentDlg : public CTranslucentDialog {
 public:
  CLauncherTranslucentDlg(Image backgroundImage, LauncherFrameContext context);
  ~CLauncherTranslucentDlg() override;

  void SetTipSwitch(bool value) { tipSwitch_ = value; }
  bool GetTipSwitch() const { return tipSwitch_; }
  void SetStartHidden(bool value) { startHidden_ = value; }
  bool GetStartHidden() const { return startHidden_; }

  void AddTrayIcon();
  // Safe to call again, and without an icon.
  void RemoveTrayIcon();
  bool HasTrayIcon() const { return trayIcon_ != nullptr; }

  // The quit confirmation owned by `owner` (this frame's window when null).
  bool ConfirmExit(GtkWindow* owner = nullptr);

  const LauncherFrameContext& GetContext() const { return context_; }

 protected:
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override;
  void OnTranslucentInit() override;
  bool OnInitDialog() override;
  bool PreTranslateKey(GdkEventKey* event) override;
  void OnDestroy() override;

 private:
  void OnTrayNotify(TrayEvent event, ScreenPoint at);
  void OnTrayExit();

  LauncherFrameContext context_;
  bool tipSwitch_ = false;
  bool startHidden_ = false;
  LauncherFrameState frameState_;
  std::unique_ptr<TrayIcon> trayIcon_;
  GObjectPtr<GdkPixbuf> icon_;
};
