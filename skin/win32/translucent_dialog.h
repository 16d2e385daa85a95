#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "package/images.h"
#include "skin/render_listener.h"
#include "platform/win32/window_object.h"

class CStandardDialog;

// The artwork half of a translucent window pair: a borderless layered
// top-level window of the artwork's size whose content is the artwork with
// its per-pixel alpha (UpdateLayeredWindow), so its outline is the
// artwork's and its edges blend with what lies beneath. It paints nothing
// else and erases nothing.
//
// The companion `CStandardDialog`, owned by this window, lies exactly over
// it and carries the controls; where it shows its colour key, it is
// invisible and input falls through to the artwork, where a left press
// starts the system's move loop (`dragToMove`). Every move and size of this
// window is copied to the companion, so the two move as one.
//
// A derived class supplies the companion (`CreateStandardDialog`) and its own
// initialisation (`OnTranslucentInit`), then runs the pair with `DoModal`.
class CTranslucentDialog : public IRenderListener {
 public:
  // `title` names the window for the taskbar, and its companion (UTF-8).
  CTranslucentDialog(Image backgroundImage, std::string title);
  ~CTranslucentDialog() override;
  CTranslucentDialog(const CTranslucentDialog&) = delete;
  CTranslucentDialog& operator=(const CTranslucentDialog&) = delete;

  // Creates and shows the pair and runs it until the artwork window is
  // destroyed, with `parent` disabled meanwhile; answers the result given to
  // `EndDialog`, or -1 when the window cannot be made.
  INT_PTR DoModal(HWND parent = nullptr);
  // Closes the pair; `DoModal` answers `result`.
  void EndDialog(INT_PTR result);

  // Gives the layered window the artwork again.
  void RenderLayeredWindow();
  void OnRenderRequest() override { RenderLayeredWindow(); }

  HWND GetSafeHwnd() const { return window_; }
  const Image& GetBackgroundImage() const { return backgroundImage; }
  CStandardDialog* GetStandardDialog() const { return standardDialog.get(); }

 protected:
  // The companion control window, or null for none. Called once while the
  // window is created; the companion is then created over it.
  virtual std::unique_ptr<CStandardDialog> CreateStandardDialog() = 0;
  // The derived class's own initialisation, before the first render.
  virtual void OnTranslucentInit() = 0;
  // The artwork window's messages; a derived class passes those it does
  // not handle on to this one.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Sees each message of the modal run before the control window's keys
  // and the dispatch; true keeps the message from them (a key filter).
  virtual bool PreTranslateMessage(MSG& message) {
    (void)message;
    return false;
  }

  Image backgroundImage;
  BLENDFUNCTION blend = {};
  bool dragToMove = true;
  bool centerOnCreate = true;
  // False: the pair is made hidden and shows only when the derived class
  // shows it (a start in the notification area).
  bool showOnCreate = true;
  std::unique_ptr<CStandardDialog> standardDialog;

 private:
  bool Create(HWND parent);
  bool OnCreate();
  friend struct WindowObject<CTranslucentDialog>;

  std::string title_;
  HWND window_ = nullptr;
  INT_PTR result_ = IDCANCEL;
};
