#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/external_object.h"
#include "browser/web_browser_events.h"
#include "browser/win32/web_browser.h"
#include "browser/win32/web_page.h"
#include "game/boss_key.h"
#include "game/coalesced_write.h"
#include "game/frame_placement.h"
#include "game/game_commands.h"
#include "game/game_frame.h"
#include "game/page_full_screen.h"
#include "package/images.h"
#include "package/package_reader.h"
#include "platform/desktop.h"
#include "platform/win32/window_object.h"
#include "skin/win32/gdi_bitmap.h"
#include "skin/win32/skin_button.h"

class CGameDialog;

// The game page's `window.external`: its `JsCallClient` reaches the game
// window that start-up runs now, found anew for every call, so a call that
// arrives while no game window runs does nothing.
class GameDialogCallback final : public IExternalObject {
 public:
  explicit GameDialogCallback(std::function<CGameDialog*()> currentWindow)
      : currentWindow_(std::move(currentWindow)) {}
  void JsCallClient(const std::vector<ScriptValue>& arguments) override;

 private:
  std::function<CGameDialog*()> currentWindow_;
};

// What the game window needs from start-up.
struct GameDialogContext {
  Desktop* desktop = nullptr;
  PackageReader* package = nullptr;  // configuration, sprite sheet, logo
  std::string executablePath;        // restart, quit caption, state file
  std::vector<uint8_t> iconPng;      // window and tray icon
  // The game window start-up runs now (the page's calls go there).
  std::function<CGameDialog*()> currentGameWindow;
  // Makes the page's browser host: the system's control, or a stand-in.
  BrowserFactory browserFactory;
};

// The window the game is played in, for Windows: a borderless popup with a
// taskbar entry, a title bar and border painted with GDI from the package's
// sprite sheet, configured title-bar buttons, a settings menu, function
// keys, its own maximise (to the work area of its monitor), restore and
// full screen, a boss key that hides it to the notification area, and the
// game page in a browser host under the title bar. The desktop sizes and
// moves it through the hit test. The page calls the window through
// `window.external.JsCallClient`, and the window reports right-button
// presses to the page's `ClientCallJs` instead of letting the page see them.
class CGameDialog : private IWebBrowserEvents {
 public:
  explicit CGameDialog(GameDialogContext context);
  ~CGameDialog() override;
  CGameDialog(const CGameDialog&) = delete;
  CGameDialog& operator=(const CGameDialog&) = delete;

  void SetGameAddress(const std::string& address) { gameAddress_ = address; }
  const std::string& GameAddress() const { return gameAddress_; }

  // Creates the window, sets it up and runs the thread's message loop until
  // the window closes. Answers IDOK once it closed through its own
  // operations, IDCANCEL when it was destroyed otherwise, and -1 when the
  // window cannot be made. A quit request that arrives meanwhile ends the
  // window and is posted again for the caller.
  INT_PTR DoModal();
  // What the loop hands every message first: answers true for a message the
  // window took before the control it was meant for (function keys, the
  // right button, the title band's double-click).
  bool PreTranslateMessage(MSG& message);

  void LayoutControls();
  CxSkinButton* FindButtonByType(int type) const;

  // Modes.
  void MaximizeWindow();
  void RestoreWindow();
  void EnterFullScreen();
  void LeaveFullScreen();
  void ToggleFullScreen();

  // Commands.
  void OnCommand(int id);
  void RunCommand(GameCommand command);
  bool ConfirmExit();
  void ConfirmRestart();
  void RestartApplication();
  void CloseGameWindow();
  void ShowSettingsMenu();
  void ConfirmCleanCache();

  // Notification area and boss key.
  void HideToTray();
  void OnTrayNotify(TrayEvent event, ScreenPoint at);
  void OnTrayExit();
  void RemoveTrayIcon();

  // Script bridge.
  void OnScriptCall(const std::vector<ScriptValue>& arguments);
  void ReportToPage(int code, int x, int y);

  HWND GetSafeHwnd() const { return window_; }
  bool IsInitialized() const { return initialized_; }
  const GameFrameState& Frame() const { return placement_.State(); }

 private:
  friend struct WindowObject<CGameDialog>;
  static constexpr UINT_PTR kLastLoginTimer = 1;
  static constexpr UINT_PTR kMinimizeTimer = 2;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  bool CreateGameWindow();
  bool SetUp();
  bool LoadPicture(const std::string& name, Bitmap* bitmap);
  bool CreateTitleButtons();
  bool CreateLogo();
  void CreateTitleFont();
  const LauncherConfig& Config() const { return context_.package->GetConfig(); }
  Desktop& GetDesktop() const { return *context_.desktop; }

  // Frame behaviour (game_dialog_frame.cpp).
  void Paint();
  LRESULT HitTestAt(ScreenPoint point) const;
  bool OnTitleBandDoubleClick(const MSG& message);
  bool OnRightButton(const MSG& message);
  bool OnFunctionKey(const MSG& message);
  void PlaceWindow(const ScreenRect& rect);
  void ApplyPlacement(const FramePlacement::Step& step);
  void ApplyBossKey(const BossKey::Step& step);
  void ShowChrome(bool shown);
  ScreenRect WindowRect() const;
  // The work area of the monitor that holds the window.
  ScreenRect ReadWorkArea() const;
  WorkAreaReader WorkAreaNow() const {
    return [this] { return ReadWorkArea(); };
  }
  bool IsOwnWindow(HWND window) const;
  void PageFollowsWindowOut();
  bool WindowFullScreen() const;

  // Browser events of the page.
  void NavigateComplete2(CWebBrowser& browser, const std::string& address) override;
  void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  void PageFullScreen(CWebBrowser& browser, bool entering, bool& handled) override;
  void PageFullScreenAllowed(CWebBrowser& browser) override;

  void StoreLastLogin(const std::string& name);
  void WritePendingLastLogin();

  struct TitleButton {
    std::unique_ptr<CxSkinButton> button;
    int configIndex = 0;  // its [gamebuttonN] entry, from 0
  };

  GameDialogContext context_;
  std::string gameAddress_;
  GameDialogCallback scriptCallback_;
  CWebPage scriptCaller_;
  std::unique_ptr<CWebBrowser> browser_;
  FramePlacement placement_;
  BossKey bossKey_;
  ::PageFullScreen pageFullScreen_;
  EdgeSizes edges_;
  std::array<GdiBitmap, 8> edgeBitmaps_;
  std::array<SIZE, 8> edgeBitmapSizes_{};
  Bitmap sheet_;
  std::vector<TitleButton> titleButtons_;
  ShortcutSlots shortcutSlots_{};
  std::wstring titleText_;
  COLORREF titleTextColor_ = 0;
  HFONT titleFont_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  GdiBitmap logoBitmap_;
  HWND logoControl_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<TrayIcon> trayIcon_;
  std::unique_ptr<StartListener> startListener_;
  bool initialized_ = false;
  bool closing_ = false;
  bool closedByCommand_ = false;
  bool playerInputSinceLoad_ = false;
  // Set while the window moves itself, so that its own moves are not taken
  // for the player's.
  bool placing_ = false;
  CoalescedWrite lastLogin_;
  GameFrameState::Change chrome_;  // what the last mode change shows
};

// Runs the game window on `address` until it closes, as start-up does once
// the page to play is known; answers what `DoModal` answers. The context's
// `currentGameWindow` is filled in here when empty.
INT_PTR RunGameWindow(GameDialogContext context, const std::string& address);
