#include "game/gtk/game_dialog.h"

#include <cstdio>

#include "browser/gtk/browser_session.h"
#include "browser/offline_page_item.h"
#include "game/frame_painter.h"
#include "game/script_call.h"
#include "package/local_state_file.h"
#include "package/messages.h"
#include "package/text_encoding.h"
#include "platform/gtk/child_placement.h"
#include "platform/gtk/pixbuf_from_png.h"
#include "skin/confirm_exit.h"

namespace {

constexpr char kBlank[] = "about:blank";
constexpr char kSpriteSheet[] = "config/style.png";
constexpr char kLogo[] = "config/logo.png";
// The tray tip shows at most this many bytes of `notityTitle`.
constexpr size_t kTrayTipBytes = 64;
// How long a page's burst of last-login calls may run before the last name
// is written: at most one write of config.ini per interval, however often
// the page calls.
constexpr guint kLastLoginWriteDelayMs = 500;
// How long closing waits for the page's cookies to reach the store. Saving
// takes milliseconds; a stuck network process must not keep the window.
constexpr int kCookieSaveWaitMs = 2000;
// How long a desktop may take to end full screen once asked, and to
// minimise the window, before the window goes on without its word. Window
// managers answer in milliseconds; those that never answer (none at all,
// or one that ignores minimising) cost this once.
constexpr guint kDesktopWaitMs = 1500;
constexpr guint kMinimizeWaitMs = 1000;

GdkWindowEdge EdgeOf(HitZone zone) {
  switch (zone) {
    case HitZone::kLeft: return GDK_WINDOW_EDGE_WEST;
    case HitZone::kRight: return GDK_WINDOW_EDGE_EAST;
    case HitZone::kTopLeft: return GDK_WINDOW_EDGE_NORTH_WEST;
    case HitZone::kTopRight: return GDK_WINDOW_EDGE_NORTH_EAST;
    case HitZone::kBottom: return GDK_WINDOW_EDGE_SOUTH;
    case HitZone::kBottomLeft: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case HitZone::kBottomRight: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case HitZone::kClient: break;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* CursorNameOf(HitZone zone) {
  switch (zone) {
    case HitZone::kLeft:
    case HitZone::kRight: return "ew-resize";
    case HitZone::kBottom: return "ns-resize";
    case HitZone::kTopLeft:
    case HitZone::kBottomRight: return "nwse-resize";
    case HitZone::kTopRight:
    case HitZone::kBottomLeft: return "nesw-resize";
    case HitZone::kClient: break;
  }
  return "default";
}

// The function key number of a key (1 for F1 ... 12 for F12), 0 for others.
int FunctionKeyOf(guint keyval) {
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return static_cast<int>(keyval - GDK_KEY_F1) + 1;
  return 0;
}

// The desktop's default GUI font, made bold, for the title text.
PangoFontDescription* BoldGuiFont() {
  gchar* name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-font-name", &name, nullptr);
  }
  PangoFontDescription* font = pango_font_description_from_string(name ? name : "Sans 9");
  g_free(name);
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  return font;
}

// Whether the event GDK queued next is the double-click that `press`
// starts: GDK queues it right behind the second press of a double-click.
bool NextIsDoubleClick(const GdkEventButton& press) {
  GdkEvent* next = gdk_event_peek();
  if (!next) return false;
  const bool doubleClick = next->type == GDK_2BUTTON_PRESS && next->button.button == press.button;
  gdk_event_free(next);
  return doubleClick;
}

}  // namespace

void GameDialogCallback::JsCallClient(const std::vector<ScriptValue>& arguments) {
  if (CGameDialog* window = currentWindow_ ? currentWindow_() : nullptr) {
    window->OnScriptCall(arguments);
  }
}

CGameDialog::CGameDialog(GameDialogContext context)
    : CModalWindow(*context.desktop),
      context_(std::move(context)),
      scriptCallback_(context_.currentGameWindow),
      placement_(Config().minGameWidth, Config().minGameHeight) {
  // Until set-up names it after the configured title.
  windowText = "Dialog";
}

CGameDialog::~CGameDialog() {
  WritePendingLastLogin();
  StopTimers();
  startListener_.reset();
  RemoveTrayIcon();
  if (titleFont_) pango_font_description_free(titleFont_);
}

GtkWidget* CGameDialog::CreateWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  // The layout's own size never follows its children's, so the window can
  // be made smaller than the page it shows.
  GtkWidget* surface = gtk_layout_new(nullptr, nullptr);
  surface_ = GObjectPtr<GtkWidget>::Take(surface);
  gtk_widget_add_events(surface, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_container_add(GTK_CONTAINER(window), surface);
  gtk_widget_show(surface);
  g_signal_connect(surface, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(surface, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(surface, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(surface, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect_after(window, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), this);
  eventHook_ = std::make_unique<ToplevelEventHook>(
      window, [this](GdkEvent* event) { return PreTranslateEvent(event); });
  return window;
}

void CGameDialog::ReleaseWindow() {
  StopTimers();
  startListener_.reset();
  eventHook_.reset();
  if (surface_) g_signal_handlers_disconnect_by_data(surface_.get(), this);
  titleButtons_.clear();
  browser_.DestroyWindow();
  logoControl_.reset();
  surface_.reset();
}

bool CGameDialog::OnInitDialog() {
  // A failed step leaves the window open as far as it got; it can still be
  // closed.
  SetUp();
  return true;
}

bool CGameDialog::SetUp() {
  const LauncherConfig& config = Config();
  appIcon_ = PixbufFromPng(context_.iconPng);
  if (appIcon_) SetWindowIcon(appIcon_.get());
  if (titleFont_) pango_font_description_free(titleFont_);
  titleFont_ = BoldGuiFont();

  const ScreenRect workArea = ReadWorkArea();
  PlaceWindow(workArea);
  // Not shown yet, the window is mapped at exactly this size; the desktop's
  // word on it follows.
  windowRect_ = workArea;
  const MinTrackSize minimum =
      MinTrackSizeFor(workArea, config.minGameWidth, config.minGameHeight);
  GdkGeometry geometry{};
  geometry.min_width = minimum.width;
  geometry.min_height = minimum.height;
  gtk_window_set_geometry_hints(GetWindow(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  SetWindowText(ToDisplayText(config.title));

  if (!LoadPicture(kSpriteSheet, &sheet_)) return false;
  edges_ = EdgeSizesFrom(config);
  for (int piece = 0; piece < 8; ++piece) {
    const GamePicture* picture = EdgePicture(config, piece);
    edgeSurfaces_[piece] =
        picture ? OpaqueSurface(CutBitmap(sheet_, picture->x, picture->y, picture->width,
                                          picture->height))
                : nullptr;
  }

  const BrowserRect page{edges_.widths[kLeft], edges_.heights[kTop],
                         workArea.width - edges_.widths[kRight],
                         workArea.height - edges_.heights[kBottom]};
  if (!browser_.Create("", true, page, surface_.get(), kGameBrowserId)) {
    std::fprintf(stderr, "launcher: the game page's browser cannot be created\n");
    return false;
  }
  browser_.Advise(this);
  // A game page that cannot be shown gives way to the offline page under
  // the title bar, which stays usable, and comes back by itself.
  OfflinePageSettings offline;
  offline.timeLimitSeconds = config.pageTimeout;
  std::string why;
  offline.page = ReadOfflinePage(*context_.package, &why);
  if (!why.empty()) std::fprintf(stderr, "launcher: %s\n", why.c_str());
  browser_.EnableOfflinePage(offline);
  browser_.Navigate(kBlank);
  browser_.AttachUIController(false);
  browser_.SetExternalObject(&scriptCallback_);
  browser_.ImportSavedCookies(gameAddress_);
  browser_.Navigate(gameAddress_);
  browser_.put_Silent(true);
  // Bound once, before anything has loaded: the caller always reaches the
  // page's current document.
  scriptCaller_.BindDocument(browser_.get_Document());

  if (!CreateTitleButtons()) return false;
  if (!CreateLogo()) return false;

  titleText_ = GameTitleText(config.title);
  titleTextColor_ = static_cast<uint32_t>(config.titleColor);
  SetTaskbarEntry(true);
  shortcutSlots_ = BindShortcutKeys(config);
  initialized_ = true;
  MaximizeWindow();
  LayoutControls();
  return true;
}

bool CGameDialog::LoadPicture(const std::string& name, Bitmap* bitmap) {
  Failure why;
  if (context_.package->LoadBitmapItem(name, bitmap, &why)) return true;
  std::fprintf(stderr, "launcher: %s%s%s\n", name.c_str(), why.detail.empty() ? "" : ": ",
               why.detail.c_str());
  if (!why.message.empty()) {
    GetDesktop().ShowMessage(why.message, messages::kStartupCaption, MessageButtons::kOk,
                             nullptr);
  }
  return false;
}

bool CGameDialog::CreateTitleButtons() {
  const LauncherConfig& config = Config();
  for (size_t j = 0; j < config.buttons.size(); ++j) {
    const GameButton& entry = config.buttons[j];
    const GamePicture* picture = ButtonPicture(config, entry);
    if (!picture) continue;
    auto button = std::make_unique<CxSkinButton>(GetDesktop());
    const ScreenRect rect{0, 0, picture->width, picture->height};
    if (!button->Create(ToDisplayText(entry.title), rect, surface_.get(),
                        kTitleButtonIdBase + entry.type, [this](int id) { OnCommand(id); })) {
      std::fprintf(stderr, "launcher: title-bar button %zu cannot be created\n", j + 1);
      return false;
    }
    // The three state images are stacked in the sheet, `interval` rows apart.
    std::array<Bitmap, 3> states = CutButtonStates(sheet_, *picture);
    button->SetButtonType(static_cast<uint8_t>(entry.type));
    button->SetSkin(std::move(states[0]), std::move(states[1]), std::move(states[2]));
    if (entry.type == kLinkButton || entry.type == kRechargeButton) button->SetLinkUrl(entry.url);
    if (!entry.tips.empty()) button->SetToolTipText(ToDisplayText(entry.tips));
    button->SetCaptionColor(static_cast<uint32_t>(entry.color));
    button->SetButtonIndex(static_cast<int32_t>(j));
    titleButtons_.push_back({std::move(button), static_cast<int>(j)});
  }
  return true;
}

bool CGameDialog::CreateLogo() {
  const LauncherConfig& config = Config();
  Bitmap logo;
  if (!LoadPicture(kLogo, &logo)) return false;
  logoSurface_ = OpaqueSurface(logo);
  GtkWidget* control = gtk_drawing_area_new();
  logoControl_ = GObjectPtr<GtkWidget>::Take(control);
  gtk_widget_set_size_request(control, logo.width, logo.height);
  g_signal_connect(control, "draw", G_CALLBACK(OnDrawLogo), this);
  PutChild(surface_.get(), control, config.logx, config.logy);
  gtk_widget_show(control);
  return true;
}

CxSkinButton* CGameDialog::FindButtonByType(int type) const {
  for (const TitleButton& b : titleButtons_) {
    if (b.button->GetButtonType() == type) return b.button.get();
  }
  return nullptr;
}

// --- Layout and painting ----------------------------------------------------

void CGameDialog::LayoutControls() {
  if (!surface_) return;
  const LauncherConfig& config = Config();
  // The size the desktop gave the window, never the one asked for: a
  // window manager may refuse or change what was asked.
  const int width = windowRect_.width, height = windowRect_.height;
  const FrameMode mode = placement_.State().Mode();
  const bool maximized = mode == FrameMode::kMaximized;
  for (const TitleButton& b : titleButtons_) {
    const GameButton& entry = config.buttons[b.configIndex];
    const GamePicture* picture = ButtonPicture(config, entry);
    if (picture) b.button->MoveTo(TitleButtonRect(entry, *picture, edges_, width, maximized));
  }
  const ScreenRect page = mode == FrameMode::kFullScreen ? ScreenRect{0, 0, width, height}
                                                         : PageRect(edges_, width, height, maximized);
  browser_.MoveTo({page.x, page.y, page.x + page.width, page.y + page.height});
  laidOutWidth_ = width;
  laidOutHeight_ = height;
  laidOutMode_ = mode;
  // The buttons and the logo change with the layout, never ahead of it.
  ShowChrome(chrome_.showChrome);
  if (CxSkinButton* restore = FindButtonByType(kRestoreButton)) {
    restore->Show(chrome_.showChrome && chrome_.showRestoreButton);
  }
  if (CxSkinButton* maximize = FindButtonByType(kMaximizeButton)) {
    maximize->Show(chrome_.showChrome && chrome_.showMaximizeButton);
  }
  gtk_widget_queue_draw(surface_.get());
}

void CGameDialog::Paint(cairo_t* cr) {
  GameFrameLook look;
  look.edges = edges_;
  for (int piece = 0; piece < 8; ++piece) look.pieces[piece] = edgeSurfaces_[piece].get();
  look.width = gtk_widget_get_allocated_width(surface_.get());
  look.height = gtk_widget_get_allocated_height(surface_.get());
  // Drawn for the mode the controls are laid out for, so the frame and the
  // page never disagree while the desktop resizes the window.
  look.mode = laidOutMode_;
  look.titleText = titleText_;
  look.titleColor = titleTextColor_;
  look.titleX = Config().titlex;
  look.titleY = Config().titley;
  PaintGameFrame(cr, look, gtk_widget_get_pango_context(surface_.get()), titleFont_);
}

gboolean CGameDialog::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  try {
    static_cast<CGameDialog*>(self)->Paint(cr);
  } catch (...) {
  }
  return FALSE;  // the controls draw over the frame
}

gboolean CGameDialog::OnDrawLogo(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* dialog = static_cast<CGameDialog*>(self);
  if (!dialog->logoSurface_) return FALSE;
  PaintLogo(cr, dialog->logoSurface_.get());
  return TRUE;
}

void CGameDialog::OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  auto* dialog = static_cast<CGameDialog*>(self);
  dialog->windowRect_.width = allocation->width;
  dialog->windowRect_.height = allocation->height;
  if (!dialog->initialized_ || dialog->layoutIdle_ || dialog->LaidOutFor(*allocation)) return;
  // A size no configure event announced (the first one, say). The controls'
  // new sizes would be lost inside this allocation: they follow right after.
  dialog->layoutIdle_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) {
        auto* dialog = static_cast<CGameDialog*>(self);
        dialog->layoutIdle_ = 0;
        try {
          dialog->LayoutControls();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      dialog, nullptr);
}

gboolean CGameDialog::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  try {
    auto* dialog = static_cast<CGameDialog*>(self);
    // The rectangle the desktop gave the window, in screen coordinates. The
    // controls take their places for its size here, before GTK allocates
    // them for it.
    const ScreenRect rect{event->x, event->y, event->width, event->height};
    dialog->windowRect_ = rect;
    if (!dialog->initialized_) return FALSE;
    if (!dialog->LaidOutFor({rect.x, rect.y, rect.width, rect.height})) dialog->LayoutControls();
    dialog->ApplyPlacement(
        dialog->placement_.OnConfigured(rect, dialog->GetDesktop().MonitorAt(rect)));
  } catch (...) {
  }
  return FALSE;  // GTK sizes the window from it as well
}

gboolean CGameDialog::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  try {
    auto* dialog = static_cast<CGameDialog*>(self);
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
      dialog->ApplyBossKey(
          dialog->bossKey_.OnIconified(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED));
    }
    if (dialog->initialized_ && (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) {
      dialog->ApplyPlacement(dialog->placement_.OnDesktopFullScreen(
          event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN, dialog->WorkAreaNow()));
    }
  } catch (...) {
  }
  return FALSE;
}

// --- Frame behaviour --------------------------------------------------------

ScreenRect CGameDialog::WindowRect() const {
  ScreenRect rect = windowRect_;
  if (GtkWindow* window = GetWindow()) {
    if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window))) {
      gdk_window_get_origin(gdkWindow, &rect.x, &rect.y);
    } else {
      gtk_window_get_position(window, &rect.x, &rect.y);
    }
  }
  return rect;
}

