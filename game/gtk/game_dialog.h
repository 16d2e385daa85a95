#pragma once

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/external_object.h"
#include "browser/gtk/web_browser_ex.h"
#include "browser/gtk/web_page.h"
#include "game/boss_key.h"
#include "game/coalesced_write.h"
#include "game/frame_placement.h"
#include "game/game_commands.h"
#include "game/game_frame.h"
#include "game/page_full_screen.h"
#include "package/images.h"
#include "package/package_reader.h"
#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/toplevel_event_hook.h"
#include "skin/bitmap_surface.h"
#include "skin/gtk/modal_window.h"
#include "skin/gtk/skin_button.h"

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
};

// The window the game is played in: borderless and resizable, with a title
// bar and border drawn from the package's sprite sheet, configured
// title-bar buttons, a settings menu, function keys, its own maximise (to
// the work area), restore and full screen, a boss key that hides it to the
// notification area, and the game page in a browser under the title bar.
// The page calls the window through `window.external.JsCallClient`, and the
// window reports right-button presses to the page's `ClientCallJs`.
class CGameDialog : public CModalWindow, private IWebBrowserEvents {
 public:
  explicit CGameDialog(GameDialogContext context);
  ~CGameDialog() override;

  // Kept whole, however long.
  void SetGameAddress(const std::string& address) { gameAddress_ = address; }
  const std::string& GameAddress() const { return gameAddress_; }

  // Places the title-bar buttons and the page for the window's size and
  // repaints the frame.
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
  void CleanBrowserCache();

  // Notification area and boss key.
  void HideToTray();
  void OnTrayNotify(TrayEvent event, ScreenPoint at);
  void OnTrayExit();
  void RemoveTrayIcon();
  bool HasTrayIcon() const { return trayIcon_ != nullptr; }

  // Script bridge.
  void OnScriptCall(const std::vector<ScriptValue>& arguments);
  void ReportToPage(int code, int x, int y);

  // What tests and the frame read.
  bool IsInitialized() const { return initialized_; }
  const GameFrameState& Frame() const { return placement_.State(); }
  const std::string& TitleText() const { return titleText_; }
  CWebBrowserEx& Browser() { return browser_; }
  const ShortcutSlots& Shortcuts() const { return shortcutSlots_; }
  const EdgeSizes& Edges() const { return edges_; }
  size_t TitleButtonCount() const { return titleButtons_.size(); }

 protected:
  GtkWidget* CreateWindow() override;
  bool OnInitDialog() override;
  bool PreTranslateKey(GdkEventKey* event) override;
  // The desktop's close request asks first and closes without a restart.
  void OnClose() override;
  void OnDestroy() override;
  void ReleaseWindow() override;

 private:
  // Set-up steps that can fail and leave the window as far as it got.
  bool SetUp();
  bool LoadPicture(const std::string& name, Bitmap* bitmap);
  bool CreateTitleButtons();
  bool CreateLogo();

  const LauncherConfig& Config() const { return context_.package->GetConfig(); }
  // Asks the desktop for the rectangle; the layout follows the size the
  // desktop confirms.
  void PlaceWindow(const ScreenRect& rect);
  void ApplyPlacement(const FramePlacement::Step& step);
  void ApplyBossKey(const BossKey::Step& step);
  void ShowChrome(bool shown);
  // The window's rectangle on the screen as it is now.
  ScreenRect WindowRect() const;
  // The desktop's work area, or the window's monitor where it gives none.
  ScreenRect ReadWorkArea();
  WorkAreaReader WorkAreaNow() {
    return [this] { return ReadWorkArea(); };
  }
  void StopTimers();
  // Whether the controls are laid out for this size and the current mode.
  bool LaidOutFor(const GdkRectangle& size) const;

  // Painting and input of the window's own surface (the frame).
  void Paint(cairo_t* cr);
  bool OnFramePress(GdkEventButton* event);
  void OnFrameMotion(GdkEventMotion* event);
  bool PreTranslateEvent(GdkEvent* event);

  // Browser events of the page.
  void NavigateComplete2(CWebBrowser& browser, const std::string& address) override;
  void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  void PageFullScreen(CWebBrowser& browser, bool entering, bool& handled) override;
  void PageFullScreenAllowed(CWebBrowser& browser) override;
  // In full screen and settled there.
  bool WindowFullScreen() const;
  // The window leaves full screen by the player's hand: the page follows.
  void PageFollowsWindowOut();

  // The last login name the page stores, written once a burst of calls
  // has ended (and when the window closes).
  void StoreLastLogin(const std::string& name);
  void WritePendingLastLogin();
  static gboolean OnLastLoginTimer(gpointer self);

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void OnSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnDesktopWaitOver(gpointer self);
  static gboolean OnMinimizeWaitOver(gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnDrawLogo(GtkWidget* widget, cairo_t* cr, gpointer self);

  struct TitleButton {
    std::unique_ptr<CxSkinButton> button;
    int configIndex = 0;  // its [gamebuttonN] entry, from 0
  };

  GameDialogContext context_;
  std::string gameAddress_;
  GameDialogCallback scriptCallback_;
  CWebPage scriptCaller_;
  CWebBrowserEx browser_;
  FramePlacement placement_;
  BossKey bossKey_;
  ::PageFullScreen pageFullScreen_;
  EdgeSizes edges_;
  std::array<CairoSurfacePtr, 8> edgeSurfaces_;
  Bitmap sheet_;
  std::vector<TitleButton> titleButtons_;
  ShortcutSlots shortcutSlots_{};
  std::string titleText_;
  uint32_t titleTextColor_ = 0;
  PangoFontDescription* titleFont_ = nullptr;
  GObjectPtr<GdkPixbuf> appIcon_;
  CairoSurfacePtr logoSurface_;
  GObjectPtr<GtkWidget> logoControl_;
  GObjectPtr<GtkWidget> surface_;  // the GtkLayout every control sits on
  std::unique_ptr<ToplevelEventHook> eventHook_;
  std::unique_ptr<TrayIcon> trayIcon_;
  std::unique_ptr<StartListener> startListener_;
  guint desktopWait_ = 0;   // for the desktop to leave full screen
  guint minimizeWait_ = 0;  // for the desktop to minimise the window
  guint layoutIdle_ = 0;    // a layout for a size only an allocation told
  bool initialized_ = false;
  bool closing_ = false;
  // Whether the player pressed a key or a button here since the page's
  // current document loaded: only then may the page restart the program.
  bool playerInputSinceLoad_ = false;
  CoalescedWrite lastLogin_;
  guint lastLoginTimer_ = 0;
  ScreenRect windowRect_;  // as the desktop last configured it
  int laidOutWidth_ = -1, laidOutHeight_ = -1;
  FrameMode laidOutMode_ = FrameMode::kRestored;
  GameFrameState::Change chrome_;  // what the last mode change shows
  HitZone cursorZone_ = HitZone::kClient;
  // A left press on the title bar that may become a move once the pointer
  // has gone far enough (a double-click never moves the window).
  bool movePending_ = false;
  int pressX_ = 0, pressY_ = 0;
  guint32 pressTime_ = 0;
};
