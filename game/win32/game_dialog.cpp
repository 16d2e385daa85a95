/*
 * Runs the Windows game window from creation to teardown: DoModal creates it, SetUp fills it with
 * the package's pictures, the browser page, title-bar buttons and logo, and the message loop runs
 * until the window is gone. Buttons, the settings menu and the tray menu feed OnCommand, which
 * maps ids to commands, while page calls come in through GameDialogCallback and are judged by
 * DecideScriptCall before anything is done. LayoutControls is the one place that positions page
 * and buttons after a change of mode. Questions and menus can let other events in, so code that
 * waits on them looks at closing_ again before it acts.
 */
#include "game/win32/game_dialog.h"

#include <cstdio>

#include "browser/offline_page_item.h"
#include "browser/win32/url_cache_cleaner.h"
#include "game/script_call.h"
#include "package/local_state_file.h"
#include "package/messages.h"
#include "package/text_encoding.h"
#include "package/win32/wide_text.h"
#include "platform/win32/icon_from_png.h"
#include "platform/win32/message_loop.h"
#include "skin/confirm_exit.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherGameWindow";
constexpr char kBlank[] = "about:blank";
constexpr char kSpriteSheet[] = "config/style.png";
constexpr char kLogo[] = "config/logo.png";
// The tray tip shows at most this many bytes of `notityTitle`.
constexpr size_t kTrayTipBytes = 64;
// A page's burst of last-login calls ends in one write of config.ini, this
// long after the burst began.
constexpr UINT kLastLoginWriteDelayMs = 500;
// How long the desktop may take to minimise the window before the boss key
// goes on without its word.
constexpr UINT kMinimizeWaitMs = 1000;

// Answers true also when the class is registered already, so a later game window in the same
// process can be made. cbSize must be set before GetClassInfoExW, which fills the same structure
// that the registration below uses.
bool RegisterGameWindowClass() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(instance, kClassName, &windowClass)) return true;
  // Double-clicks on the title band toggle maximise and restore.
  windowClass.style = CS_DBLCLKS;
  // The procedure receives the CGameDialog pointer that CreateGameWindow passes as the last
  // argument of CreateWindowExW.
  windowClass.lpfnWndProc = WindowObject<CGameDialog>::Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Empty image data gives a null icon without a message; data that cannot be turned into an icon
// gives null and a line on stderr. Each call makes its own handle, which the caller must destroy.
HICON IconOfSize(const std::vector<uint8_t>& png) {
  std::string why;
  HICON icon = png.empty() ? nullptr : IconFromPng(png, &why);
  if (!icon && !png.empty()) std::fprintf(stderr, "launcher: the window icon: %s\n", why.c_str());
  return icon;
}

}  // namespace

// The window is looked up again for every call, and the call is dropped when there is no lookup
// function or it answers null.
void GameDialogCallback::JsCallClient(const std::vector<ScriptValue>& arguments) {
  if (CGameDialog* window = currentWindow_ ? currentWindow_() : nullptr) {
    window->OnScriptCall(arguments);
  }
}

// context_ is declared first among the members, so it is filled before scriptCallback_ and
// placement_ read from it. Config() dereferences the package here, so the context must carry a
// package before the dialog is constructed.
CGameDialog::CGameDialog(GameDialogContext context)
    : context_(std::move(context)),
      scriptCallback_(context_.currentGameWindow),
      placement_(Config().minGameWidth, Config().minGameHeight) {}

