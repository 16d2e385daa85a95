/*
 * Subclasses a native push button: `SubclassProc` hands its messages to `ButtonProc`, which asks
 * `state_` what an input event means and passes the answer to `Apply` to redraw, hand out the link
 * or notify the parent. Painting takes a longer way, because the parent receives WM_DRAWITEM and
 * has to send it back as `kReflectedDrawItem` before `DrawItem` runs. A tooltip can be set only
 * after `Create` has succeeded, while bitmaps and the caption colour may be set earlier and wait
 * for the first drawing.
 */
#include "skin/win32/skin_button.h"

#include <commctrl.h>
#include <windowsx.h>

#include "package/text_encoding.h"
#include "package/win32/wide_text.h"
#include "skin/win32/standard_dialog.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

// The static runs the registration once, at the first call; later calls get the stored answer.
// `Create` ignores that answer and lets the window creation decide.
bool CommonControlsReady() {
  static const bool ready = [] {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES;  // buttons, tooltips
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  return ready;
}

void Blit(HDC target, const RECT& rect, HBITMAP bitmap) {
  HDC memory = CreateCompatibleDC(target);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0, 0,
         SRCCOPY);
  // The bitmap belongs to the button and is selected again at the next drawing, so it has to be
  // out of this context before the context is deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

}  // namespace

// The subclass goes before the window, so that the messages of destruction no longer reach an
// object being taken down. The tooltip needs a call of its own: created with a child window as
// parent, it is owned by the top-level window and would outlast the button.
CxSkinButton::~CxSkinButton() {
  if (toolTip_) DestroyWindow(toolTip_);
  if (window_) {
    RemoveWindowSubclass(window_, SubclassProc, kSubclassId);
    DestroyWindow(window_);
  }
}

