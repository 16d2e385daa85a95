#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "package/images.h"
#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"
#include "skin/button_painter.h"
#include "skin/skin_button_state.h"

// The image button of both windows: drawn from its normal, pressed and
// optional hover bitmaps (copied opaque and unscaled from their top-left
// corners), with an optional caption in `captionColor` centred on one line
// in the desktop's menu font, and an optional tooltip. A press opens the
// button's link address at once; a release over the button reports the
// click with the button's id.
class CxSkinButton {
 public:
  // Configured colours are 0x00BBGGRR.
  static constexpr uint32_t kDefaultCaptionColor = 0x000000;
  // Drawn where a state has no bitmap.
  static constexpr uint32_t kButtonFaceColor = kSkinButtonFaceColor;

  // `desktop` opens the link address.
  explicit CxSkinButton(Desktop& desktop);
  ~CxSkinButton();
  CxSkinButton(const CxSkinButton&) = delete;
  CxSkinButton& operator=(const CxSkinButton&) = delete;

  // Creates the shown button with `caption` (UTF-8) at `rect` of `parent`
  // (a GtkFixed or GtkLayout); `onCommand` receives `id` for every click.
  bool Create(const std::string& caption, const ScreenRect& rect, GtkWidget* parent, int id,
              std::function<void(int id)> onCommand);
  // Moves and sizes the button within its parent.
  void MoveTo(const ScreenRect& rect);
  void Show(bool visible);

  // Takes the bitmaps; an empty one means none. Does not resize the button.
  void SetSkin(Bitmap normal, Bitmap pressed, Bitmap hover = {});
  // The configured address (bytes as configured); ";" is stored as "&".
  void SetLinkUrl(const std::string& url) { state_.SetLinkUrl(url); }
  const std::string& GetLinkUrl() const { return state_.LinkUrl(); }
  // Answers the previous colour.
  uint32_t SetCaptionColor(uint32_t color);
  void SetToolTipText(const std::string& text);

  // The caller's own tags, stored and returned unchanged.
  void SetButtonType(uint8_t type) { buttonType_ = type; }
  uint8_t GetButtonType() const { return buttonType_; }
  void SetButtonIndex(int32_t index) { buttonIndex_ = index; }
  int32_t GetButtonIndex() const { return buttonIndex_; }

  GtkWidget* GetWidget() const { return widget_.get(); }
  int GetControlId() const { return id_; }
  const SkinButtonState& GetState() const { return state_; }

 private:
  void Apply(const SkinButtonEffects& effects);
  void Draw(cairo_t* cr);
  bool IsOver(double x, double y) const;

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);

  Desktop& desktop_;
  GObjectPtr<GtkWidget> widget_;
  std::string caption_;
  int id_ = 0;
  std::function<void(int)> onCommand_;
  cairo_surface_t* normalImage_ = nullptr;
  cairo_surface_t* pressedImage_ = nullptr;
  cairo_surface_t* hoverImage_ = nullptr;
  uint32_t captionColor_ = kDefaultCaptionColor;
  uint8_t buttonType_ = 0;
  int32_t buttonIndex_ = 0;
  SkinButtonState state_;
};
