#include "launcher/gtk/launcher_translucent_dlg.h"

#include <webkit2/webkit2.h>

#include "skin/confirm_exit.h"
#include "launcher/gtk/launcher_key_from_gdk.h"
#include "package/text_encoding.h"
#include "platform/gtk/pixbuf_from_png.h"

namespace {

// The page area that has the keyboard focus, if one has.
GtkWidget* FocusedPageArea(GtkWindow* window) {
  for (GtkWidget* widget = gtk_window_get_focus(window); widget;
       widget = gtk_widget_get_parent(widget)) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return widget;
  }
  return nullptr;
}

}  // namespace

CLauncherTranslucentDlg::CLauncherTranslucentDlg(Image backgroundImage,
                                                 LauncherFrameContext context)
    : CTranslucentDialog(std::move(backgroundImage), *context.desktop),
      context_(std::move(context)) {
  // The panel names the window after the configured title; until then it
  // carries the name every dialog starts with.
  windowText = "Dialog";
}

CLauncherTranslucentDlg::~CLauncherTranslucentDlg() { RemoveTrayIcon(); }

std::unique_ptr<CStandardDialog> CLauncherTranslucentDlg::CreateStandardDialog() {
  if (!context_.createPanel) return nullptr;
  std::unique_ptr<CStandardDialog> panel = context_.createPanel(*this);
  if (panel) panel->SetTranslucentWindow(this);
  return panel;
}

void CLauncherTranslucentDlg::OnTranslucentInit() {
  icon_ = PixbufFromPng(context_.iconPng);
  if (icon_) {
    SetWindowIcon(icon_.get());
    // Message boxes and later windows of the program carry it too.
    gtk_window_set_default_icon(icon_.get());
  }
  AddTrayIcon();
}

bool CLauncherTranslucentDlg::OnInitDialog() {
  if (!CTranslucentDialog::OnInitDialog()) return false;
  if (frameState_.BeginHidden(startHidden_, WindowPosition())) {
    // Neither the window nor a taskbar entry shows until the tray icon is
    // used; the modal run does not show a window hidden here.
    SetTaskbarEntry(false);
    HideWindow();
  }
  return true;
}

void CLauncherTranslucentDlg::AddTrayIcon() {
  if (trayIcon_) return;
  const std::string tip = context_.config ? TrayTipText(context_.config->notityTitle) : "";
  trayIcon_ = GetDesktop().AddTrayIcon(
      context_.iconPng, tip, [this](TrayEvent event, ScreenPoint at) { OnTrayNotify(event, at); });
  // The same one item for panels that draw the icon's menu themselves.
  const std::string item = context_.config ? ToDisplayText(context_.config->notifyCloseTitle) : "";
  trayIcon_->SetMenu({item}, [this](int chosen) {
    if (chosen == 0) OnTrayExit();
  });
}

void CLauncherTranslucentDlg::RemoveTrayIcon() { trayIcon_.reset(); }

bool CLauncherTranslucentDlg::ConfirmExit(GtkWindow* owner) {
  return ::ConfirmExit(GetDesktop(), context_.config ? context_.config->closeMsg : "",
                       context_.executablePath, owner ? owner : GetWindow());
}

void CLauncherTranslucentDlg::OnTrayNotify(TrayEvent event, ScreenPoint at) {
  FrameStep step = frameState_.OnTrayEvent(event, IsWindowVisible());
  switch (step.action) {
    case FrameAction::kNothing:
      break;
    case FrameAction::kRestore:
      SetTaskbarEntry(true);
      MoveWindow(step.placement);
      ShowWindow();
      break;
    case FrameAction::kHide:
      HideWindow();
      break;
    case FrameAction::kShow:
      ShowWindow();
      break;
    case FrameAction::kShowExitMenu: {
      const std::string item = context_.config ? ToDisplayText(context_.config->notifyCloseTitle) : "";
      if (GetDesktop().ShowPopupMenu({item}, at) == 0) OnTrayExit();
      break;
    }
  }
}

void CLauncherTranslucentDlg::OnTrayExit() {
  if (!ConfirmExit()) return;
  RemoveTrayIcon();
  EndDialog(DialogResult::kOk);
}

bool CLauncherTranslucentDlg::PreTranslateKey(GdkEventKey* event) {
  const bool ctrl = event->state & GDK_CONTROL_MASK;
  const bool shift = event->state & GDK_SHIFT_MASK;
  const LauncherKey key = LauncherKeyFromGdk(event->keyval);
  if (FilterLauncherKey(key, ctrl, shift) == LauncherKeyAction::kDispatch) return false;
  // A page area has the key before the launcher discards it, as pages keep
  // their own shortcuts (Ctrl+C in a form, say). Any other control never
  // sees it: a focused button would take Shift+Space as a press.
  if (FocusedPageArea(GetWindow())) gtk_window_propagate_key_event(GetWindow(), event);
  return true;
}

void CLauncherTranslucentDlg::OnDestroy() { RemoveTrayIcon(); }
