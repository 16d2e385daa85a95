/*
 * Lays a window filled with one key colour exactly over its owner, so that only what its child
 * controls draw is seen. Messages from the controls arrive in `WindowProc`: drawing requests go
 * back to the control, commands go to `OnOK`, `OnCancel` or `OnCommand`. The first two end in
 * `CloseOwner`, which asks the owner to close.
 */
#include "skin/win32/standard_dialog.h"

#include "package/win32/wide_text.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherControlWindow";

}  // namespace

CStandardDialog::CStandardDialog(COLORREF colorKey, CTranslucentDialog* translucentWindow)
    : colorKey_(colorKey), translucentWindow_(translucentWindow) {}

CStandardDialog::~CStandardDialog() {
  // The window goes first, since its background is filled with the brush.
  if (window_) DestroyWindow(window_);
  if (keyBrush_) DeleteObject(keyBrush_);
}

bool CStandardDialog::CreateAndShow(HWND owner, const std::string& title, bool show) {
  if (window_ || !owner || !RegisterWindowClass(kClassName, WindowObject<CStandardDialog>::Procedure)) return false;
  RECT place = {};
  GetWindowRect(owner, &place);
  // Made before the window, whose erasing needs it, and kept for another try if creation fails.
  if (!keyBrush_) keyBrush_ = CreateSolidBrush(colorKey_);
  if (!CreateWindowExW(WS_EX_LAYERED, kClassName, WideFromUtf8(title).c_str(),
                       WS_POPUP | WS_CLIPCHILDREN, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, owner, nullptr, GetModuleHandleW(nullptr), this)) {
    return false;
  }
  // Every pixel of exactly the key colour is invisible and lets the mouse
  // through to the artwork.
  SetLayeredWindowAttributes(window_, colorKey_, 0, LWA_COLORKEY);
  if (!OnInitDialog()) {
    DestroyWindow(window_);
    return false;
  }
  if (show) ShowWindow(window_, SW_SHOWNA);
  return true;
}

void CStandardDialog::CloseOwner() {
  if (!window_) return;
  if (HWND owner = GetWindow(window_, GW_OWNER)) {
    // The owner may destroy this window before the call returns, so nothing is touched afterwards.
    SendMessageW(owner, WM_CLOSE, 0, 0);
  } else {
    DestroyWindow(window_);
  }
}

void CStandardDialog::OnOK() { CloseOwner(); }

void CStandardDialog::OnCancel() { CloseOwner(); }

LRESULT CStandardDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT all = {};
      GetClientRect(window_, &all);
      FillRect(reinterpret_cast<HDC>(wParam), &all, keyBrush_);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Sent, not posted: the structure behind `lParam` is valid only until this message is
      // answered.
      if (item && item->hwndItem) return SendMessageW(item->hwndItem, kReflectedDrawItem, 0, lParam);
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Enter and Escape (IsDialogMessage) and the buttons IDOK and IDCANCEL.
      if (id == IDOK && (lParam == 0 || code == BN_CLICKED)) {
        OnOK();
      } else if (id == IDCANCEL && (lParam == 0 || code == BN_CLICKED)) {
        OnCancel();
      } else {
        OnCommand(id, code);
      }
      return 0;
    }
    case WM_CLOSE:
      // Returning 0 afterwards keeps DefWindowProcW from destroying this window itself.
      OnCancel();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}
