#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <set>
#include <string>

#include "browser/cookie_store.h"
#include "browser/launcher_folders.h"
#include "platform/gtk/gobject_ptr.h"

// The process's browser session: one WebKit context shared by every browser
// host, with its data and cache in the launcher's private folders, WebKit's
// own persistent cookie storage (SQLite) there, and the launcher's cookie
// store file beside it. Made on first use; lives until the process ends.
class BrowserSession {
 public:
  // The folders are those of the running executable ($XDG_DATA_HOME and
  // $XDG_CACHE_HOME as they are at the first call).
  static BrowserSession& Get();

  WebKitWebContext* Context() const { return context_.get(); }
  WebKitWebsiteDataManager* DataManager() const { return dataManager_.get(); }
  WebKitCookieManager* CookieManager() const;

  // A new web view of this session, autoplay allowed (game pages expect
  // sound), using `contentManager` for user scripts and style sheets. The
  // returned reference is floating, as from any widget constructor. With
  // `related`, the new view's pages run in that view's web process.
  GtkWidget* NewWebView(WebKitUserContentManager* contentManager,
                        WebKitWebView* related = nullptr) const;

  const LauncherFolders& Folders() const { return folders_; }
  // Empty when the data folder could not be made: nothing is saved then.
  const std::string& CookieStorePath() const { return cookieStorePath_; }

  // Cookies the browser held during this run: those given to it from the
  // store and those read back from it. Only these can have been deleted by
  // a page.
  void NoteBrowserHad(const StoredCookie& cookie) { browserHad_.insert(cookie.IdentityKey()); }
  bool BrowserHad(const StoredCookie& cookie) const {
    return browserHad_.count(cookie.IdentityKey()) != 0;
  }

  // Cookie saves in flight (`CWebBrowser::SaveDocumentCookies`): each
  // counts from the start of its read until the store file is written or
  // the save failed.
  void CookieSaveStarted() { ++cookieSavesInFlight_; }
  void CookieSaveEnded() {
    if (cookieSavesInFlight_ > 0) --cookieSavesInFlight_;
  }
  int CookieSavesInFlight() const { return cookieSavesInFlight_; }

  // Runs the default main context until no cookie save is in flight or
  // `timeoutMs` have passed, for a window that is about to go and wants its
  // pages' cookies on disk first. Whatever else is due runs meanwhile, as
  // in any nested main loop, so the caller must be ready for its own
  // handlers to run inside the wait. True when every save finished.
  bool WaitForCookieSaves(int timeoutMs);

  // Empties WebKit's disk and memory caches of fetched resources. Cookies,
  // local storage and the pages shown stay as they are; resources are
  // fetched again when a page next asks for them. `done` is told whether
  // the caches were cleared.
  void ClearCaches(std::function<void(bool)> done = {});

 private:
  BrowserSession();

  LauncherFolders folders_;
  std::string cookieStorePath_;
  GObjectPtr<WebKitWebsiteDataManager> dataManager_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitWebsitePolicies> policies_;
  std::set<std::string> browserHad_;
  int cookieSavesInFlight_ = 0;
};
