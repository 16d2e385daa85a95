/*
 * Runs a GTK window as a blocking call: DoModal creates it, connects its handlers and runs a
 * nested main loop, which EndDialog quits from inside a callback. The `ended_` flag carries the
 * request when no loop exists yet, so ending during initialisation skips the loop. The title and
 * taskbar entry are also kept in fields, so they can be set before the window exists.
 */
#include "skin/gtk/modal_window.h"

CModalWindow::CModalWindow(Desktop& desktop) : desktop_(desktop) {}

CModalWindow::~CModalWindow() {
  // The modal run always destroys its window before it returns; this only
  // guards against a window left over by a run that never finished.
  if (GtkWidget* window = window_.get()) {
    // The OnDestroy and ReleaseWindow hooks are not called here, as the derived part of the object
    // is already gone.
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(window);
  }
}

DialogResult CModalWindow::DoModal() {
  if (window_) return DialogResult::kNone;
  ended_ = false;
  result_ = DialogResult::kNone;
  visibleWanted_ = true;
  GtkWidget* window = CreateWindow();
  if (!window) return DialogResult::kNone;
  window_ = GObjectPtr<GtkWidget>::Ref(window);
  gtk_window_set_title(GTK_WINDOW(window), windowText.c_str());
  SetTaskbarEntry(showTaskbarEntry_);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  // A false return leaves `result_` alone: kNone, unless initialisation itself called EndDialog
  // with a result.
  if (!OnInitDialog()) ended_ = true;
  if (!ended_) {
    // After a HideWindow during initialisation the loop runs with the window hidden, until
    // ShowWindow.
    if (visibleWanted_) gtk_widget_show(window);
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
  }
  Destroy();
  return result_;
}

void CModalWindow::EndDialog(DialogResult result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  if (loop_) g_main_loop_quit(loop_);
}

void CModalWindow::Destroy() {
  if (!window_) return;
  // Both hooks run while `window_` is still set, so overrides can reach the window.
  OnDestroy();
  ReleaseWindow();
  GtkWidget* window = window_.get();
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(window);
  window_.reset();
}

bool CModalWindow::IsWindowVisible() const {
  return window_ && gtk_widget_get_visible(window_.get());
}

void CModalWindow::ShowWindow() {
  visibleWanted_ = true;
  if (window_) gtk_widget_show(window_.get());
}

void CModalWindow::HideWindow() {
  visibleWanted_ = false;
  if (window_) gtk_widget_hide(window_.get());
}

void CModalWindow::MinimizeWindow() {
  if (window_) gtk_window_iconify(GTK_WINDOW(window_.get()));
}

void CModalWindow::SetWindowText(const std::string& text) {
  windowText = text;
  if (window_) gtk_window_set_title(GTK_WINDOW(window_.get()), text.c_str());
}

void CModalWindow::SetTaskbarEntry(bool shown) {
  showTaskbarEntry_ = shown;
  if (!window_) return;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_.get()), !shown);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_.get()), !shown);
}

// Unlike the title, the icon is not remembered: without a window the call does nothing.
void CModalWindow::SetWindowIcon(GdkPixbuf* icon) {
  if (window_) gtk_window_set_icon(GTK_WINDOW(window_.get()), icon);
}

gboolean CModalWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  try {
    return static_cast<CModalWindow*>(self)->PreTranslateKey(event);
  } catch (...) {
    // An exception must not unwind through GTK's C code; FALSE lets the key go on to the focused
    // control.
    return FALSE;
  }
}

gboolean CModalWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  try {
    static_cast<CModalWindow*>(self)->OnClose();
  } catch (...) {
  }
  return TRUE;  // the modal run destroys the window when it ends
}
