#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/window_object.h"

class CTranslucentDialog;

// Sent by the control window to an owner-drawn child with the
// DRAWITEMSTRUCT of WM_DRAWITEM as lParam: each such control draws itself.
constexpr UINT kReflectedDrawItem = WM_APP + 0x2B;

// The control half of a translucent window pair: a borderless window owned
// by the artwork window (so it stays above it and has no taskbar entry of its
// own) covering the same rectangle. Its background is painted in the colour
// key, which is made fully transparent (SetLayeredWindowAttributes with
// LWA_COLORKEY): only its controls show, and input on the key colour falls
// through to the artwork beneath. A derived class creates its controls in
// `OnInitDialog`, in the artwork's coordinates, and hears their commands in
// `OnCommand`.
class CStandardDialog {
 public:
  // `colorKey` is 0x00BBGGRR; `translucentWindow` is the artwork window,
  // which may also be given later through `SetTranslucentWindow`.
  CStandardDialog(COLORREF colorKey, CTranslucentDialog* translucentWindow);
  virtual ~CStandardDialog();
  CStandardDialog(const CStandardDialog&) = delete;
  CStandardDialog& operator=(const CStandardDialog&) = delete;

  // Creates the window owned by `owner` over the owner's rectangle, runs
  // `OnInitDialog` and shows it unless `show` is false. `title` names it
  // (UTF-8).
  bool CreateAndShow(HWND owner, const std::string& title = "", bool show = true);

  void SetTranslucentWindow(CTranslucentDialog* window) { translucentWindow_ = window; }
  CTranslucentDialog* GetTranslucentWindow() const { return translucentWindow_; }
  HWND GetSafeHwnd() const { return window_; }
  COLORREF GetColorKey() const { return colorKey_; }

  // Both close the owner, and with it the whole pair (Enter and Escape
  // come here, as do the commands IDOK and IDCANCEL).
  virtual void OnOK();
  virtual void OnCancel();

 protected:
  virtual bool OnInitDialog() { return true; }
  // A command of a child control (`code` is its notification, such as
  // BN_CLICKED) other than IDOK and IDCANCEL.
  virtual void OnCommand(int id, int code) {
    (void)id;
    (void)code;
  }
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void CloseOwner();
  friend struct WindowObject<CStandardDialog>;

  COLORREF colorKey_;
  CTranslucentDialog* translucentWindow_;
  HBRUSH keyBrush_ = nullptr;
  HWND window_ = nullptr;
};