bool CGameDialog::LaidOutFor(const GdkRectangle& size) const {
  return size.width == laidOutWidth_ && size.height == laidOutHeight_ &&
         laidOutMode_ == placement_.State().Mode();
}

ScreenRect CGameDialog::ReadWorkArea() {
  const ScreenRect area = GetDesktop().WorkArea();
  if (area.width > 0 && area.height > 0) return area;
  // Some desktops give no work area at all: the monitor the window is on.
  return GetDesktop().MonitorAt(WindowRect());
}

void CGameDialog::PlaceWindow(const ScreenRect& rect) {
  GtkWindow* window = GetWindow();
  if (!window) return;
  gtk_window_move(window, rect.x, rect.y);
  gtk_window_resize(window, std::max(1, rect.width), std::max(1, rect.height));
}

void CGameDialog::ShowChrome(bool shown) {
  for (const TitleButton& b : titleButtons_) b.button->Show(shown);
  if (logoControl_) gtk_widget_set_visible(logoControl_.get(), shown);
}

void CGameDialog::ApplyPlacement(const FramePlacement::Step& step) {
  GtkWindow* window = GetWindow();
  if (!window) return;
  if (step.askLeaveFullScreen) gtk_window_unfullscreen(window);
  // A window manager keeps panels above ordinary windows; full screen puts
  // the window above them. Asked first, so the rectangle below never
  // becomes the one the window manager brings back afterwards.
  if (step.askFullScreen) gtk_window_fullscreen(window);
  if (step.change) {
    const GameFrameState::Change& change = *step.change;
    chrome_ = change;
    PlaceWindow(change.window);
    // A new size is laid out once the desktop gives it; a new mode at the
    // same size at once.
    if (initialized_ && change.window.width == windowRect_.width &&
        change.window.height == windowRect_.height) {
      LayoutControls();
    }
  }
  if (step.waitForDesktop && !desktopWait_) {
    desktopWait_ = g_timeout_add(kDesktopWaitMs, OnDesktopWaitOver, this);
  }
}

