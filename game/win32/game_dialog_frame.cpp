// The game window's own surface: painting the frame, the desktop's sizing
// and moving through the hit test, the modes' rectangles, and the messages
// the window takes before the controls inside it see them.
#include <windowsx.h>

#include <algorithm>

#include "game/script_call.h"
#include "game/win32/game_dialog.h"
#include "skin/win32/standard_dialog.h"

namespace {

LRESULT HitCodeOf(HitZone zone) {
  switch (zone) {
    case HitZone::kLeft: return HTLEFT;
    case HitZone::kRight: return HTRIGHT;
    case HitZone::kTopLeft: return HTTOPLEFT;
    case HitZone::kTopRight: return HTTOPRIGHT;
    case HitZone::kBottom: return HTBOTTOM;
    case HitZone::kBottomLeft: return HTBOTTOMLEFT;
    case HitZone::kBottomRight: return HTBOTTOMRIGHT;
    case HitZone::kClient: break;
  }
  return HTCLIENT;
}

// The function key number of a virtual key (1 for F1 ... 12 for F12), 0 for
// others.
int FunctionKeyOf(WPARAM key) {
  if (key >= VK_F1 && key <= VK_F12) return static_cast<int>(key - VK_F1) + 1;
  return 0;
}

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

ScreenRect CGameDialog::WindowRect() const {
  RECT r{};
  if (window_) GetWindowRect(window_, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

ScreenRect CGameDialog::ReadWorkArea() const {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = window_ ? MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (handle && GetMonitorInfoW(handle, &monitor)) {
    const RECT& w = monitor.rcWork;
    if (w.right > w.left && w.bottom > w.top) {
      return {w.left, w.top, w.right - w.left, w.bottom - w.top};
    }
  }
  return GetDesktop().WorkArea();
}

bool CGameDialog::IsOwnWindow(HWND window) const {
  return window_ && window && (window == window_ || IsChild(window_, window));
}

void CGameDialog::PlaceWindow(const ScreenRect& rect) {
  if (!window_) return;
  placing_ = true;
  SetWindowPos(window_, nullptr, rect.x, rect.y, std::max(1, rect.width),
               std::max(1, rect.height), SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
}

void CGameDialog::ApplyPlacement(const FramePlacement::Step& step) {
  if (!window_ || !step.change) return;
  chrome_ = *step.change;
  PlaceWindow(step.change->window);
  // A move to the same size gives no WM_SIZE: the mode's layout comes now.
  if (initialized_) LayoutControls();
  // Over the taskbar while full screen.
  if (step.askFullScreen) {
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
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
  if (!placement_.State().FullScreen()) ToggleFullScreen();
}

void CGameDialog::LeaveFullScreen() {
  if (WindowFullScreen()) ToggleFullScreen();
}

void CGameDialog::ToggleFullScreen() {
  if (WindowFullScreen()) PageFollowsWindowOut();
  // The primary monitor, whichever monitor holds the window.
  ApplyPlacement(placement_.ToggleFullScreen(GetDesktop().ScreenBounds(), WorkAreaNow()));
}

bool CGameDialog::WindowFullScreen() const {
  return placement_.State().FullScreen() && !placement_.Waiting();
}

void CGameDialog::PageFollowsWindowOut() {
  if (pageFullScreen_.OnWindowLeft().leavePageFullScreen && browser_) {
    browser_->LeavePageFullScreen();
  }
}

void CGameDialog::PageFullScreen(CWebBrowser&, bool entering, bool& handled) {
  // The window's modes are the window's own.
  handled = true;
  if (entering) {
    pageFullScreen_.OnPageEnter();
  } else if (pageFullScreen_.OnPageLeave(WindowFullScreen()).leaveWindowFullScreen) {
    LeaveFullScreen();
  }
}

void CGameDialog::PageFullScreenAllowed(CWebBrowser&) {
  if (pageFullScreen_.OnPageAllowed(WindowFullScreen()).enterWindowFullScreen) EnterFullScreen();
}

LRESULT CGameDialog::HitTestAt(ScreenPoint point) const {
  const FrameMode mode = placement_.State().Mode();
  const HitZone zone = HitTest(edges_, WindowRect(), point, mode);
  if (zone != HitZone::kClient) return HitCodeOf(zone);
  // The title bar where no control lies moves the window, by the desktop's
  // own moving, while it is restored.
  POINT client{point.x, point.y};
  ScreenToClient(window_, &client);
  return initialized_ && MayMoveByTitleBar(mode, client.y, edges_.TitleHeight(), false)
             ? HTCAPTION
             : HTCLIENT;
}

void CGameDialog::Paint() {
  PAINTSTRUCT ps;
  HDC target = BeginPaint(window_, &ps);
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right, height = client.bottom;
  // Painted off the screen first, so the frame never shows half drawn.
  HDC canvas = CreateCompatibleDC(target);
  HBITMAP surface = CreateCompatibleBitmap(target, std::max(1, width), std::max(1, height));
  HGDIOBJ previousSurface = SelectObject(canvas, surface);
  FillRect(canvas, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const FrameMode mode = placement_.State().Mode();
  HDC piece = CreateCompatibleDC(target);
  SetStretchBltMode(canvas, COLORONCOLOR);
  for (const PiecePaint& paint : FramePieces(edges_, width, height, mode)) {
    HBITMAP bitmap = edgeBitmaps_[paint.piece].get();
    if (!bitmap) continue;
    const SIZE size = edgeBitmapSizes_[paint.piece];
    HGDIOBJ previous = SelectObject(piece, bitmap);
    // A plain stretch of the whole picture, without smoothing.
    StretchBlt(canvas, paint.dest.x, paint.dest.y, paint.dest.width, paint.dest.height, piece, 0,
               0, size.cx, size.cy, SRCCOPY);
    SelectObject(piece, previous);
  }
  DeleteDC(piece);
  if (mode != FrameMode::kFullScreen && !titleText_.empty()) {
    HGDIOBJ previousFont = SelectObject(canvas, titleFont_);
    SetBkMode(canvas, TRANSPARENT);
    SetTextColor(canvas, titleTextColor_);
    // One line from the configured corner, not clipped to its box.
    RECT text{Config().titlex, Config().titley, width, height};
    DrawTextW(canvas, titleText_.c_str(), static_cast<int>(titleText_.size()), &text,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    SelectObject(canvas, previousFont);
  }
  BitBlt(target, 0, 0, width, height, canvas, 0, 0, SRCCOPY);
  SelectObject(canvas, previousSurface);
  DeleteObject(surface);
  DeleteDC(canvas);
  EndPaint(window_, &ps);
}

LRESULT CGameDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE:
      // The whole window is client area, from its creation on: the frame
      // is the window's own painting.
      return 0;
    case WM_NCACTIVATE:
      // No frame of the desktop's to show as active or not.
      return TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST:
      return HitTestAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
      // The title bar moves the window with the left button alone.
      if (wParam == HTCAPTION &&
          (Held(VK_CONTROL) || Held(VK_SHIFT) || Held(VK_RBUTTON) || Held(VK_MBUTTON))) {
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const MinTrackSize minimum =
          MinTrackSizeFor(ReadWorkArea(), Config().minGameWidth, Config().minGameHeight);
      info->ptMinTrackSize = {minimum.width, minimum.height};
      return 0;
    }
    case WM_SYSCOMMAND:
      // The desktop's maximise and restore (the taskbar's menu) are the
      // window's own modes.
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
        MaximizeWindow();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        ApplyBossKey(bossKey_.OnIconified(true));
      } else {
        ApplyBossKey(bossKey_.OnIconified(false));
        if (initialized_) LayoutControls();
      }
      return 0;
    case WM_EXITSIZEMOVE:
      // Where the player left the restored window, as the desktop put it.
      if (initialized_) {
        const ScreenRect rect = WindowRect();
        ApplyPlacement(placement_.OnConfigured(rect, GetDesktop().MonitorAt(rect)));
      }
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->hwndItem) return SendMessageW(item->hwndItem, kReflectedDrawItem, 0, lParam);
      break;
    }
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) OnCommand(LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kLastLoginTimer) {
        WritePendingLastLogin();
      } else if (wParam == kMinimizeTimer) {
        KillTimer(window_, kMinimizeTimer);
        ApplyBossKey(bossKey_.OnMinimizeChecked(!IsIconic(window_) && IsWindowVisible(window_)));
      }
      return 0;
    case WM_CLOSE:
      // Alt+F4 and the taskbar's close: asked first, closed without a
      // restart; Cancel keeps the window.
      if (!closing_ && ConfirmExit() && !closing_) CloseGameWindow();
      return 0;
    case WM_DESTROY:
      RemoveTrayIcon();
      titleButtons_.clear();
      if (browser_) browser_->DestroyWindow();
      logoControl_ = nullptr;
      initialized_ = false;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// --- What the window takes before its controls --------------------------------

bool CGameDialog::PreTranslateMessage(MSG& message) {
  if (!IsOwnWindow(message.hwnd)) return false;
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      playerInputSinceLoad_ = true;
      break;
    default:
      break;
  }
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return OnFunctionKey(message);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
      return OnRightButton(message);
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      return OnTitleBandDoubleClick(message);
    default:
      return false;
  }
}

bool CGameDialog::OnFunctionKey(const MSG& message) {
  const int functionKey = FunctionKeyOf(message.wParam);
  if (functionKey == 0) return false;
  const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  // The key's release belongs to the window as its press does.
  if (!down) return true;
  // Alt+F4 is the desktop's close request.
  if (functionKey == 4 && Held(VK_MENU)) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return true;
  }
  const KeyDecision decision = DecideKey(functionKey, shortcutSlots_);
  if (decision.command != GameCommand::kNone) RunCommand(decision.command);
  return decision.consume;
}

bool CGameDialog::OnRightButton(const MSG& message) {
  // No part of the window, the page least of all, sees the right button:
  // the page hears of it through ClientCallJs instead, at the point on the
  // screen where it happened.
  const int x = message.pt.x, y = message.pt.y;
  const bool press = message.message == WM_RBUTTONDOWN || message.message == WM_NCRBUTTONDOWN ||
                     message.message == WM_RBUTTONDBLCLK ||
                     message.message == WM_NCRBUTTONDBLCLK;
  if (initialized_ && ShouldReportRightButton(y)) {
    ReportToPage(press ? kRightPressReport : kRightReleaseReport, x, y);
  }
  return true;
}

bool CGameDialog::OnTitleBandDoubleClick(const MSG& message) {
  if (!initialized_) return false;
  const GameCommand command = TitleDoubleClickCommand(
      placement_.State().Mode(), WindowRect().y, message.pt.y, edges_.TitleHeight());
  if (command == GameCommand::kNone) return false;
  RunCommand(command);
  return true;
}
