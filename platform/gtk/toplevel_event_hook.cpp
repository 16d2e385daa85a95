#include "platform/gtk/toplevel_event_hook.h"

ToplevelEventHook::ToplevelEventHook(GtkWidget* toplevel, Filter filter)
    : toplevel_(toplevel), filter_(std::move(filter)) {
  gdk_event_handler_set(Dispatch, this, nullptr);
}

ToplevelEventHook::~ToplevelEventHook() {
  // GTK's own dispatch takes over again.
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
}

bool ToplevelEventHook::Concerns(GdkEvent* event) const {
  GdkWindow* window = event->any.window;
  GdkWindow* own = gtk_widget_get_window(toplevel_);
  if (!window || !own || gdk_window_get_toplevel(window) != own) return false;
  // A grab (a modal message box, a popup menu) means the window is not
  // taking input now; GTK decides what happens to the event.
  GtkWidget* grab = gtk_grab_get_current();
  return !grab || gtk_widget_get_toplevel(grab) == toplevel_;
}

void ToplevelEventHook::Dispatch(GdkEvent* event, gpointer data) {
  auto* hook = static_cast<ToplevelEventHook*>(data);
  bool used = false;
  try {
    used = hook->Concerns(event) && hook->filter_ && hook->filter_(event);
  } catch (...) {
    used = false;
  }
  if (!used) gtk_main_do_event(event);
}
