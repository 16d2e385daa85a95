#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"

enum class DialogResult { kNone = 0, kOk = 1, kCancel = 2 };

// A top-level window run modally, as both of the program's windows are: the
// modal run creates the window, initialises it, shows it unless it was
// hidden meanwhile, runs a main loop of its own until `EndDialog`, then
// destroys the window. Key presses reach `PreTranslateKey` before the
// focused control, and the desktop's close request reaches `OnClose`.
class CModalWindow {
 public:
  explicit CModalWindow(Desktop& desktop);
  virtual ~CModalWindow();
  CModalWindow(const CModalWindow&) = delete;
  CModalWindow& operator=(const CModalWindow&) = delete;

  // Answers the result given to `EndDialog` (kNone when the window could not
  // be created).
  DialogResult DoModal();
  // Ends the modal run once control is back in its main loop; later calls
  // change nothing.
  void EndDialog(DialogResult result);
  bool IsEnding() const { return ended_; }
  // A close request, as the desktop's close (Alt+F4, a taskbar) sends it.
  void SendClose() { OnClose(); }

  bool IsWindowVisible() const;
  void ShowWindow();
  void HideWindow();
  void MinimizeWindow();
  void SetWindowText(const std::string& text);
  void SetTaskbarEntry(bool shown);
  void SetWindowIcon(GdkPixbuf* icon);

  // Null while no window exists.
  GtkWindow* GetWindow() const { return window_ ? GTK_WINDOW(window_.get()) : nullptr; }
  Desktop& GetDesktop() const { return desktop_; }

 protected:
  // Makes the top-level window, not yet shown; null when it cannot be made.
  // The base gives it its title and taskbar entry and connects keys and
  // close requests.
  virtual GtkWidget* CreateWindow() = 0;
  // The window's own initialisation; false ends the modal run at once.
  virtual bool OnInitDialog() { return true; }
  // Sees every key press of the window before the focused control does;
  // true when the key is used up.
  virtual bool PreTranslateKey(GdkEventKey* /*event*/) { return false; }
  // A close request ends the modal run with kCancel.
  virtual void OnClose() { EndDialog(DialogResult::kCancel); }
  // The window is about to be destroyed.
  virtual void OnDestroy() {}
  // After `OnDestroy`, while the window still exists: the derived window
  // lets go of what it made with it (handlers, surfaces).
  virtual void ReleaseWindow() {}

  // The title the window gets when created.
  std::string windowText;

 private:
  void Destroy();

  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);

  Desktop& desktop_;
  GObjectPtr<GtkWidget> window_;
  GMainLoop* loop_ = nullptr;
  DialogResult result_ = DialogResult::kNone;
  bool ended_ = false;
  bool visibleWanted_ = true;
  bool showTaskbarEntry_ = true;
};
