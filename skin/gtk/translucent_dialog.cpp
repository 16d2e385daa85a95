#include "skin/gtk/translucent_dialog.h"

#include <vector>

#include "skin/alpha_region.h"
#include "skin/artwork_painter.h"
#include "skin/artwork_scale.h"
#include "skin/gtk/standard_dialog.h"
// Last: Xlib's macros (None, Status) would clash with names above.
#include <gdk/gdkx.h>

namespace {

// How long the companion waits for a first frame that does not come (a
// window the desktop keeps from drawing).
constexpr guint kFirstFrameWaitMs = 1000;

cairo_region_t* RegionOf(const std::vector<RegionRect>& rects) {
  std::vector<cairo_rectangle_int_t> cairoRects;
  cairoRects.reserve(rects.size());
  for (const RegionRect& r : rects) cairoRects.push_back({r.x, r.y, r.width, r.height});
  return cairo_region_create_rectangles(cairoRects.data(), static_cast<int>(cairoRects.size()));
}

// Adds the place of every shown control of the layers in `host` (GtkFixed
// children, in window coordinates as the layers sit at the origin).
void AddControls(GtkWidget* host, cairo_region_t* region) {
  GList* layers = gtk_container_get_children(GTK_CONTAINER(host));
  for (GList* l = layers; l; l = l->next) {
    GtkWidget* layer = GTK_WIDGET(l->data);
    if (!gtk_widget_get_visible(layer) || !GTK_IS_FIXED(layer)) continue;
    GList* controls = gtk_container_get_children(GTK_CONTAINER(layer));
    for (GList* c = controls; c; c = c->next) {
      GtkWidget* control = GTK_WIDGET(c->data);
      if (!gtk_widget_get_visible(control)) continue;
      int x = 0, y = 0;
      gtk_container_child_get(GTK_CONTAINER(layer), control, "x", &x, "y", &y, nullptr);
      // GtkFixed gives each child its minimum size.
      GtkRequisition size;
      gtk_widget_get_preferred_size(control, &size, nullptr);
      cairo_rectangle_int_t rect{x, y, size.width, size.height};
      cairo_region_union_rectangle(region, &rect);
    }
    g_list_free(controls);
  }
  g_list_free(layers);
}

}  // namespace

CTranslucentDialog::CTranslucentDialog(Image image, Desktop& desktop)
    : CModalWindow(desktop), backgroundImage(std::move(image)) {}

CTranslucentDialog::~CTranslucentDialog() {
  // The companion goes before the artwork it was laid over.
  standardDialog.reset();
}

GtkWidget* CTranslucentDialog::CreateWindow() {
  const int width = backgroundImage.width, height = backgroundImage.height;
  if (width <= 0 || height <= 0 ||
      backgroundImage.pixels.size() != static_cast<size_t>(width) * height) {
    return nullptr;
  }
  FitDisplayScale();
  position_ =
      centerOnCreate ? CenterInWorkArea(GetDesktop().WorkArea(), width, height) : ScreenPoint{};

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = window;
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  // The window is the artwork's size whatever its controls ask for. A window
  // made non-resizable would follow its content's natural size, and a web
  // view's natural size is its page's, so a page area could grow the window
  // beyond the artwork; equal minimum and maximum sizes pin it instead.
  GdkGeometry artworkSize{};
  artworkSize.min_width = artworkSize.max_width = width;
  artworkSize.min_height = artworkSize.max_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &artworkSize,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_widget_set_app_paintable(window, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window);
  // An RGBA visual lets a compositor blend the artwork's soft edges; one is
  // offered with or without a compositor.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  gtk_window_move(GTK_WINDOW(window), position_.x, position_.y);

  GtkWidget* host = gtk_fixed_new();
  controlHost_ = GObjectPtr<GtkWidget>::Take(host);
  gtk_widget_set_size_request(host, width, height);
  gtk_container_add(GTK_CONTAINER(window), host);
  gtk_widget_show(host);

  // The surface draws straight from the artwork's pixels.
  artwork_ = ArtworkSurface(backgroundImage).release();
  artworkRegion_ = RegionOf(VisibleRegionRects(backgroundImage));

  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(window, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect_after(host, "size-allocate", G_CALLBACK(OnHostAllocated), this);
  compositedHandler_ =
      g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), this);

  standardDialog = CreateStandardDialog();
  if (standardDialog) standardDialog->CreateAndShow();
  UpdateShape();
  return window;
}

void CTranslucentDialog::FitDisplayScale() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  const int desktopScale = gdk_window_get_scale_factor(gdk_get_default_root_window());
  const int scale = ArtworkWindowScale(desktopScale, backgroundImage.width,
                                       backgroundImage.height, GetDesktop().WorkArea());
  if (scale == desktopScale) return;
  // GTK on X11 has one scale for all the windows of a display. While this
  // window lives it is the only one that matters (the launcher runs alone),
  // so the display's scale is lowered until it goes; the artwork, the
  // controls laid over it and their hit tests all stay in the same
  // coordinates.
  gdk_x11_display_set_window_scale(display, scale);
  desktopScale_ = desktopScale;
}

