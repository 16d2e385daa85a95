#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "package/images.h"
#include "platform/desktop.h"
#include "skin/skin_button_state.h"
#include "skin/win32/gdi_bitmap.h"

// The image button of both windows: an owner-drawn push button (BS_OWNERDRAW)
// drawn from its normal, pressed and optional hover bitmaps (copied opaque
// and unscaled from their top-left corners), with an optional caption in
// `captionColor` centred on one line in the system's menu font, and an
// optional tooltip. A press hands the button's link address to the link
// callback at once; a release over the button sends the parent the
// ordinary BN_CLICKED command with the button's id.
//
// Hover, press and release go through the shared `SkinButtonState`; the
// platform's pushed state (BM_GETSTATE) follows it. The parent reflects
// WM_DRAWITEM to the button (`kReflectedDrawItem`, as `CStandardDialog`
// does).
class CxSkinButton {
 public:
  // Receives the link address (UTF-8) the moment the button is pressed.
  using LinkHandler = std::function<void(const std::string& address)>;

  CxSkinButton() = default;
  ~CxSkinButton();
  CxSkinButton(const CxSkinButton&) = delete;
  CxSkinButton& operator=(const CxSkinButton&) = delete;

  // Creates the shown button with `caption` (UTF-8) at `rect` of `parent`'s
  // client area, with control id `id`.
  bool Create(const std::string& caption, const ScreenRect& rect, HWND parent, int id);
  void MoveTo(const ScreenRect& rect);
  void Show(bool visible);

  // Takes the bitmaps; an empty one means none. Does not resize the button.
  void SetSkin(const Bitmap& normal, const Bitmap& pressed, const Bitmap& hover = {});
  // The configured address (bytes as configured); ";" is stored as "&".
  void SetLinkUrl(const std::string& url) { state_.SetLinkUrl(url); }
  const std::string& GetLinkUrl() const { return state_.LinkUrl(); }
  void SetLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
  // Configured colours are 0x00BBGGRR; answers the previous colour.
  COLORREF SetCaptionColor(COLORREF color);
  void SetToolTipText(const std::string& text);

  // The caller's own tags, stored and returned unchanged.
  void SetButtonType(uint8_t type) { buttonType_ = type; }
  uint8_t GetButtonType() const { return buttonType_; }
  void SetButtonIndex(int32_t index) { buttonIndex_ = index; }
  int32_t GetButtonIndex() const { return buttonIndex_; }

  HWND GetSafeHwnd() const { return window_; }
  int GetControlId() const { return id_; }
  const SkinButtonState& GetState() const { return state_; }

 private:
  LRESULT ButtonProc(UINT message, WPARAM wParam, LPARAM lParam);
  void DrawItem(const DRAWITEMSTRUCT& item);
  void Apply(const SkinButtonEffects& effects);
  bool IsOver(LPARAM point) const;
  void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
  bool TrackLeave(DWORD flags);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);

  HWND window_ = nullptr;
  HWND toolTip_ = nullptr;
  int id_ = 0;
  GdiBitmap normalImage_;
  GdiBitmap pressedImage_;
  GdiBitmap hoverImage_;
  COLORREF captionColor_ = GetSysColor(COLOR_BTNTEXT);
  LinkHandler linkHandler_;
  uint8_t buttonType_ = 0;
  int32_t buttonIndex_ = 0;
  SkinButtonState state_;
};
