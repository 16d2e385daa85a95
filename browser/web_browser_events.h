#pragma once

#include <functional>
#include <string>

#include "browser/page_recovery.h"
#include "browser/script_value.h"

// What owners of a browser host hear and hand it, alike on every desktop.
// Each front end defines its own `CWebBrowser` (over WebKitGTK on Linux,
// over the system's browser control on Windows); the events name it.
class CWebBrowser;

// A rectangle in the parent's coordinates, as the owners' configuration
// gives it: left, top, right, bottom.
struct BrowserRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The browser's events, for its owner and for its UI controller. Addresses
// are UTF-8. A listener may destroy the browser from inside an event; the
// browser touches nothing of itself afterwards.
class IWebBrowserEvents {
 public:
  virtual ~IWebBrowserEvents() = default;

  // A navigation is about to start, in the page or in any of its frames
  // (about:blank included). WebKit does not say which frame navigates:
  // there is no main-frame flag for a navigation decision, so the owner
  // sees every one alike (`MainFrameNavigate` tells the page's own). Neither
  // are navigations that ask for a new window (nothing opens for them) and
  // navigations to addresses no browser loads (`BrowserLoadsAddress`), which
  // the host ignores with a line on stderr: the page stays as it is.
  virtual void BeforeNavigate2(CWebBrowser& /*browser*/, const std::string& /*address*/) {}

  // The page itself (its main frame, never a frame inside it) is on its way
  // to `address`: the request for its next document is going out, or a
  // server redirected it to `address`. Only navigations that go ahead are
  // reported, and not the host's own offline page. Owners that must know
  // whose navigation it is listen here.
  virtual void MainFrameNavigate(CWebBrowser& /*browser*/, const std::string& /*address*/) {}

  // The page's navigation committed: `address` is now the current
  // document's. Frames have no such event in WebKit; a frame's document gets
  // the controller's user content when WebKit creates it.
  virtual void NavigateComplete2(CWebBrowser& /*browser*/, const std::string& /*address*/) {}

  // The page's document finished loading. A failed load completes as
  // WebKit's error page, unless the host shows its offline page instead,
  // which never completes for the owner; a load cancelled by a newer one
  // never completes. The about:blank page that owners load first does not
  // complete for them once they have navigated on to their real address.
  virtual void DocumentComplete(CWebBrowser& /*browser*/, const std::string& /*address*/) {}

  // The offline page has loaded in place of `address`, which could not be
  // shown (hosts with `EnableOfflinePage` only). Reported each time it
  // loads, not when it only gets a new reason.
  virtual void OfflinePageShown(CWebBrowser& /*browser*/, const std::string& /*address*/) {}

  // The time limit found the first load's main document there and only its
  // subresources still loading: the page shows with what has loaded, and
  // WebKit goes on loading. Only for hosts whose first load settles at the
  // limit, at most once.
  virtual void FirstLoadSettled(CWebBrowser& /*browser*/) {}

  // The page's document asks to enter full screen (an element's
  // `requestFullscreen()`) or is leaving it. `handled` starts false: WebKit
  // then takes the host's top-level window into or out of full screen
  // itself. An owner that sets it keeps the window as it decides; the page
  // is in full screen within the view all the same.
  virtual void PageFullScreen(CWebBrowser& /*browser*/, bool /*entering*/, bool& /*handled*/) {}

  // The page's latest full-screen request comes from its top document or a
  // frame of its site: the window may follow it. Only hosts whose UI
  // controller has an external object judge requests; nothing else hears
  // this.
  virtual void PageFullScreenAllowed(CWebBrowser& /*browser*/) {}
};

// How a host deals with pages that cannot be shown.
struct OfflinePageSettings {
  // How long a main document has to commit and to arrive whole.
  int timeLimitSeconds = PageRecovery::kDefaultTimeLimitSeconds;
  // The first load counts as settled at the limit when only its
  // subresources still load (`FirstLoadSettled`).
  PageRecovery::FirstLoad firstLoad = PageRecovery::FirstLoad::kUnbounded;
  // The operator's offline page (UTF-8 HTML); empty for the built-in one.
  std::string page;
};

// The outcome of a call of a page function.
struct PageCallResult {
  bool ok = false;
  ScriptValue value;  // what the function returned
  std::string error;  // why the call failed (an undefined function, an exception)
};
using PageCallCallback = std::function<void(const PageCallResult&)>;