// The order matters: the pending name is written first, then the listener and the tray icon go
// because their callbacks hold `this`. Buttons and browser are children of the window and go
// before it; the font and icons go last, when no window uses them any more.
CGameDialog::~CGameDialog() {
  WritePendingLastLogin();
  startListener_.reset();
  RemoveTrayIcon();
  titleButtons_.clear();
  if (browser_) browser_->DestroyWindow();
  if (window_) DestroyWindow(window_);
  if (titleFont_) DeleteObject(titleFont_);
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

// The result hangs on closedByCommand_, which CloseGameWindow alone sets, so a window destroyed in
// another way answers IDCANCEL. The loop tests window_ after every message and therefore relies on
// it being null once the window is destroyed.
INT_PTR CGameDialog::DoModal() {
  closedByCommand_ = false;
  if (!CreateGameWindow()) return -1;
  // A failed step leaves the window open as far as it got; it can still be
  // closed.
  SetUp();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  MSG message;
  while (window_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW answers 0 for a quit request and -1 for an error. Both end the loop, but only
    // the quit request is posted again, with its exit code kept.
    if (got <= 0) {
      // A quit request ends the window and is left for the caller's loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // A message taken here is neither translated nor dispatched, so the control it was meant for
    // never sees it.
    if (PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Reached with a live window only when the loop was left by a quit request or an error.
  if (window_) DestroyWindow(window_);
  return closedByCommand_ ? IDOK : IDCANCEL;
}

// Refuses to make a second window while one exists, and needs the desktop, the package and the
// browser factory, which later steps use without testing them again.
bool CGameDialog::CreateGameWindow() {
  if (window_ || !context_.desktop || !context_.package || !context_.browserFactory ||
      !RegisterGameWindowClass()) {
    return false;
  }
  const ScreenRect area = ReadWorkArea();
  // A thick frame lets the desktop size the window from its hit test; the
  // frame itself takes no room (WM_NCCALCSIZE): the window paints its own.
  if (!CreateWindowExW(WS_EX_APPWINDOW, kClassName, L"Dialog",
                       WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN |
                           WS_CLIPSIBLINGS,
                       area.x, area.y, area.width, area.height, nullptr, nullptr,
                       GetModuleHandleW(nullptr), this)) {
    std::fprintf(stderr, "launcher: the game window cannot be made (error %lu)\n",
                 GetLastError());
    return false;
  }
  return true;
}

// Each step builds on earlier ones: the sheet is cut into edges and buttons, and the edge sizes
// place the page. The first failure returns at once, so the browser, buttons or logo may be
// absent, which is why other methods test them before use.
bool CGameDialog::SetUp() {
  const LauncherConfig& config = Config();
  bigIcon_ = IconOfSize(context_.iconPng);
  smallIcon_ = IconOfSize(context_.iconPng);
  if (bigIcon_) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_) {
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  }
  CreateTitleFont();
  PlaceWindow(ReadWorkArea());
  SetWindowTextW(window_, WideFromUtf8(ToDisplayText(config.title)).c_str());

  if (!LoadPicture(kSpriteSheet, &sheet_)) return false;
  edges_ = EdgeSizesFrom(config);
  // A piece without a configured picture keeps its empty bitmap and zero size.
  for (int piece = 0; piece < 8; ++piece) {
    const GamePicture* picture = EdgePicture(config, piece);
    if (!picture) continue;
    edgeBitmaps_[piece] =
        DibFromBitmap(CutBitmap(sheet_, picture->x, picture->y, picture->width, picture->height));
    edgeBitmapSizes_[piece] = {picture->width, picture->height};
  }

  RECT client{};
  GetClientRect(window_, &client);
  // A BrowserRect holds corners, not a width and height. With a client area of 1000 by 700, a top
  // edge of 30 and other edges of 4, the page gets {4, 30, 996, 696}.
  const BrowserRect page{edges_.widths[kLeft], edges_.heights[kTop],
                         client.right - edges_.widths[kRight],
                         client.bottom - edges_.heights[kBottom]};
  browser_ = context_.browserFactory();
  if (!browser_ || !browser_->Create("", true, page, window_, kGameBrowserId)) {
    std::fprintf(stderr, "launcher: the game page's browser cannot be created\n");
    // Dropping the failed host leaves browser_ null, the state that the checks elsewhere take to
    // mean there is no page.
    browser_.reset();
    return false;
  }
  // Events are connected before the first navigation, so that NavigateComplete2 and
  // DocumentComplete can hear of it.
  browser_->Advise(this);
  // A game page that cannot be shown gives way to the offline page under
  // the title bar, which stays usable, and comes back by itself.
  OfflinePageSettings offline;
  offline.timeLimitSeconds = config.pageTimeout;
  std::string why;
  offline.page = ReadOfflinePage(*context_.package, &why);
  if (!why.empty()) std::fprintf(stderr, "launcher: %s\n", why.c_str());
  browser_->EnableOfflinePage(offline);
  browser_->Navigate(kBlank);
  browser_->AttachUIController(false);
  browser_->SetExternalObject(&scriptCallback_);
  // Saved cookies go in before the game address is opened, so that the first request can already
  // carry them.
  browser_->ImportSavedCookies(gameAddress_);
  browser_->Navigate(gameAddress_);
  browser_->put_Silent(true);
  // Bound once: the caller always reaches the page's current document.
  scriptCaller_.BindBrowser(browser_.get());

  if (!CreateTitleButtons()) return false;
  if (!CreateLogo()) return false;

  titleText_ = WideFromUtf8(GameTitleText(config.title));
  titleTextColor_ = static_cast<COLORREF>(config.titleColor);
  shortcutSlots_ = BindShortcutKeys(config);
  // Set only after every step above has succeeded; an early return leaves it false.
  initialized_ = true;
  MaximizeWindow();
  LayoutControls();
  return true;
}

// Makes the font once, so there is a single handle for the destructor to delete. The stock font it
// copies from belongs to the system and is not deleted.
void CGameDialog::CreateTitleFont() {
  if (titleFont_) return;
  // The desktop's own GUI font, made bold.
  LOGFONTW font = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  titleFont_ = CreateFontIndirectW(&font);
}

// A failure is always logged with the item's name, but the player sees a message box only when the
// failure carries a message.
bool CGameDialog::LoadPicture(const std::string& name, Bitmap* bitmap) {
  Failure why;
  if (context_.package->LoadBitmapItem(name, bitmap, &why)) return true;
  std::fprintf(stderr, "launcher: %s%s%s\n", name.c_str(), why.detail.empty() ? "" : ": ",
               why.detail.c_str());
  if (!why.message.empty()) {
    GetDesktop().ShowMessage(why.message, messages::kStartupCaption, MessageButtons::kOk,
                             window_);
  }
  return false;
}

// titleButtons_ holds only entries that have a picture, so its positions can differ from the
// configuration's. With three entries and no picture for the second, it holds two buttons with
// configIndex 0 and 2.
bool CGameDialog::CreateTitleButtons() {
  const LauncherConfig& config = Config();
  for (size_t j = 0; j < config.buttons.size(); ++j) {
    const GameButton& entry = config.buttons[j];
    const GamePicture* picture = ButtonPicture(config, entry);
    if (!picture) continue;
    auto button = std::make_unique<CxSkinButton>();
    // Only the size counts here; LayoutControls moves the button to its place.
    const ScreenRect rect{0, 0, picture->width, picture->height};
    if (!button->Create(ToDisplayText(entry.title), rect, window_,
                        kTitleButtonIdBase + entry.type)) {
      std::fprintf(stderr, "launcher: title-bar button %zu cannot be created\n", j + 1);
      return false;
    }
    // The three state images are stacked in the sheet, `interval` rows apart.
    const std::array<Bitmap, 3> states = CutButtonStates(sheet_, *picture);
    button->SetButtonType(static_cast<uint8_t>(entry.type));
    button->SetSkin(states[0], states[1], states[2]);
    if (entry.type == kLinkButton || entry.type == kRechargeButton) {
      button->SetLinkUrl(entry.url);
      // The handler keeps `this`, so the buttons must not outlive the dialog. It receives the
      // address when it runs, which lets a page's command 4 change the link without a new handler.
      button->SetLinkHandler([this](const std::string& address) {
        if (!GetDesktop().OpenAddress(address)) {
          std::fprintf(stderr, "launcher: no browser opens %s\n", address.c_str());
        }
      });
    }
    if (!entry.tips.empty()) button->SetToolTipText(ToDisplayText(entry.tips));
    button->SetCaptionColor(static_cast<COLORREF>(entry.color));
    button->SetButtonIndex(static_cast<int32_t>(j));
    titleButtons_.push_back({std::move(button), static_cast<int>(j)});
  }
  return true;
}

bool CGameDialog::CreateLogo() {
  const LauncherConfig& config = Config();
  Bitmap logo;
  if (!LoadPicture(kLogo, &logo)) return false;
  // The static control only displays this bitmap. logoBitmap_ keeps it alive, and as a member it
  // is released after the destructor has destroyed the window.
  logoBitmap_ = DibFromBitmap(logo);
  logoControl_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, config.logx,
                                 config.logy, logo.width, logo.height, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGameLogoId)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (!logoControl_) return false;
  SendMessageW(logoControl_, STM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(logoBitmap_.get()));
  return true;
}

// Answers the first match in configuration order, or null when no button of that type was made, so
// callers must test the result.
CxSkinButton* CGameDialog::FindButtonByType(int type) const {
  for (const TitleButton& b : titleButtons_) {
    if (b.button->GetButtonType() == type) return b.button.get();
  }
  return nullptr;
}

// Reads the mode from placement_ and the visibility from chrome_, so both must be up to date
// before the call. It may run after an incomplete SetUp, since missing buttons, browser and logo
// are skipped.
void CGameDialog::LayoutControls() {
  if (!window_) return;
  const LauncherConfig& config = Config();
  RECT client{};
  GetClientRect(window_, &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  const int width = client.right, height = client.bottom;
  const FrameMode mode = placement_.State().Mode();
  const bool maximized = mode == FrameMode::kMaximized;
  for (const TitleButton& b : titleButtons_) {
    const GameButton& entry = config.buttons[b.configIndex];
    if (const GamePicture* picture = ButtonPicture(config, entry)) {
      b.button->MoveTo(TitleButtonRect(entry, *picture, edges_, width, maximized));
    }
  }
  // In full screen the page covers the whole client area, title bar and edges included.
  const ScreenRect page = mode == FrameMode::kFullScreen ? ScreenRect{0, 0, width, height}
                                                         : PageRect(edges_, width, height, maximized);
  if (browser_) {
    browser_->MoveTo({page.x, page.y, page.x + page.width, page.y + page.height});
    // Repainted whole at once: a control that only paints what a resize
    // uncovered would keep stale pixels of its old size.
    if (HWND pageWindow = browser_->Window()) {
      RedrawWindow(pageWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN |
                                              RDW_UPDATENOW);
    }
  }
  // This shows or hides all buttons alike, so it must come before the restore and maximise buttons
  // are set one by one; the other way round it would undo their own states.
  ShowChrome(chrome_.showChrome);
  if (CxSkinButton* restore = FindButtonByType(kRestoreButton)) {
    restore->Show(chrome_.showChrome && chrome_.showRestoreButton);
  }
  if (CxSkinButton* maximize = FindButtonByType(kMaximizeButton)) {
    maximize->Show(chrome_.showChrome && chrome_.showMaximizeButton);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// SW_SHOWNA shows the logo without activating it.
void CGameDialog::ShowChrome(bool shown) {
  for (const TitleButton& b : titleButtons_) b.button->Show(shown);
  if (logoControl_) ShowWindow(logoControl_, shown ? SW_SHOWNA : SW_HIDE);
}

// --- Commands -----------------------------------------------------------------

void CGameDialog::OnCommand(int id) {
  // The tray id is matched exactly before the ranges, which are tested from the menu base down to
  // the button base. This needs the menu base to be the higher one, or button ids would be taken
  // for menu ids. The type is what remains after the base: kTitleButtonIdBase + 3 means button
  // type 3.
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
    case GameCommand::kMinimize: ShowWindow(window_, SW_MINIMIZE); break;
    case GameCommand::kHideToTray: HideToTray(); break;
    case GameCommand::kRestore: RestoreWindow(); break;
    case GameCommand::kShowSettingsMenu: ShowSettingsMenu(); break;
    case GameCommand::kConfirmCleanCache: ConfirmCleanCache(); break;
    case GameCommand::kToggleFullScreen: ToggleFullScreen(); break;
  }
}

bool CGameDialog::ConfirmExit() {
  // The leading `::` picks the free function; without it the name would find this method.
  return ::ConfirmExit(GetDesktop(), Config().closeMsg, context_.executablePath, window_);
}

void CGameDialog::ConfirmRestart() {
  // The page may have closed the window while the question was open.
  if (!ConfirmExit() || closing_) return;
  RestartApplication();
  CloseGameWindow();
}

// A failed start is only logged. Callers follow this with CloseGameWindow in either case.
void CGameDialog::RestartApplication() {
  // The new instance must start afresh, not find this one listening.
  startListener_.reset();
  std::string why;
  if (!GetDesktop().StartProcess({context_.executablePath}, &why)) {
    std::fprintf(stderr, "launcher: cannot start a new instance: %s\n", why.c_str());
  }
}

// closing_ is set before anything else, so a call that arrives during the steps below returns at
// once. Pending data and cookies are saved while the window and the browser still exist;
// DestroyWindow comes last and ends DoModal's loop.
void CGameDialog::CloseGameWindow() {
  if (closing_) return;
  closing_ = true;
  closedByCommand_ = true;
  WritePendingLastLogin();
  startListener_.reset();
  RemoveTrayIcon();
  // What the page stored last (a renewed login) is kept for the next run.
  if (browser_) browser_->SaveDocumentCookies();
  if (window_) DestroyWindow(window_);
}

void CGameDialog::ShowSettingsMenu() {
  const std::vector<SettingsMenuItem> items = SettingsMenuItems(Config());
  // Captions are built in the order of items, so the index the menu answers also picks the
  // command.
  std::vector<std::string> captions;
  for (const SettingsMenuItem& item : items) captions.push_back(ToDisplayText(item.caption));
  POINT at{};
  CxSkinButton* settings = FindButtonByType(kSettingsButton);
  // The button may exist but be hidden, for instance while the title bar is not shown; then the
  // pointer's position is used as well.
  if (settings && settings->GetSafeHwnd() && IsWindowVisible(settings->GetSafeHwnd())) {
    RECT button{};
    GetWindowRect(settings->GetSafeHwnd(), &button);
    const ScreenPoint point = SettingsMenuPoint(
        {button.left, button.top, button.right - button.left, button.bottom - button.top});
    at = {point.x, point.y};
  } else {
    // Asked for by a key with no settings button: under the pointer.
    GetCursorPos(&at);
  }
  const int chosen = GetDesktop().ShowPopupMenu(captions, {at.x, at.y});
  if (closing_) return;
  // A negative index means nothing was chosen. Index 1 runs the command of items[1].
  if (chosen >= 0 && static_cast<size_t>(chosen) < items.size()) {
    OnCommand(items[chosen].commandId);
  }
}

void CGameDialog::ConfirmCleanCache() {
  const LauncherConfig& config = Config();
  // The operands run from left to right, so closing_ is read after the player has answered and
  // shows a close that happened meanwhile.
  if (GetDesktop().ShowMessage(ToDisplayText(config.clearFlashMsg),
                               ToDisplayText(config.clearFlashTitle), MessageButtons::kOkCancel,
                               window_) == MessageAnswer::kOk &&
      !closing_) {
    // The page stays as it is; what it fetches next comes from the server.
    const CacheCleaning cleaning = CleanBrowserCache();
    std::fprintf(stderr, "launcher: the browser cache is emptied (%d entries; %d kept)\n",
                 cleaning.deleted, cleaning.kept);
  }
}

// --- Notification area and boss key -------------------------------------------

void CGameDialog::HideToTray() {
  // With no icon added yet, a notification area is enough to count on one; once an icon exists, it
  // must really be embedded. BossKey turns this answer into the steps to take.
  if (closing_) return;
  const bool trayShowsIcon =
      GetDesktop().HasNotificationArea() && (!trayIcon_ || trayIcon_->IsEmbedded());
  ApplyBossKey(bossKey_.Press(trayShowsIcon));
}

// Carries out what BossKey decided, in a fixed order: the tray icon is added before the window is
// hidden, so that the way back is there first, and the sound returns only after the window is
// shown.
void CGameDialog::ApplyBossKey(const BossKey::Step& step) {
  if (!window_) return;
  // A boss key that leaves the game audible fails its purpose.
  if (step.mute && browser_) browser_->SetMuted(true);
  if (step.addTrayIcon && !trayIcon_) {
    trayIcon_ = GetDesktop().AddTrayIcon(
        context_.iconPng, DisplayTextPrefix(Config().notityTitle, kTrayTipBytes),
        [this](TrayEvent event, ScreenPoint at) { OnTrayNotify(event, at); });
  }
  if (step.hide) ShowWindow(window_, SW_HIDE);
  if (step.show) {
    ShowWindow(window_, SW_SHOW);
    // Back in the mode it had, at that mode's rectangle as it is now.
    ApplyPlacement(placement_.ShowAgain(GetDesktop().ScreenBounds(), WorkAreaNow()));
  }
  if (step.minimize) ShowWindow(window_, SW_MINIMIZE);
  if (step.checkMinimized) SetTimer(window_, kMinimizeTimer, kMinimizeWaitMs, nullptr);
  if (step.present) {
    // SetForegroundWindow does not restore a minimised window, so that is done first.
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
  }
  if (step.unmute && browser_) browser_->SetMuted(false);
  if (step.listenForStarts) {
    startListener_ = GetDesktop().ListenForStarts(
        context_.executablePath, [this] { ApplyBossKey(bossKey_.OnStartedAgain()); });
    if (!startListener_) {
      std::fprintf(stderr, "launcher: another start of the program cannot reach the game "
                           "window; it stays on the screen unless the desktop minimises it\n");
      // Tells BossKey that no listener exists, so that its state does not count on being woken by
      // another start.
      bossKey_.OnListeningRefused();
    }
  }
  if (step.stopListening) startListener_.reset();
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
      // The menu has one entry, so index 0 means it was chosen and any other answer means it was
      // dismissed. The choice still goes through OnTrayExit, which asks before closing.
      if (GetDesktop().ShowPopupMenu({item}, at) == 0) OnCommand(kTrayExitCommandId);
      break;
    }
    case TrayEvent::kUnavailable:
      // The notification area went away: a hidden window comes back rather
      // than stay out of reach.
      ApplyBossKey(bossKey_.OnTrayLost());
      break;
  }
}

void CGameDialog::OnTrayExit() {
  // closing_ is read after the question, because the page may close the window while it is open.
  if (ConfirmExit() && !closing_) CloseGameWindow();
}

// Resetting an empty pointer does nothing, so both CloseGameWindow and the destructor can call
// this.
void CGameDialog::RemoveTrayIcon() { trayIcon_.reset(); }

// --- Script bridge ------------------------------------------------------------

void CGameDialog::OnScriptCall(const std::vector<ScriptValue>& arguments) {
  // A page that goes on calling while the window closes changes nothing.
  if (closing_) return;
  ScriptCallContext context;
  // The field defaults to true, so without this line a restart request from a freshly loaded page
  // would be accepted.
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
      // The same two steps as ConfirmRestart, without the question.
      RestartApplication();
      CloseGameWindow();
      break;
    case ScriptAction::kSetRechargeUrl:
      // Without a recharge button the new address is dropped.
      if (CxSkinButton* recharge = FindButtonByType(kRechargeButton)) {
        recharge->SetLinkUrl(decision.payload);
      }
      break;
    case ScriptAction::kSetTitleSuffix:
      // Built from the configured title each time, so a new suffix replaces the old one: title
      // "Game" with "A" and then "B" reads "Game-B". LayoutControls then invalidates the window,
      // which gets the new text painted.
      titleText_ = WideFromUtf8(GameTitleText(Config().title, decision.payload));
      LayoutControls();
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

// Setting a timer again under the same id restarts its delay. It is therefore set only when Offer
// answers true, and not for every call of the page.
void CGameDialog::StoreLastLogin(const std::string& name) {
  if (lastLogin_.Offer(name) && window_) {
    SetTimer(window_, kLastLoginTimer, kLastLoginWriteDelayMs, nullptr);
  }
}

// Also called on closing and from the destructor, so a name still waiting for its delay is not
// lost. The timer is stopped first because a window timer keeps firing until it is killed.
void CGameDialog::WritePendingLastLogin() {
  if (window_) KillTimer(window_, kLastLoginTimer);
  const std::optional<std::string> name = lastLogin_.TakeDue();
  if (!name) return;
  LocalStateFile state(context_.executablePath);
  // The file may hold the name already (from an earlier run).
  std::string stored;
  // The name is UTF-8 and the file's text is GB18030, so the name is converted before the two are
  // compared. An equal value counts as stored and spares the write.
  if (Utf8ToGb18030(*name, &stored) && state.ReadValue("last_login_actor", "") == stored) {
    lastLogin_.Stored(*name);
    return;
  }
  // lastLogin_ is told of the name only after the write succeeded; a failure is just logged.
  if (state.WriteLastLoginActor(*name)) {
    lastLogin_.Stored(*name);
  } else {
    std::fprintf(stderr, "launcher: the last login could not be stored beside %s\n",
                 context_.executablePath.c_str());
  }
}

// Until the flag is set again, DecideScriptCall answers command 2 with kRefuseRestart.
void CGameDialog::NavigateComplete2(CWebBrowser&, const std::string&) {
  // A new document: the player has not used it yet.
  playerInputSinceLoad_ = false;
}

// Saving after each completed document means that a run which ends without CloseGameWindow still
// keeps the cookies of the last page loaded.
void CGameDialog::DocumentComplete(CWebBrowser& browser, const std::string&) {
  browser.SaveDocumentCookies();
}

// `current` is declared before the dialog because the dialog keeps a function that refers to it.
// It is set only around DoModal, so with the function filled in here, a page call during
// construction or destruction finds null and does nothing.
INT_PTR RunGameWindow(GameDialogContext context, const std::string& address) {
  CGameDialog* current = nullptr;
  if (!context.currentGameWindow) context.currentGameWindow = [&current] { return current; };
  CGameDialog dialog(std::move(context));
  current = &dialog;
  dialog.SetGameAddress(address);
  const INT_PTR result = dialog.DoModal();
  current = nullptr;
  return result;
}