gboolean CGameDialog::OnDesktopWaitOver(gpointer self) {
  auto* dialog = static_cast<CGameDialog*>(self);
  dialog->desktopWait_ = 0;
  try {
    dialog->ApplyPlacement(dialog->placement_.OnWaitOver(dialog->WorkAreaNow()));
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void CGameDialog::StopTimers() {
  if (desktopWait_) g_source_remove(desktopWait_);
  if (minimizeWait_) g_source_remove(minimizeWait_);
  if (layoutIdle_) g_source_remove(layoutIdle_);
  desktopWait_ = minimizeWait_ = layoutIdle_ = 0;
}

void CGameDialog::MaximizeWindow() {
  if (placement_.State().FullScreen()) PageFollowsWindowOut();
  ApplyPlacement(placement_.Maximize(WorkAreaNow()));
}

void CGameDialog::RestoreWindow() {
  if (placement_.State().FullScreen()) PageFollowsWindowOut();
  ApplyPlacement(placement_.Restore(WorkAreaNow()));
}

void CGameDialog::EnterFullScreen() {
  if (!placement_.State().FullScreen() || placement_.Waiting()) ToggleFullScreen();
}

void CGameDialog::LeaveFullScreen() {
  if (WindowFullScreen()) ToggleFullScreen();
}

void CGameDialog::ToggleFullScreen() {
  if (WindowFullScreen()) PageFollowsWindowOut();
  ApplyPlacement(placement_.ToggleFullScreen(GetDesktop().ScreenBounds(), WorkAreaNow()));
}

void CGameDialog::PageFollowsWindowOut() {
  if (pageFullScreen_.OnWindowLeft().leavePageFullScreen) browser_.LeavePageFullScreen();
}

void CGameDialog::PageFullScreen(CWebBrowser&, bool entering, bool& handled) {
  // The window's modes are the window's own: WebKit never changes the
  // top-level window behind the placement's back.
  handled = true;
  if (entering) {
    // The window waits for the verdict on who asked
    // (`PageFullScreenAllowed`).
    pageFullScreen_.OnPageEnter();
  } else if (pageFullScreen_.OnPageLeave(WindowFullScreen()).leaveWindowFullScreen) {
    LeaveFullScreen();
  }
}

void CGameDialog::PageFullScreenAllowed(CWebBrowser&) {
  if (pageFullScreen_.OnPageAllowed(WindowFullScreen()).enterWindowFullScreen) EnterFullScreen();
}

bool CGameDialog::WindowFullScreen() const {
  return placement_.State().FullScreen() && !placement_.Waiting();
}

bool CGameDialog::OnFramePress(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  const HitZone zone = HitTest(edges_, WindowRect(),
                               {static_cast<int>(event->x_root), static_cast<int>(event->y_root)},
                               placement_.State().Mode());
  if (zone != HitZone::kClient) {
    gtk_window_begin_resize_drag(GetWindow(), EdgeOf(zone), 1, static_cast<int>(event->x_root),
                                 static_cast<int>(event->y_root), event->time);
    return true;
  }
  const bool others = (event->state & (GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_CONTROL_MASK |
                                       GDK_SHIFT_MASK)) != 0;
  if (MayMoveByTitleBar(placement_.State().Mode(), static_cast<int>(event->y), edges_.TitleHeight(),
                        others)) {
    movePending_ = true;
    pressX_ = static_cast<int>(event->x_root);
    pressY_ = static_cast<int>(event->y_root);
    pressTime_ = event->time;
  }
  return true;
}

void CGameDialog::OnFrameMotion(GdkEventMotion* event) {
  if (movePending_ && (event->state & GDK_BUTTON1_MASK)) {
    if (gtk_drag_check_threshold(surface_.get(), pressX_, pressY_,
                                 static_cast<int>(event->x_root),
                                 static_cast<int>(event->y_root))) {
      movePending_ = false;
      gtk_window_begin_move_drag(GetWindow(), 1, pressX_, pressY_, pressTime_);
    }
    return;
  }
  const HitZone zone = HitTest(edges_, WindowRect(),
                               {static_cast<int>(event->x_root), static_cast<int>(event->y_root)},
                               placement_.State().Mode());
  if (zone == cursorZone_) return;
  cursorZone_ = zone;
  GdkWindow* window = gtk_layout_get_bin_window(GTK_LAYOUT(surface_.get()));
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), CursorNameOf(zone));
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

gboolean CGameDialog::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  try {
    return static_cast<CGameDialog*>(self)->OnFramePress(event);
  } catch (...) {
    return FALSE;
  }
}

