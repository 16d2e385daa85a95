#pragma once

#include <gtk/gtk.h>

#include "platform/gtk/gobject_ptr.h"

class CTranslucentDialog;

// The control half of a translucent window pair: a layer of the artwork's
// size over the artwork of its `CTranslucentDialog`, in the same window. Its
// background is transparent and takes no input, so only its controls cover
// the artwork. A derived class creates its controls in `OnInitDialog`, placed
// on `GetLayer()` in artwork coordinates.
class CStandardDialog {
 public:
  // `translucentWindow` is the window that hosts the layer and that OK and
  // Cancel close; it may also be given later through `SetTranslucentWindow`.
  explicit CStandardDialog(CTranslucentDialog* translucentWindow);
  virtual ~CStandardDialog();
  CStandardDialog(const CStandardDialog&) = delete;
  CStandardDialog& operator=(const CStandardDialog&) = delete;

  // Creates the layer over the translucent window's artwork, runs
  // `OnInitDialog` and shows the layer. Fails without that window.
  bool CreateAndShow();

  void SetTranslucentWindow(CTranslucentDialog* window) { translucentWindow_ = window; }
  CTranslucentDialog* GetTranslucentWindow() const { return translucentWindow_; }
  // Null until created.
  GtkFixed* GetLayer() const { return layer_ ? GTK_FIXED(layer_.get()) : nullptr; }

  // Both close the translucent window, and with it the whole pair.
  virtual void OnOK();
  virtual void OnCancel();
  // The pair is about to be destroyed; the controls still exist.
  virtual void OnDestroy() {}
  // Called once, when the window's first frame has reached the screen (at
  // once when the window starts hidden): controls that are slow to make
  // come here, so that the player sees the artwork without waiting for them.
  virtual void OnFirstFrameShown() {}

 protected:
  virtual bool OnInitDialog() { return true; }

 private:
  CTranslucentDialog* translucentWindow_;
  GObjectPtr<GtkWidget> layer_;
};
