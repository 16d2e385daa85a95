#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/external_object.h"
#include "browser/web_browser_events.h"

// The browser host of the Windows front end: a child window of its owner's
// window that shows one page. The owner chooses the address, the rectangle
// and when it shows; events reach it through `Advise`. The windows use
// nothing of a browser beyond this class, so the system's browser control
// and the stand-in that tests use (stand_in_browser.h) take its place alike.
//
// It carries the UI controller's settings as well (scroll bars, the
// external object), which the GTK host keeps in a controller of its own.
class CWebBrowser {
 public:
  CWebBrowser() = default;
  virtual ~CWebBrowser() = default;
  CWebBrowser(const CWebBrowser&) = delete;
  CWebBrowser& operator=(const CWebBrowser&) = delete;

  // Creates the host's window inside `parent` at `rect`. A host created not
  // visible stays hidden until `Show`. False, with no window left, when the
  // window cannot be made or the host already has one.
  virtual bool Create(const std::string& windowName, bool visible, const BrowserRect& rect,
                      HWND parent, int controlId) = 0;

  // Loads `address` in the page.
  virtual void Navigate(const std::string& address) = 0;
  // The current document's address; empty before the first one committed.
  virtual std::string get_LocationURL() const = 0;

  // Silent: the control's own prompts and script error dialogs stay away.
  void put_Silent(bool silent) { silent_ = silent; }
  bool get_Silent() const { return silent_; }

  // Hands the control the cookies that the launcher's store keeps for
  // `address`, before the navigation there. False when there is nothing to
  // hand over.
  virtual bool ImportSavedCookies(const std::string& address) = 0;
  // Saves the cookies of the current document into the store; `done` hears
  // whether the store was written. False when there is no http or https
  // document.
  virtual bool SaveDocumentCookies(std::function<void(bool)> done = {}) = 0;

  // From now on, a main document that fails is replaced by the offline page
  // and tried again. False without a window.
  virtual bool EnableOfflinePage(const OfflinePageSettings& settings) = 0;

  // Mutes or unmutes every sound the page plays.
  virtual void SetMuted(bool muted) = 0;
  virtual bool IsMuted() const = 0;

  // Calls the page's global function `name` with string arguments, passed
  // as values, never as script text. False, with `done` never called, when
  // there is no window; otherwise `done` hears the outcome once, unless the
  // host is destroyed first.
  virtual bool CallPageFunction(const std::string& name, const std::vector<std::string>& arguments,
                                PageCallCallback done = {}) = 0;

  // The UI controller: no border, and no scroll bars when `showScrollBars`
  // is false. False without a window.
  virtual bool AttachUIController(bool showScrollBars) = 0;
  // The object pages reach as `window.external`; not owned, kept alive by
  // the owner as long as the host. Null: pages get none.
  virtual void SetExternalObject(IExternalObject* object) = 0;

  // Takes the page out of the full screen it entered.
  virtual void LeavePageFullScreen() {}

  // The window operations owners apply to a host.
  virtual void Show(bool visible) = 0;
  virtual void MoveTo(const BrowserRect& rect) = 0;
  virtual void DestroyWindow() = 0;
  // `DestroyWindow`, ending whatever the page was still doing at once.
  virtual void DestroyWindowAndProcess() { DestroyWindow(); }
  virtual HWND Window() const = 0;
  int ControlId() const { return controlId_; }

  // Event connections; `Unadvise` takes the number `Advise` gave.
  unsigned Advise(IWebBrowserEvents* sink);
  void Unadvise(unsigned cookie);

 protected:
  // Runs `event` on every sink, stopping when one of them destroys the
  // host: the host touches nothing of itself after a destroyed answer.
  // Answers whether the host still exists.
  bool Notify(const std::function<void(IWebBrowserEvents&)>& event);
  void SetControlId(int id) { controlId_ = id; }

 private:
  struct Sink {
    unsigned cookie;
    IWebBrowserEvents* events;
  };
  std::vector<Sink> sinks_;
  unsigned nextCookie_ = 1;
  int controlId_ = 0;
  bool silent_ = false;
  // Shared with `Notify` while it runs, which learns of the host's end.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Makes the browser hosts a window needs: the system's browser control in
// the shipped program, the stand-in in tests.
using BrowserFactory = std::function<std::unique_ptr<CWebBrowser>()>;
