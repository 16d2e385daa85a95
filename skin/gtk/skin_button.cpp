/*
 * Turns GTK input on a drawing area into a button: the input handlers feed their events to
 * `state_`, and Apply carries out the effects it answers, which are a repaint, opening the link
 * and reporting the click. Draw asks the same state which face to show. The pictures and caption
 * colour may be set before or after Create, while MoveTo, Show and SetToolTipText do nothing until
 * the widget exists.
 */
#include "skin/gtk/skin_button.h"

#include "package/text_encoding.h"
#include "platform/gtk/child_placement.h"
#include "skin/bitmap_surface.h"
#include "skin/button_painter.h"

namespace {

// Takes over the caller's reference to `surface` and drops the one the slot held; null just
// empties the slot.
void Replace(cairo_surface_t** slot, cairo_surface_t* surface) {
  if (*slot) cairo_surface_destroy(*slot);
  *slot = surface;
}

}  // namespace

CxSkinButton::CxSkinButton(Desktop& desktop) : desktop_(desktop) {}

CxSkinButton::~CxSkinButton() {
  if (GtkWidget* widget = widget_.get()) {
    // Disconnected first, so that no signal sent during the destruction calls into a button that
    // is going away.
    g_signal_handlers_disconnect_by_data(widget, this);
    gtk_widget_destroy(widget);
  }
  Replace(&normalImage_, nullptr);
  Replace(&pressedImage_, nullptr);
  Replace(&hoverImage_, nullptr);
}

// Works once per object: with a widget already made, or a parent that is null or no container, it
// answers false and changes nothing.
bool CxSkinButton::Create(const std::string& caption, const ScreenRect& rect, GtkWidget* parent,
                          int id, std::function<void(int)> onCommand) {
  if (widget_ || !parent || !GTK_IS_CONTAINER(parent)) return false;
  caption_ = caption;
  id_ = id;
  onCommand_ = std::move(onCommand);
  GtkWidget* widget = gtk_drawing_area_new();
  widget_ = GObjectPtr<GtkWidget>::Take(widget);
  gtk_widget_set_size_request(widget, rect.width, rect.height);
  // A drawing area takes no focus by default; without this the space key would not reach the
  // button.
  gtk_widget_set_can_focus(widget, TRUE);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(widget, "enter-notify-event", G_CALLBACK(OnEnter), this);
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(OnFocusOut), this);
  // Press and release share one handler, which tells them apart by the event's type.
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(widget, "key-release-event", G_CALLBACK(OnKey), this);
  PutChild(parent, widget, rect.x, rect.y);
  gtk_widget_show(widget);
  return true;
}

void CxSkinButton::SetSkin(Bitmap normal, Bitmap pressed, Bitmap hover) {
  Replace(&normalImage_, OpaqueSurface(normal).release());
  Replace(&pressedImage_, OpaqueSurface(pressed).release());
  Replace(&hoverImage_, OpaqueSurface(hover).release());
  if (widget_) gtk_widget_queue_draw(widget_.get());
}

uint32_t CxSkinButton::SetCaptionColor(uint32_t color) {
  uint32_t previous = captionColor_;
  captionColor_ = color;
  if (widget_) gtk_widget_queue_draw(widget_.get());
  return previous;
}

void CxSkinButton::SetToolTipText(const std::string& text) {
  if (widget_) gtk_widget_set_tooltip_text(widget_.get(), text.c_str());
}

bool CxSkinButton::IsOver(double x, double y) const {
  GtkWidget* widget = widget_.get();
  return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(widget) &&
         y < gtk_widget_get_allocated_height(widget);
}

void CxSkinButton::Apply(const SkinButtonEffects& effects) {
  // The repaint is queued before the callback runs, so a callback with a main loop of its own,
  // such as a modal window, still lets the button show its new face.
  if (effects.redraw) gtk_widget_queue_draw(widget_.get());
  if (effects.openLink) desktop_.OpenAddress(ToDisplayText(state_.LinkUrl()));
  if (effects.click && onCommand_) onCommand_(id_);
}

