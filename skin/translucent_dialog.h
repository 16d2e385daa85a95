#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "package/images.h"
#include "platform/desktop.h"
#include "platform/gobject_ptr.h"
#include "skin/render_listener.h"

class CStandardDialog;

enum class DialogResult { kNone = 0, kOk = 1, kCancel = 2 };

// The top-left corner of a width x height window centred in `workArea`
// (halves rounded toward zero).
ScreenPoint CenterInWorkArea(const ScreenRect& workArea, int width, int height);

// The artwork half of a translucent window pair: one borderless top-level
// window of the artwork's size that shows the artwork with its per-pixel
// alpha. The companion `CStandardDialog` lays its controls over the artwork
// in the same window; its background is transparent, so a left press on
// uncovered artwork drags the window (`dragToMove`). Pixels of alpha 0 are
// not part of the window: input passes through them, and where no
// compositor runs the window is cut to the artwork's outline instead.
//
// A derived class supplies the companion (`CreateStandardDialog`) and its own
// initialisation (`OnTranslucentInit`), then runs the pair with `DoModal`.
class CTranslucentDialog : public IRenderListener {
 public:
  CTranslucentDialog(Image backgroundImage, Desktop& desktop);
  ~CTranslucentDialog() override;
  CTranslucentDialog(const CTranslucentDialog&) = delete;
  CTranslucentDialog& operator=(const CTranslucentDialog&) = delete;

  // The modal run: creates the window pair, initialises it, shows it unless
  // it was hidden meanwhile, runs a main loop of its own until `EndDialog`,
  // then destroys the windows. Answers the result given to `EndDialog`
  // (kNone when the window could not be created).
  DialogResult DoModal();
  void EndDialog(DialogResult result);
  // A close request, as the window manager's close button sends it.
  void SendClose() { OnClose(); }

  // Draws the artwork again.
  void RenderLayeredWindow();
  void OnRenderRequest() override { RenderLayeredWindow(); }

  // The pair as a whole (the control layer is part of the same window).
  bool IsWindowVisible() const;
  void ShowWindow();
  void HideWindow();
  void MinimizeWindow();
  void MoveWindow(ScreenPoint topLeft);
  ScreenPoint WindowPosition() const;
  void SetWindowText(const std::string& text);
  void SetTaskbarEntry(bool shown);
  void SetWindowIcon(GdkPixbuf* icon);

  // Null while no window exists.
  GtkWindow* GetWindow() const { return window_ ? GTK_WINDOW(window_.get()) : nullptr; }
  // Where the companion's control layer goes: a GtkFixed of the artwork's size.
  GtkFixed* GetControlHost() const { return controlHost_ ? GTK_FIXED(controlHost_.get()) : nullptr; }
  Desktop& GetDesktop() const { return desktop_; }
  const Image& GetBackgroundImage() const { return backgroundImage; }
  CStandardDialog* GetStandardDialog() const { return standardDialog.get(); }

 protected:
  // The companion control layer, or null for none. Called once while the
  // window is created, before `OnInitDialog`.
  virtual std::unique_ptr<CStandardDialog> CreateStandardDialog() = 0;
  // The derived class's own initialisation, before the first render.
  virtual void OnTranslucentInit() = 0;
  // Runs `OnTranslucentInit` and renders; false ends the modal run.
  virtual bool OnInitDialog();
  // Sees every key press of the window before the focused control does;
  // true when the key is used up.
  virtual bool PreTranslateKey(GdkEventKey* event);
  // A close request ends the modal run with kCancel.
  virtual void OnClose();
  // The window is about to be destroyed.
  virtual void OnDestroy() {}

  Image backgroundImage;
  bool dragToMove = true;
  bool centerOnCreate = true;
  // The title the window gets when created.
  std::string windowText;
  std::unique_ptr<CStandardDialog> standardDialog;

 private:
  bool Create();
  void Destroy();
  void UpdateShape();

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnHostAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static void OnCompositedChanged(GdkScreen* screen, gpointer self);

  Desktop& desktop_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> controlHost_;
  cairo_surface_t* artwork_ = nullptr;
  cairo_region_t* artworkRegion_ = nullptr;
  GMainLoop* loop_ = nullptr;
  DialogResult result_ = DialogResult::kNone;
  bool ended_ = false;
  bool visibleWanted_ = true;
  bool showTaskbarEntry_ = true;
  ScreenPoint position_;
  gulong compositedHandler_ = 0;
};
