#include "skin/win32/translucent_dialog.h"

#include <windowsx.h>

#include "package/win32/wide_text.h"
#include "skin/artwork_scale.h"
#include "skin/win32/gdi_bitmap.h"
#include "skin/win32/standard_dialog.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherArtworkWindow";

ScreenRect WorkArea() {
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

}  // namespace

CTranslucentDialog::CTranslucentDialog(Image image, std::string title)
    : backgroundImage(std::move(image)), title_(std::move(title)) {}

CTranslucentDialog::~CTranslucentDialog() {
  // The companion goes before the window that owns it.
  standardDialog.reset();
  if (window_) DestroyWindow(window_);
}

bool CTranslucentDialog::Create(HWND parent) {
  if (window_ || !RegisterWindowClass(kClassName, WindowObject<CTranslucentDialog>::Procedure)) return false;
  const int width = backgroundImage.width, height = backgroundImage.height;
  const ScreenPoint at = centerOnCreate ? CenterInWorkArea(WorkArea(), width, height) : ScreenPoint{};
  // WM_CREATE makes the companion over this rectangle.
  if (!CreateWindowExW(WS_EX_LAYERED, kClassName, WideFromUtf8(title_).c_str(), WS_POPUP, at.x, at.y, width,
                       height, parent, nullptr, GetModuleHandleW(nullptr), this)) {
    return false;
  }
  blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  OnTranslucentInit();
  RenderLayeredWindow();
  if (!showOnCreate) return window_ != nullptr;
  ShowWindow(window_, SW_SHOW);
  if (HWND controls = standardDialog ? standardDialog->GetSafeHwnd() : nullptr) {
    // The controls take the keyboard, above the artwork they cover.
    SetWindowPos(controls, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(controls);
  }
  return window_ != nullptr;
}

bool CTranslucentDialog::OnCreate() {
  standardDialog = CreateStandardDialog();
  if (!standardDialog) return true;
  standardDialog->SetTranslucentWindow(this);
  // Without its controls the artwork window still works, alone.
  if (!standardDialog->CreateAndShow(window_, title_, showOnCreate)) standardDialog.reset();
  return true;
}

INT_PTR CTranslucentDialog::DoModal(HWND parent) {
  result_ = IDCANCEL;
  if (!Create(parent)) return -1;
  const bool disableParent = parent && IsWindowEnabled(parent);
  if (disableParent) EnableWindow(parent, FALSE);
  MSG message;
  while (window_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // A quit request ends the pair and is left for the caller's loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (PreTranslateMessage(message)) continue;
    HWND controls = standardDialog ? standardDialog->GetSafeHwnd() : nullptr;
    if (controls && IsDialogMessageW(controls, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (disableParent) EnableWindow(parent, TRUE);
  if (window_) DestroyWindow(window_);
  return result_;
}

void CTranslucentDialog::EndDialog(INT_PTR result) {
  result_ = result;
  if (window_) DestroyWindow(window_);
}

void CTranslucentDialog::RenderLayeredWindow() {
  if (!window_) return;
  const LONG_PTR extended = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  if (!(extended & WS_EX_LAYERED)) SetWindowLongPtrW(window_, GWL_EXSTYLE, extended | WS_EX_LAYERED);
  // An artwork that did not decode leaves the window as it is.
  GdiBitmap artwork = DibFromImage(backgroundImage);
  if (!artwork) return;
  HDC screen = GetDC(window_);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, artwork.get());
  RECT place = {};
  GetWindowRect(window_, &place);
  POINT destination = {place.left, place.top};
  SIZE size = {backgroundImage.width, backgroundImage.height};
  POINT source = {0, 0};
  UpdateLayeredWindow(window_, screen, &destination, &size, memory, &source, 0, &blend, ULW_ALPHA);
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(window_, screen);
}

LRESULT CTranslucentDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND controls = standardDialog ? standardDialog->GetSafeHwnd() : nullptr;
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_ERASEBKGND:
      // The look is the layered content alone.
      return 1;
    case WM_MOVE:
      if (controls) {
        SetWindowPos(controls, nullptr, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_SIZE:
      // A minimise reports 0 x 0: the controls shrink to nothing with it.
      if (controls) {
        SetWindowPos(controls, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // The system's move loop follows the pointer until the button is up;
      // WM_MOVE takes the controls along.
      if (dragToMove) SendMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      return 0;
    case WM_CLOSE:
      EndDialog(IDCANCEL);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}
