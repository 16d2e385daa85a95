#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "package/images.h"
#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"
#include "skin/gtk/modal_window.h"
#include "skin/render_listener.h"

class CStandardDialog;

// The artwork half of a translucent window pair: one borderless top-level
// window of the artwork's size that shows the artwork with its per-pixel
// alpha. The companion `CStandardDialog` lays its controls over the artwork
// in the same window; its background is transparent, so a left press on
// uncovered artwork drags the window (`dragToMove`). Pixels of alpha 0 are
// not part of the window: input passes through them, and where no
// compositor runs the window is cut to the artwork's outline instead.
//
// Where the artwork at the desktop's scale would not fit the work area (scale
// 2 on a 1080p screen), the window is shown at the largest whole scale at
// which it fits, down to one artwork pixel per screen pixel.
//
// A derived class supplies the companion (`CreateStandardDialog`) and its own
// initialisation (`OnTranslucentInit`), then runs the pair with `DoModal`.
class CTranslucentDialog : public CModalWindow, public IRenderListener {
 public:
  CTranslucentDialog(Image backgroundImage, Desktop& desktop);
  ~CTranslucentDialog() override;
  CTranslucentDialog(const CTranslucentDialog&) = delete;
  CTranslucentDialog& operator=(const CTranslucentDialog&) = delete;

  // Draws the artwork again.
  void RenderLayeredWindow();
  void OnRenderRequest() override { RenderLayeredWindow(); }

  // The pair as a whole (the control layer is part of the same window).
  void MoveWindow(ScreenPoint topLeft);
  ScreenPoint WindowPosition() const;

  // Where the companion's control layer goes: a GtkFixed of the artwork's size.
  GtkFixed* GetControlHost() const { return controlHost_ ? GTK_FIXED(controlHost_.get()) : nullptr; }
  const Image& GetBackgroundImage() const { return backgroundImage; }
  CStandardDialog* GetStandardDialog() const { return standardDialog.get(); }

 protected:
  // The companion control layer, or null for none. Called once while the
  // window is created, before `OnInitDialog`.
  virtual std::unique_ptr<CStandardDialog> CreateStandardDialog() = 0;
  // The derived class's own initialisation, before the first render.
  virtual void OnTranslucentInit() = 0;
  // Runs `OnTranslucentInit` and renders; the companion hears of the first
  // frame on the screen.
  bool OnInitDialog() override;

  Image backgroundImage;
  bool dragToMove = true;
  bool centerOnCreate = true;
  std::unique_ptr<CStandardDialog> standardDialog;

 private:
  GtkWidget* CreateWindow() override;
  void ReleaseWindow() override;
  void UpdateShape();
  // Lowers the display's scale while the window lives, where the artwork
  // would not fit the work area at the desktop's own.
  void FitDisplayScale();

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnFirstDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnFirstFrameIdle(gpointer self);
  static gboolean OnFirstFrameTimeout(gpointer self);
  // Tells the companion once that the first frame is on the screen.
  void FirstFrameShown();
  void StopFirstFrameWatch();
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnHostAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static void OnCompositedChanged(GdkScreen* screen, gpointer self);

  GtkWidget* window_ = nullptr;  // while it exists; the base owns it
  GObjectPtr<GtkWidget> controlHost_;
  cairo_surface_t* artwork_ = nullptr;
  cairo_region_t* artworkRegion_ = nullptr;
  ScreenPoint position_;
  gulong compositedHandler_ = 0;
  gulong firstDrawHandler_ = 0;
  guint firstFrameIdle_ = 0;
  guint firstFrameTimer_ = 0;
  int desktopScale_ = 0;  // the scale to give back when the window goes; 0: none
  bool drawn_ = false;
  bool firstFrameShown_ = false;
};
