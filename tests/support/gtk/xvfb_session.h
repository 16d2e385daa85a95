#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/background_process.h"
#include "support/run_process.h"
#include "support/test_package.h"

// The pixels of the whole screen, 0xRRGGBB each.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool SavePng(const std::string& path) const;
};

// Whether two colours differ by at most `tolerance` in each channel.
bool ColorNear(uint32_t a, uint32_t b, int tolerance = 8);

struct WindowGeometry {
  bool exists = false;
  bool viewable = false;
  int x = 0;  // top-left corner on the screen
  int y = 0;
  int width = 0;
  int height = 0;
};

struct XvfbOptions {
  int width = 1920;
  int height = 1080;
  uint32_t rootColor = 0x3366CC;  // what shows through transparent pixels
  bool compositor = false;        // xcompmgr
  bool trayHost = false;          // trayer, a notification area
  // Only clients that show the session's cookie get in, as under a display
  // manager: programs run with `Environment()` have it; this process's own
  // connections (`Capture`, `SelectionOwned`) do not.
  bool requireCookie = false;
  // Xfce's window manager (with its compositor) and a panel 40 pixels high
  // along the top, with a task list and a notification area, on a session
  // bus of their own.
  bool xfce = false;
};

// A private X server (Xvfb on a display number it picks itself) with the
// helpers a test asks for. Everything it started is stopped when it goes.
class XvfbSession {
 public:
  static std::unique_ptr<XvfbSession> Start(const XvfbOptions& options, std::string* why);
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  // ":N"
  const std::string& Display() const { return display_; }
  // For programs started against this server: DISPLAY set, Wayland off,
  // the session's cookie when it requires one.
  std::vector<std::string> Environment() const;

  // The helpers can come and go while the server runs. Each waits (bounded)
  // until its service is there or gone.
  bool StartCompositor(std::string* why);
  void StopCompositor();
  bool StartTrayHost(std::string* why);
  void StopTrayHost();
  bool StartXfce(std::string* why);

  // The root window's _NET_WORKAREA for the first desktop; the whole screen
  // when no window manager sets one.
  WindowGeometry WorkArea() const;

  // Runs xdotool against this server.
  ProcessResult XdoTool(const std::vector<std::string>& args) const;
  // Windows whose name matches the xdotool pattern `namePattern`, waiting up
  // to `timeoutMs` for at least one (viewable ones only when asked).
  std::vector<unsigned long> FindWindows(const std::string& namePattern, bool viewableOnly,
                                         int timeoutMs) const;
  WindowGeometry Geometry(unsigned long window) const;
  // Polls until the window's viewable state is `viewable`, up to `timeoutMs`.
  bool WaitViewable(unsigned long window, bool viewable, int timeoutMs) const;
  Screenshot Capture() const;
  // Covers `rect` of the screen with a window of `color` that no window
  // manager handles (as a menu or a tooltip is), for `ms`, then takes it
  // away again: the windows under it must paint what it uncovers.
  void CoverBriefly(const WindowGeometry& rect, uint32_t color, int ms) const;
  // Whether someone owns the selection `name` (a compositor, a tray).
  bool SelectionOwned(const std::string& name) const;

 private:
  XvfbSession() = default;
  bool WaitSelection(const std::string& name, bool owned, int timeoutMs) const;

  std::string display_;
  std::string cookieFile_;  // empty when the server lets every local client in
  std::unique_ptr<TempDir> cookieDir_;
  std::unique_ptr<BackgroundProcess> server_;
  std::unique_ptr<BackgroundProcess> compositor_;
  std::unique_ptr<BackgroundProcess> trayHost_;
  std::unique_ptr<TempDir> xfceConfig_;
  std::unique_ptr<BackgroundProcess> sessionBus_;
  std::unique_ptr<BackgroundProcess> windowManager_;
  std::unique_ptr<BackgroundProcess> panel_;
};

// Sleeps the calling thread.
void SleepMs(int ms);