bool CxSkinButton::Create(const std::string& caption, const ScreenRect& rect, HWND parent, int id) {
  if (window_ || !parent) return false;
  CommonControlsReady();
  // BS_OWNERDRAW: every drawing comes to DrawItem, whatever the theme.
  HWND window = CreateWindowExW(0, WC_BUTTONW, WideFromUtf8(caption).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rect.x, rect.y,
                                rect.width, rect.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return false;
  // The object's address travels as reference data, so the object must stay where it is while the
  // window lives. Without the subclass no input or drawing would reach this class, hence the
  // window is given up again.
  if (!SetWindowSubclass(window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    DestroyWindow(window);
    return false;
  }
  // Set only on success: after a failure `window_` is still null and `Create` can be tried again.
  window_ = window;
  id_ = id;
  return true;
}

void CxSkinButton::MoveTo(const ScreenRect& rect) {
  if (window_) {
    SetWindowPos(window_, nullptr, rect.x, rect.y, rect.width, rect.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CxSkinButton::Show(bool visible) {
  if (window_) ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
}

void CxSkinButton::SetSkin(const Bitmap& normal, const Bitmap& pressed, const Bitmap& hover) {
  normalImage_ = DibFromBitmap(normal);
  pressedImage_ = DibFromBitmap(pressed);
  hoverImage_ = DibFromBitmap(hover);
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

COLORREF CxSkinButton::SetCaptionColor(COLORREF color) {
  const COLORREF previous = captionColor_;
  captionColor_ = color;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  return previous;
}

void CxSkinButton::SetToolTipText(const std::string& text) {
  if (!window_) return;
  std::wstring wide = WideFromUtf8(text);
  TOOLINFOW tool = {};
  // The size every version of the common controls takes.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND;  // the whole button is the one tool
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(window_);
  tool.lpszText = wide.data();
  // From the second call on only the text is replaced; the tool, identified by the same `hwnd` and
  // `uId`, is added once.
  if (toolTip_) {
    SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  // Shown whether or not the pair is the active window. Without it the
  // button works all the same.
  toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!toolTip_) return;
  SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(toolTip_, TTM_ACTIVATE, TRUE, 0);
}

// The coordinates are read as signed: while the mouse is captured, a pointer left of the button
// gives a negative x, and -5 read as unsigned would be 65531. The right and bottom edges are
// outside: on a button 80 wide, x = 79 is over it and x = 80 is not.
bool CxSkinButton::IsOver(LPARAM point) const {
  RECT client = {};
  GetClientRect(window_, &client);
  return PtInRect(&client, POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)}) != FALSE;
}

// With TME_LEAVE this asks for a single WM_MOUSELEAVE; the request is used up when that arrives,
// so each new hover has to ask again.
bool CxSkinButton::TrackLeave(DWORD flags) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof track;
  track.dwFlags = flags;
  track.hwndTrack = window_;
  track.dwHoverTime = 0;
  return _TrackMouseEvent(&track) != FALSE;
}

// The tool is added without TTF_SUBCLASS, so the tooltip learns of the mouse only through the
// messages relayed here.
void CxSkinButton::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!toolTip_) return;
  MSG relayed = {window_, message, wParam, lParam, 0, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
  SendMessageW(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void CxSkinButton::Apply(const SkinButtonEffects& effects) {
  // Kept in a local because `window_` turns null if the window is destroyed by something called
  // below, such as the link handler.
  HWND window = window_;
  if (effects.redraw) {
    // The platform's pushed state follows ours, for whoever asks it.
    SendMessageW(window, BM_SETSTATE, state_.Pushed() ? TRUE : FALSE, 0);
    InvalidateRect(window, nullptr, FALSE);
  }
  if (effects.openLink && linkHandler_) linkHandler_(ToDisplayText(state_.LinkUrl()));
  if (effects.click && IsWindow(window)) {
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
  }
}

void CxSkinButton::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rect = item.rcItem;
  HBITMAP face = nullptr;
  // `Face` names a picture only if its bitmap exists, so `face` stays null just for kPlain.
  switch (state_.Face(normalImage_ != nullptr, pressedImage_ != nullptr, hoverImage_ != nullptr)) {
    case SkinFace::kNormal: face = normalImage_.get(); break;
    case SkinFace::kPressed: face = pressedImage_.get(); break;
    case SkinFace::kHover: face = hoverImage_.get(); break;
    case SkinFace::kPlain: break;
  }
  if (face) {
    Blit(dc, rect, face);
  } else {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  }

  const int length = GetWindowTextLengthW(window_);
  if (length <= 0) return;
  // The extra character takes the terminator GetWindowTextW writes; the resize then cuts the
  // string to the characters really copied.
  std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
  caption.resize(static_cast<size_t>(GetWindowTextW(window_, caption.data(), length + 1)));
  // The caption is set in the system's menu font, 2 pixels in from each
  // side, and follows the face one pixel down and right while pushed.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ previousFont = SelectObject(dc, font);
  // For a button of 80 by 24 at the origin this spans x 2 to 78 and y 0 to 24, and while pushed x
  // 3 to 79 and y 1 to 25.
  RECT captionRect = {rect.left + 2, rect.top, rect.right - 2, rect.bottom};
  if (state_.Pushed()) OffsetRect(&captionRect, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, captionColor_);
  DrawTextW(dc, caption.c_str(), -1, &captionRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, previousFont);
  DeleteObject(font);
}

// Cases that `break` go on to the native button. Those that return keep the event from it, so that
// its own press handling does not run beside `state_`.
LRESULT CxSkinButton::ButtonProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kReflectedDrawItem:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ERASEBKGND:
      // The faces cover the button.
      return 1;
    case WM_MOUSEMOVE:
      RelayToToolTip(message, wParam, lParam);
      if (state_.MouseDown()) {
        // While held, the pushed look follows the pointer off and back on.
        Apply(state_.PointerMoved(IsOver(lParam)));
      } else if (!state_.Hovering() && TrackLeave(TME_LEAVE)) {
        // Hovering lasts until the platform reports that the pointer left.
        Apply(state_.PointerMoved(true));
      }
      return 0;
    case WM_MOUSELEAVE:
      Apply(state_.PointerLeft());
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Each press of a double-click is a press of its own.
      RelayToToolTip(WM_LBUTTONDOWN, wParam, lParam);
      // `Pressed` clears hovering, so the pending leave report is withdrawn. While the button is
      // held, the capture brings in the moves outside it as well.
      if (state_.Hovering()) TrackLeave(TME_CANCEL | TME_LEAVE);
      SetFocus(window_);
      SetCapture(window_);
      Apply(state_.Pressed());
      return 0;
    case WM_LBUTTONUP: {
      RelayToToolTip(message, wParam, lParam);
      if (!state_.MouseDown()) return 0;
      // The state is released before the capture: ReleaseCapture sends WM_CAPTURECHANGED at once,
      // and with the press still open that case would end it without a click.
      const SkinButtonEffects effects = state_.Released(IsOver(lParam));
      if (GetCapture() == window_) ReleaseCapture();
      Apply(effects);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the press ends without a click.
      if (state_.MouseDown()) Apply(state_.FocusLost());
      break;
    case WM_KILLFOCUS:
      // Giving up the capture ends a mouse press through WM_CAPTURECHANGED; the call after it also
      // ends a press of the space bar.
      if (GetCapture() == window_) ReleaseCapture();
      Apply(state_.FocusLost());
      break;
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) break;
      // Held keys repeat; only the first press counts.
      if (!(lParam & 0x40000000)) Apply(state_.SpacePressed());
      return 0;
    case WM_KEYUP:
      if (wParam != VK_SPACE) break;
      Apply(state_.SpaceReleased());
      return 0;
    default:
      break;
  }
  return DefSubclassProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK CxSkinButton::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* button = reinterpret_cast<CxSkinButton*>(self);
  // The window's last message. With the handles cleared, methods that test `window_` do nothing
  // from here on, and `Create` may be called again.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SubclassProc, kSubclassId);
    if (button->toolTip_) DestroyWindow(button->toolTip_);
    button->toolTip_ = nullptr;
    button->window_ = nullptr;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  // An exception, for instance from the link handler, must not travel out through the system's
  // message dispatch; the message gets the default handling instead.
  try {
    return button->ButtonProc(message, wParam, lParam);
  } catch (...) {
    return DefSubclassProc(window, message, wParam, lParam);
  }
}