void CxSkinButton::Draw(cairo_t* cr) {
  GtkWidget* widget = widget_.get();
  SkinButtonLook look;
  look.width = gtk_widget_get_allocated_width(widget);
  look.height = gtk_widget_get_allocated_height(widget);
  // kPlain leaves `face` null, which makes the painter fall back to the plain button colour.
  switch (state_.Face(normalImage_, pressedImage_, hoverImage_)) {
    case SkinFace::kNormal: look.face = normalImage_; break;
    case SkinFace::kPressed: look.face = pressedImage_; break;
    case SkinFace::kHover: look.face = hoverImage_; break;
    case SkinFace::kPlain: break;
  }
  look.caption = caption_;
  look.captionColor = captionColor_;
  look.pushed = state_.Pushed();
  // The caption is set in the desktop's font for widgets, as GTK's settings
  // give it.
  PangoContext* text = gtk_widget_get_pango_context(widget);
  PaintSkinButton(cr, look, text, pango_context_get_font_description(text));
}

// Exceptions must not unwind through GTK's C code, so each handler here swallows them and still
// gives GTK a definite answer.
gboolean CxSkinButton::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  try {
    static_cast<CxSkinButton*>(self)->Draw(cr);
  } catch (...) {
  }
  return TRUE;
}

// A left press is used up even if handling it fails; passed on, it could reach the window behind,
// where a translucent dialog starts a move drag.
gboolean CxSkinButton::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  if (event->button != 1) return FALSE;
  // The second press of a double-click arrives as a press of its own; the
  // extra double-click event adds nothing.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    // With the focus here, the space key works on the button next, and a later loss of focus
    // reaches OnFocusOut.
    gtk_widget_grab_focus(widget);
    button->Apply(button->state_.Pressed());
  } catch (...) {
  }
  return TRUE;
}

// GTK sends the release to the widget that got the press, even with the pointer outside by then,
// so the position is checked: on an 80 x 30 button a release at (90, 10) counts as not over.
gboolean CxSkinButton::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button != 1) return FALSE;
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    button->Apply(button->state_.Released(button->IsOver(event->x, event->y)));
  } catch (...) {
  }
  return TRUE;
}

// While the button is held, motion keeps arriving from outside its bounds, so this handler tells
// the state when the pointer slides off and back on.
gboolean CxSkinButton::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    button->Apply(button->state_.PointerMoved(button->IsOver(event->x, event->y)));
  } catch (...) {
  }
  return FALSE;
}

gboolean CxSkinButton::OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  // Crossings that grabs make up, and those while the button is held, say
  // nothing the motion events do not.
  if (event->mode != GDK_CROSSING_NORMAL) return FALSE;
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    if (button->state_.MouseDown()) return FALSE;
    button->Apply(button->state_.PointerMoved(button->IsOver(event->x, event->y)));
  } catch (...) {
  }
  return FALSE;
}

gboolean CxSkinButton::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    // During a hold the leave is ignored, because OnMotion already reports the pointer as not
    // over.
    if (!button->state_.MouseDown()) button->Apply(button->state_.PointerLeft());
  } catch (...) {
  }
  return FALSE;
}

gboolean CxSkinButton::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    // Once the focus is gone, the release of a held space key goes to another widget, so the state
    // has to hear of the loss here.
    button->Apply(button->state_.FocusLost());
  } catch (...) {
  }
  return FALSE;
}

gboolean CxSkinButton::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) return FALSE;
  try {
    auto* button = static_cast<CxSkinButton*>(self);
    // Key repeat sends further presses while space is held, and each of them is passed to
    // SpacePressed.
    button->Apply(event->type == GDK_KEY_PRESS ? button->state_.SpacePressed()
                                               : button->state_.SpaceReleased());
  } catch (...) {
  }
  return TRUE;
}

void CxSkinButton::MoveTo(const ScreenRect& rect) {
  GtkWidget* widget = widget_.get();
  if (!widget) return;
  MoveChild(widget, rect.x, rect.y);
  // The new size takes effect at the next layout; until then Draw and IsOver work with the old
  // allocation.
  gtk_widget_set_size_request(widget, rect.width, rect.height);
}

// Hiding before Create has no lasting effect, as Create shows the widget.
void CxSkinButton::Show(bool visible) {
  if (widget_) gtk_widget_set_visible(widget_.get(), visible);
}
