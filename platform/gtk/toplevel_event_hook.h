#pragma once

#include <gtk/gtk.h>

#include <functional>

// Sees every input event of one top-level window and of everything inside
// it (a web view included) before GTK hands the event to any widget, as a
// window's message pre-translation does elsewhere. GTK delivers a button
// press to the innermost widget first and only then to its parents, so a
// handler on the window itself comes too late to keep a press from a web
// page; this hook sits in front of GTK's own event dispatch instead.
//
// One hook at a time per process (GDK has one event handler). Events of
// other windows, and every event while another window holds a grab (a
// message box, a menu), pass untouched.
class ToplevelEventHook {
 public:
  // Answers true when the event is used up; GTK never sees it then.
  using Filter = std::function<bool(GdkEvent* event)>;

  ToplevelEventHook(GtkWidget* toplevel, Filter filter);
  ~ToplevelEventHook();
  ToplevelEventHook(const ToplevelEventHook&) = delete;
  ToplevelEventHook& operator=(const ToplevelEventHook&) = delete;

 private:
  static void Dispatch(GdkEvent* event, gpointer self);
  bool Concerns(GdkEvent* event) const;

  GtkWidget* toplevel_;
  Filter filter_;
};
