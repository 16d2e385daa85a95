#pragma once

#include "browser/gtk/web_browser.h"
#include "browser/gtk/web_ui_controller.h"

// The browser host with its UI controller, as both windows use it.
class CWebBrowserEx : public CWebBrowser {
 public:
  CWebBrowserEx() = default;
  // The controller lets go of the view before the host destroys it.
  ~CWebBrowserEx() override = default;

  // Connects the controller: no border, and no scroll bars when
  // `showScrollBars` is false (true leaves the controller's setting as it
  // is). Attaching again replaces the earlier connection. False when the
  // host has no view yet.
  bool AttachUIController(bool showScrollBars);

  // The object pages reach as `window.external`; not owned. Documents
  // created after this call see it.
  void SetExternalObject(IExternalObject* object) { uiController_.SetExternalObject(object); }

  CWebUIController& UIController() { return uiController_; }

 private:
  CWebUIController uiController_;
};