void CTranslucentDialog::ReleaseWindow() {
  if (desktopScale_) {
    // Hidden first, so that the window does not show at the desktop's scale
    // on its way out.
    gtk_widget_hide(window_);
    gdk_x11_display_set_window_scale(gdk_display_get_default(), desktopScale_);
    desktopScale_ = 0;
  }
  StopFirstFrameWatch();
  if (standardDialog) standardDialog->OnDestroy();
  g_signal_handlers_disconnect_by_data(controlHost_.get(), this);
  if (compositedHandler_) {
    g_signal_handler_disconnect(gtk_widget_get_screen(window_), compositedHandler_);
    compositedHandler_ = 0;
  }
  controlHost_.reset();
  window_ = nullptr;
  if (artwork_) cairo_surface_destroy(artwork_);
  artwork_ = nullptr;
  if (artworkRegion_) cairo_region_destroy(artworkRegion_);
  artworkRegion_ = nullptr;
}

bool CTranslucentDialog::OnInitDialog() {
  OnTranslucentInit();
  RenderLayeredWindow();
  // A shown window's first frame comes with its first draw. A window that
  // starts hidden has none to wait for, which the first idle turn tells
  // (the modal run shows the window, or not, before it runs). A window the
  // desktop never lets draw must not keep its companion waiting either.
  firstFrameShown_ = false;
  drawn_ = false;
  firstDrawHandler_ = g_signal_connect_after(window_, "draw", G_CALLBACK(OnFirstDraw), this);
  firstFrameIdle_ = g_idle_add(OnFirstFrameIdle, this);
  firstFrameTimer_ = g_timeout_add(kFirstFrameWaitMs, OnFirstFrameTimeout, this);
  return true;
}

gboolean CTranslucentDialog::OnFirstDraw(GtkWidget*, cairo_t*, gpointer self) {
  auto* dialog = static_cast<CTranslucentDialog*>(self);
  dialog->drawn_ = true;
  // The frame is complete only when the whole paint has run: the companion
  // hears of it from the next idle turn.
  if (!dialog->firstFrameIdle_) dialog->firstFrameIdle_ = g_idle_add(OnFirstFrameIdle, self);
  return FALSE;
}

gboolean CTranslucentDialog::OnFirstFrameIdle(gpointer self) {
  auto* dialog = static_cast<CTranslucentDialog*>(self);
  dialog->firstFrameIdle_ = 0;
  // Shown but not drawn yet: the draw comes back here.
  if (!dialog->drawn_ && gtk_widget_get_visible(dialog->window_)) return G_SOURCE_REMOVE;
  dialog->FirstFrameShown();
  return G_SOURCE_REMOVE;
}

gboolean CTranslucentDialog::OnFirstFrameTimeout(gpointer self) {
  auto* dialog = static_cast<CTranslucentDialog*>(self);
  dialog->firstFrameTimer_ = 0;
  dialog->FirstFrameShown();
  return G_SOURCE_REMOVE;
}

void CTranslucentDialog::FirstFrameShown() {
  if (firstFrameShown_ || !window_) return;
  firstFrameShown_ = true;
  StopFirstFrameWatch();
  // The frame is on the screen before anything slow starts: the display
  // server has drawn it once it answers.
  gdk_display_sync(gtk_widget_get_display(window_));
  if (standardDialog) standardDialog->OnFirstFrameShown();
}

void CTranslucentDialog::StopFirstFrameWatch() {
  if (firstFrameIdle_) g_source_remove(firstFrameIdle_);
  firstFrameIdle_ = 0;
  if (firstFrameTimer_) g_source_remove(firstFrameTimer_);
  firstFrameTimer_ = 0;
  if (firstDrawHandler_ && window_) g_signal_handler_disconnect(window_, firstDrawHandler_);
  firstDrawHandler_ = 0;
}

void CTranslucentDialog::RenderLayeredWindow() {
  if (window_) gtk_widget_queue_draw(window_);
}

void CTranslucentDialog::MoveWindow(ScreenPoint topLeft) {
  position_ = topLeft;
  if (window_) gtk_window_move(GTK_WINDOW(window_), topLeft.x, topLeft.y);
}

ScreenPoint CTranslucentDialog::WindowPosition() const {
  if (!window_) return position_;
  ScreenPoint at;
  gtk_window_get_position(GTK_WINDOW(window_), &at.x, &at.y);
  return at;
}

void CTranslucentDialog::UpdateShape() {
  if (!window_ || !artworkRegion_) return;
  cairo_region_t* region = cairo_region_copy(artworkRegion_);
  // Controls are part of the window wherever they lie, artwork or not.
  AddControls(controlHost_.get(), region);
  GtkWidget* window = window_;
  gtk_widget_input_shape_combine_region(window, region);
  // A compositor blends the transparent parts away; without one they would
  // show black, so the window is cut to the visible outline.
  bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window));
  gtk_widget_shape_combine_region(window, composited ? nullptr : region);
  cairo_region_destroy(region);
}

gboolean CTranslucentDialog::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* dialog = static_cast<CTranslucentDialog*>(self);
  if (!dialog->artwork_) return FALSE;
  PaintArtwork(cr, dialog->artwork_);
  return FALSE;  // the controls draw over the artwork
}

gboolean CTranslucentDialog::OnButtonPress(GtkWidget* widget, GdkEventButton* event,
                                           gpointer self) {
  auto* dialog = static_cast<CTranslucentDialog*>(self);
  // Presses reach the window only where no control took them: on artwork.
  if (!dialog->dragToMove || event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<int>(event->button),
                             static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                             event->time);
  return TRUE;
}

void CTranslucentDialog::OnHostAllocated(GtkWidget*, GdkRectangle*, gpointer self) {
  static_cast<CTranslucentDialog*>(self)->UpdateShape();
}

void CTranslucentDialog::OnCompositedChanged(GdkScreen*, gpointer self) {
  static_cast<CTranslucentDialog*>(self)->UpdateShape();
}
