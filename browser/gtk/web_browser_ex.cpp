/*
 * Sets the controller's border and scroll bar options, then connects it; `Create` must come first.
 */
#include "web_browser_ex.h"

bool CWebBrowserEx::AttachUIController(bool showScrollBars) {
  if (!View()) return false;
  uiController_.SetShow3DBorder(false);
  if (!showScrollBars) uiController_.SetShowScrollBars(false);
  return uiController_.SetWebBrowser(this);
}