gboolean CGameDialog::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button == 1) static_cast<CGameDialog*>(self)->movePending_ = false;
  return FALSE;
}

gboolean CGameDialog::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  try {
    static_cast<CGameDialog*>(self)->OnFrameMotion(event);
  } catch (...) {
  }
  return FALSE;
}

bool CGameDialog::PreTranslateEvent(GdkEvent* event) {
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_KEY_PRESS ||
      event->type == GDK_TOUCH_BEGIN) {
    playerInputSinceLoad_ = true;
  }
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
      const GdkEventButton& button = event->button;
      if (button.button == 3) {
        // No part of the window, the page least of all, sees the right
        // button: the page hears of it through ClientCallJs instead.
        const int x = static_cast<int>(button.x_root), y = static_cast<int>(button.y_root);
        if (event->type == GDK_BUTTON_PRESS && ShouldReportRightButton(y)) {
          ReportToPage(kRightPressReport, x, y);
        } else if (event->type == GDK_BUTTON_RELEASE && ShouldReportRightButton(y)) {
          ReportToPage(kRightReleaseReport, x, y);
        }
        return true;
      }
      const bool inTitleBand =
          button.button == 1 && initialized_ && !placement_.State().FullScreen() &&
          InTitleBand(WindowRect().y, static_cast<int>(button.y_root), edges_.TitleHeight());
      if (!inTitleBand) return false;
      // The second press of a double-click on the title band belongs to the
      // double-click alone: a title-bar button under it is not pressed again.
      if (event->type == GDK_BUTTON_PRESS) return NextIsDoubleClick(button);
      if (event->type == GDK_2BUTTON_PRESS) {
        movePending_ = false;
        RunCommand(TitleDoubleClickCommand(placement_.State().Mode(), WindowRect().y,
                                           static_cast<int>(button.y_root), edges_.TitleHeight()));
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// --- Commands -----------------------------------------------------------------

bool CGameDialog::PreTranslateKey(GdkEventKey* event) {
  const int functionKey = FunctionKeyOf(event->keyval);
  // Alt+F4 is the desktop's close request where no window manager takes it
  // first.
  if (functionKey == 4 && (event->state & GDK_MOD1_MASK)) {
    OnClose();
    return true;
  }
  const KeyDecision decision = DecideKey(functionKey, shortcutSlots_);
  if (decision.command != GameCommand::kNone) RunCommand(decision.command);
  // Enter and Escape go to the page like any other key: neither closes the
  // window.
  return decision.consume;
}

void CGameDialog::OnCommand(int id) {
  if (id == kTrayExitCommandId) {
    OnTrayExit();
  } else if (id >= kMenuCommandIdBase) {
    RunCommand(CommandForMenuType(id - kMenuCommandIdBase));
  } else if (id >= kTitleButtonIdBase) {
    RunCommand(CommandForButtonType(id - kTitleButtonIdBase));
  }
}

void CGameDialog::RunCommand(GameCommand command) {
  if (closing_) return;
  switch (command) {
    case GameCommand::kNone: break;
    case GameCommand::kConfirmRestart: ConfirmRestart(); break;
    case GameCommand::kMaximize: MaximizeWindow(); break;
    case GameCommand::kMinimize: MinimizeWindow(); break;
    case GameCommand::kHideToTray: HideToTray(); break;
    case GameCommand::kRestore: RestoreWindow(); break;
    case GameCommand::kShowSettingsMenu: ShowSettingsMenu(); break;
    case GameCommand::kConfirmCleanCache: ConfirmCleanCache(); break;
    case GameCommand::kToggleFullScreen: ToggleFullScreen(); break;
  }
}

bool CGameDialog::ConfirmExit() {
  return ::ConfirmExit(GetDesktop(), Config().closeMsg, context_.executablePath, GetWindow());
}

void CGameDialog::ConfirmRestart() {
  // The page may have closed the window while the question was open.
  if (!ConfirmExit() || closing_) return;
  RestartApplication();
  CloseGameWindow();
}

void CGameDialog::OnClose() {
  if (closing_) return;
  if (ConfirmExit() && !closing_) CloseGameWindow();
}

void CGameDialog::RestartApplication() {
  // The new instance must start afresh, not find this one listening.
  startListener_.reset();
  std::string why;
  if (!GetDesktop().StartProcess({context_.executablePath}, &why)) {
    std::fprintf(stderr, "launcher: cannot start a new instance: %s\n", why.c_str());
  }
}

void CGameDialog::CloseGameWindow() {
  if (closing_) return;
  closing_ = true;
  WritePendingLastLogin();
  startListener_.reset();
  RemoveTrayIcon();
  // What the page stored last (a renewed login) is kept for the next run.
  if (browser_.SaveDocumentCookies()) BrowserSession::Get().WaitForCookieSaves(kCookieSaveWaitMs);
  EndDialog(DialogResult::kOk);
}

void CGameDialog::ShowSettingsMenu() {
  const std::vector<SettingsMenuItem> items = SettingsMenuItems(Config());
  std::vector<std::string> captions;
  for (const SettingsMenuItem& item : items) captions.push_back(ToDisplayText(item.caption));
  ScreenPoint at;
  GtkWidget* anchor = nullptr;
  if (CxSkinButton* settings = FindButtonByType(kSettingsButton)) anchor = settings->GetWidget();
  if (anchor && gtk_widget_get_visible(anchor) && gtk_widget_get_window(anchor)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(anchor, &allocation);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(anchor), &x, &y);
    // Widgets without a window of their own are placed within their
    // parent's; the button has one, so its origin is its corner.
    if (!gtk_widget_get_has_window(anchor)) {
      x += allocation.x;
      y += allocation.y;
    }
    at = SettingsMenuPoint({x, y, allocation.width, allocation.height});
  } else {
    // Asked for by a key with no settings button: under the pointer.
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
    }
  }
  const int chosen = GetDesktop().ShowPopupMenu(captions, at);
  if (closing_) return;
  if (chosen >= 0 && static_cast<size_t>(chosen) < items.size()) {
    OnCommand(items[chosen].commandId);
  }
}

