#include "launcher/win32/launcher_translucent_dlg.h"

#include <cstdio>

#include "launcher/win32/launcher_key_from_virtual_key.h"
#include "package/text_encoding.h"
#include "platform/win32/icon_from_png.h"
#include "skin/confirm_exit.h"

namespace {

// Whether `window` is `ancestor` or lies inside it.
bool IsWithin(HWND window, HWND ancestor) {
  return ancestor && (window == ancestor || IsChild(ancestor, window));
}

// Whether `window` lies inside a page area: the panel's children are its
// link buttons and its page areas' hosts.
bool IsInPageArea(HWND window, HWND panel) {
  for (HWND at = window; at && at != panel; at = GetParent(at)) {
    if (GetParent(at) == panel) {
      wchar_t name[64] = {};
      GetClassNameW(at, name, 64);
      return lstrcmpiW(name, L"Button") != 0;
    }
  }
  return false;
}

}  // namespace

CLauncherTranslucentDlg::CLauncherTranslucentDlg(Image backgroundImage,
                                                 LauncherFrameContext context)
    : CTranslucentDialog(std::move(backgroundImage),
                         context.config ? ToDisplayText(context.config->title) : std::string()),
      context_(std::move(context)) {}

CLauncherTranslucentDlg::~CLauncherTranslucentDlg() {
  RemoveTrayIcon();
  if (icon_) DestroyIcon(icon_);
}

void CLauncherTranslucentDlg::SetStartHidden(bool value) {
  startHidden_ = value;
  // Neither window maps before the tray icon is used.
  showOnCreate = !value;
}

std::unique_ptr<CStandardDialog> CLauncherTranslucentDlg::CreateStandardDialog() {
  if (!context_.createPanel) return nullptr;
  return context_.createPanel(*this);
}

void CLauncherTranslucentDlg::OnTranslucentInit() {
  std::string why;
  icon_ = IconFromPng(context_.iconPng, &why);
  if (icon_) {
    SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  } else if (!why.empty()) {
    std::fprintf(stderr, "launcher: the window icon: %s\n", why.c_str());
  }
  RECT place = {};
  GetWindowRect(GetSafeHwnd(), &place);
  frameState_.BeginHidden(startHidden_, {place.left, place.top});
  AddTrayIcon();
}

std::string CLauncherTranslucentDlg::ExitItem() const {
  return context_.config ? ToDisplayText(context_.config->notifyCloseTitle) : "";
}

void CLauncherTranslucentDlg::AddTrayIcon() {
  if (trayIcon_) return;
  const std::string tip = context_.config ? TrayTipText(context_.config->notityTitle) : "";
  trayIcon_ = GetDesktop().AddTrayIcon(
      context_.iconPng, tip, [this](TrayEvent event, ScreenPoint at) { OnTrayNotify(event, at); });
}

void CLauncherTranslucentDlg::RemoveTrayIcon() { trayIcon_.reset(); }

bool CLauncherTranslucentDlg::ConfirmExit(HWND owner) {
  return ::ConfirmExit(GetDesktop(), context_.config ? context_.config->closeMsg : "",
                       context_.executablePath, owner ? owner : GetSafeHwnd());
}

void CLauncherTranslucentDlg::ShowPair(bool visible) {
  HWND frame = GetSafeHwnd();
  if (!frame) return;
  HWND panel = GetStandardDialog() ? GetStandardDialog()->GetSafeHwnd() : nullptr;
  if (!visible) {
    // The panel is owned, not a child: it hides on its own.
    if (panel) ShowWindow(panel, SW_HIDE);
    ShowWindow(frame, SW_HIDE);
    return;
  }
  ShowWindow(frame, IsIconic(frame) ? SW_RESTORE : SW_SHOW);
  if (panel) {
    ShowWindow(panel, SW_SHOWNA);
    SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  SetForegroundWindow(panel ? panel : frame);
}

void CLauncherTranslucentDlg::MinimizePair() {
  // The panel, being owned, goes with its owner.
  if (HWND frame = GetSafeHwnd()) ShowWindow(frame, SW_MINIMIZE);
}

void CLauncherTranslucentDlg::CloseLauncher() {
  RemoveTrayIcon();
  EndDialog(IDOK);
}

void CLauncherTranslucentDlg::OnTrayNotify(TrayEvent event, ScreenPoint at) {
  HWND frame = GetSafeHwnd();
  if (!frame) return;
  const FrameStep step = frameState_.OnTrayEvent(event, IsWindowVisible(frame) != FALSE);
  switch (step.action) {
    case FrameAction::kNothing:
      break;
    case FrameAction::kRestore:
      SetWindowPos(frame, nullptr, step.placement.x, step.placement.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowPair(true);
      break;
    case FrameAction::kHide:
      ShowPair(false);
      break;
    case FrameAction::kShow:
      ShowPair(true);
      break;
    case FrameAction::kShowExitMenu:
      if (GetDesktop().ShowPopupMenu({ExitItem()}, at) == 0) OnTrayExit();
      break;
  }
}

void CLauncherTranslucentDlg::OnTrayExit() {
  if (!ConfirmExit()) return;
  CloseLauncher();
}

LRESULT CLauncherTranslucentDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) RemoveTrayIcon();
  return CTranslucentDialog::WindowProc(message, wParam, lParam);
}

bool CLauncherTranslucentDlg::PreTranslateMessage(MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  HWND frame = GetSafeHwnd();
  HWND panel = GetStandardDialog() ? GetStandardDialog()->GetSafeHwnd() : nullptr;
  // Keys of other windows (a message box's) are theirs.
  if (!IsWithin(message.hwnd, frame) && !IsWithin(message.hwnd, panel)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const LauncherKey key = LauncherKeyFromVirtualKey(message.wParam);
  if (FilterLauncherKey(key, ctrl, shift) == LauncherKeyAction::kDispatch) return false;
  // A page area has the key before the launcher discards it, as pages keep
  // their own shortcuts (Ctrl+C in a form, say); the panel and its buttons
  // never see it: a focused button would take Shift+Space as a press.
  if (panel && IsInPageArea(message.hwnd, panel)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}
