#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "browser/external_object.h"
#include "browser/gtk/signal_connection.h"
#include "browser/gtk/web_browser.h"
#include "browser/page_full_screen_gate.h"
#include "platform/gtk/gobject_ptr.h"

// Customises every page of a browser host: no context menu, no scroll bars
// when so told, and the external object as `window.external` in the page
// and all its frames, answering the top document and frames of the top
// document's site only.
//
// WebKit has no per-document UI handler to install. Its equivalent is the
// view's user content, which WebKit puts into every document it creates,
// frames included: a style sheet hiding the scroll bars and a script, run
// before any page script, that defines `window.external`. The controller
// keeps that content in step with its settings whenever the page's
// navigation completes, so every new document gets the current ones.
// WebKit draws no border around a page, so `show3DBorder` has nothing to
// remove; it is kept for the owners that set it.
//
// A call reaches native code through a relay in the launcher's script
// world (`CWebBrowser::kLauncherWorld`), the only place where the message
// channel exists: page script can neither post to it nor change what the
// relay reports of the calling document, which the controller checks
// (`MayCallExternalObject`) before the external object hears of a call.
//
// The relay also reports when its document enters or leaves full screen.
// A page's full-screen request takes the window along only when it comes
// from the documents that may call the external object: the browser's
// owners hear `PageFullScreenAllowed` for those, and the page is made to
// leave full screen for any other (`PageFullScreenGate`). WebKit's own
// full-screen signal names no document, and a frame that its embedder lets
// go full screen is let through by WebKit whatever its site.
class CWebUIController : public IWebBrowserEvents {
 public:
  // The script message channel, in the launcher's script world, that
  // `window.external` talks through.
  static constexpr char kMessageChannel[] = "launcherExternal";

  CWebUIController() = default;
  ~CWebUIController() override;
  CWebUIController(const CWebUIController&) = delete;
  CWebUIController& operator=(const CWebUIController&) = delete;

  void SetShow3DBorder(bool show) { show3DBorder_ = show; }
  void SetShowScrollBars(bool show);
  // Not owned; the object's owner keeps it alive as long as the browser.
  // Null: pages get no `window.external`.
  void SetExternalObject(IExternalObject* object);

  // Drops the connection to the previous browser, if any, and connects to
  // `browser` (null: none). False when the browser has no view.
  bool SetWebBrowser(CWebBrowser* browser);

  bool Show3DBorder() const { return show3DBorder_; }
  bool ShowScrollBars() const { return showScrollBars_; }
  IExternalObject* ExternalObject() const { return externalObject_; }

  void NavigateComplete2(CWebBrowser& browser, const std::string& address) override;

 private:
  // Brings the view's user content in line with the settings.
  void InstallUIHandler();
  void Disconnect();

  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer self);
  static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                              gpointer self);
  void ApplyFullScreenStep(const PageFullScreenGate::Step& step);
  static void OnRoundTripDone(GObject* view, GAsyncResult* result, gpointer data);

  CWebBrowser* connectedBrowser_ = nullptr;
  unsigned eventCookie_ = 0;
  IExternalObject* externalObject_ = nullptr;
  bool show3DBorder_ = true;
  bool showScrollBars_ = true;

  // What the view's user content holds now.
  bool installed_ = false;
  bool scrollBarsHidden_ = false;
  bool externalInstalled_ = false;
  bool channelRegistered_ = false;
  SignalConnection contextMenu_;
  SignalConnection scriptMessage_;

  PageFullScreenGate fullScreenGate_;
  GObjectPtr<GCancellable> roundTrips_;  // cancelled when the browser goes
};