void CGameDialog::ConfirmCleanCache() {
  const LauncherConfig& config = Config();
  if (GetDesktop().ShowMessage(ToDisplayText(config.clearFlashMsg),
                               ToDisplayText(config.clearFlashTitle), MessageButtons::kOkCancel,
                               GetWindow()) == MessageAnswer::kOk &&
      !closing_) {
    CleanBrowserCache();
  }
}

void CGameDialog::CleanBrowserCache() {
  // The page stays as it is; what it fetches next comes from the server.
  BrowserSession::Get().ClearCaches([](bool cleared) {
    if (!cleared) std::fprintf(stderr, "launcher: the browser cache could not be emptied\n");
  });
}

// --- Notification area and boss key -------------------------------------------

void CGameDialog::HideToTray() {
  if (closing_) return;
  const bool trayShowsIcon =
      GetDesktop().HasNotificationArea() && (!trayIcon_ || trayIcon_->IsEmbedded());
  ApplyBossKey(bossKey_.Press(trayShowsIcon));
}

void CGameDialog::ApplyBossKey(const BossKey::Step& step) {
  GtkWindow* window = GetWindow();
  if (!window) return;
  // A boss key that leaves the game audible fails its purpose.
  if (step.mute) browser_.SetMuted(true);
  if (step.addTrayIcon && !trayIcon_) {
    trayIcon_ = GetDesktop().AddTrayIcon(
        context_.iconPng, DisplayTextPrefix(Config().notityTitle, kTrayTipBytes),
        [this](TrayEvent event, ScreenPoint at) { OnTrayNotify(event, at); });
    // The same one item for panels that draw the icon's menu themselves.
    const std::string item = ToDisplayText(Config().notifyCloseTitle);
    trayIcon_->SetMenu({item}, [this](int chosen) {
      if (!closing_ && chosen == 0) OnCommand(kTrayExitCommandId);
    });
  }
  if (step.hide) HideWindow();
  if (step.show) {
    ShowWindow();
    // Back in the mode it had, at that mode's rectangle as it is now.
    ApplyPlacement(placement_.ShowAgain(GetDesktop().ScreenBounds(), WorkAreaNow()));
  }
  if (step.minimize) MinimizeWindow();
  if (step.checkMinimized && !minimizeWait_) {
    minimizeWait_ = g_timeout_add(kMinimizeWaitMs, OnMinimizeWaitOver, this);
  }
  if (step.present) gtk_window_present(window);
  if (step.unmute) browser_.SetMuted(false);
  if (step.listenForStarts) {
    startListener_ = GetDesktop().ListenForStarts(
        context_.executablePath, [this] { ApplyBossKey(bossKey_.OnStartedAgain()); });
    if (!startListener_) {
      std::fprintf(stderr, "launcher: another start of the program cannot reach the game "
                           "window; it stays on the screen unless the desktop minimises it\n");
      bossKey_.OnListeningRefused();
    }
  }
  if (step.stopListening) startListener_.reset();
}

gboolean CGameDialog::OnMinimizeWaitOver(gpointer self) {
  auto* dialog = static_cast<CGameDialog*>(self);
  dialog->minimizeWait_ = 0;
  try {
    // Minimised windows are unmapped (or marked iconified) by the desktop.
    GtkWindow* window = dialog->GetWindow();
    GdkWindow* gdkWindow = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    const bool stillShown =
        gdkWindow && gdk_window_is_viewable(gdkWindow) &&
        !(gdk_window_get_state(gdkWindow) &
          (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
    dialog->ApplyBossKey(dialog->bossKey_.OnMinimizeChecked(stillShown));
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void CGameDialog::OnTrayNotify(TrayEvent event, ScreenPoint at) {
  if (closing_) return;
  switch (event) {
    case TrayEvent::kLeftUp:
    case TrayEvent::kLeftDoubleClick:
      // Shows a hidden window; a shown one stays where and as it is.
      ApplyBossKey(bossKey_.OnTrayClick());
      break;
    case TrayEvent::kRightUp: {
      const std::string item = ToDisplayText(Config().notifyCloseTitle);
      if (GetDesktop().ShowPopupMenu({item}, at) == 0) OnCommand(kTrayExitCommandId);
      break;
    }
    case TrayEvent::kUnavailable:
      // The notification area went away: a hidden window comes back
      // (minimised where the desktop minimises) rather than stay out of reach.
      ApplyBossKey(bossKey_.OnTrayLost());
      break;
  }
}

void CGameDialog::OnTrayExit() {
  if (ConfirmExit() && !closing_) CloseGameWindow();
}

void CGameDialog::RemoveTrayIcon() { trayIcon_.reset(); }

void CGameDialog::OnDestroy() { RemoveTrayIcon(); }

// --- Script bridge ------------------------------------------------------------

void CGameDialog::OnScriptCall(const std::vector<ScriptValue>& arguments) {
  // A page that goes on calling while the window closes changes nothing
  // (a loop of restarts would start one instance per call).
  if (closing_) return;
  ScriptCallContext context;
  context.playerInputSinceLoad = playerInputSinceLoad_;
  const ScriptDecision decision = DecideScriptCall(arguments, context);
  switch (decision.action) {
    case ScriptAction::kNothing:
      break;
    case ScriptAction::kRefuseRestart:
      std::fprintf(stderr,
                   "launcher: the game page asked for a restart before the player used the "
                   "window; refused\n");
      break;
    case ScriptAction::kClose:
      CloseGameWindow();
      break;
    case ScriptAction::kRestartAndClose:
      RestartApplication();
      CloseGameWindow();
      break;
    case ScriptAction::kSetRechargeUrl:
      if (CxSkinButton* recharge = FindButtonByType(kRechargeButton)) {
        recharge->SetLinkUrl(decision.payload);
      }
      break;
    case ScriptAction::kSetTitleSuffix:
      titleText_ = GameTitleText(Config().title, decision.payload);
      LayoutControls();
      if (GtkWidget* page = browser_.Widget()) gtk_widget_queue_draw(page);
      break;
    case ScriptAction::kStoreLastLogin:
      StoreLastLogin(decision.payload);
      break;
  }
}

void CGameDialog::ReportToPage(int code, int x, int y) {
  // A page without ClientCallJs simply gets no report.
  scriptCaller_.CallScriptFunction("ClientCallJs", ReportText(code, x, y));
}

void CGameDialog::StoreLastLogin(const std::string& name) {
  if (lastLogin_.Offer(name) && !lastLoginTimer_) {
    lastLoginTimer_ = g_timeout_add(kLastLoginWriteDelayMs, OnLastLoginTimer, this);
  }
}

gboolean CGameDialog::OnLastLoginTimer(gpointer self) {
  auto* dialog = static_cast<CGameDialog*>(self);
  dialog->lastLoginTimer_ = 0;
  try {
    dialog->WritePendingLastLogin();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void CGameDialog::WritePendingLastLogin() {
  if (lastLoginTimer_) {
    g_source_remove(lastLoginTimer_);
    lastLoginTimer_ = 0;
  }
  const std::optional<std::string> name = lastLogin_.TakeDue();
  if (!name) return;
  LocalStateFile state(context_.executablePath);
  // The file may hold the name already (from an earlier run).
  std::string stored;
  if (Utf8ToGb18030(*name, &stored) && state.ReadValue("last_login_actor", "") == stored) {
    lastLogin_.Stored(*name);
    return;
  }
  if (state.WriteLastLoginActor(*name)) {
    lastLogin_.Stored(*name);
  } else {
    std::fprintf(stderr, "launcher: the last login could not be stored beside %s\n",
                 context_.executablePath.c_str());
  }
}

void CGameDialog::NavigateComplete2(CWebBrowser&, const std::string&) {
  // A new document: the player has not used it yet.
  playerInputSinceLoad_ = false;
}

void CGameDialog::DocumentComplete(CWebBrowser& browser, const std::string&) {
  browser.SaveDocumentCookies();
}
