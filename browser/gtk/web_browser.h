#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/load_state.h"
#include "browser/page_recovery.h"
#include "browser/restore_budget.h"
#include "browser/script_value.h"
#include "browser/web_browser_events.h"
#include "browser/gtk/signal_connection.h"
#include "platform/gtk/gobject_ptr.h"

// The browser's current document, as its users need it: its address and
// title, and calls into its script. It refers to the browser, which must
// outlive it, and always reaches the browser's current document.
class CWebDocument {
 public:
  explicit CWebDocument(CWebBrowser* browser) : browser_(browser) {}
  std::string Address() const;
  std::string Title() const;
  bool CallPageFunction(const std::string& name, const std::vector<std::string>& arguments,
                        PageCallCallback done = {}) const;
  CWebBrowser* Browser() const { return browser_; }

 private:
  CWebBrowser* browser_;
};

// The browser host: a WebKit view placed as a child widget of its owner's
// window. The owner chooses the address, the rectangle and when it shows;
// events reach it through `Advise`.
class CWebBrowser {
 public:
  // The script world of the launcher's own scripts in its pages. Page script
  // reaches nothing in it, so message channels registered there hear from
  // the launcher's scripts alone.
  static constexpr char kLauncherWorld[] = "launcher";

  CWebBrowser();
  virtual ~CWebBrowser();
  CWebBrowser(const CWebBrowser&) = delete;
  CWebBrowser& operator=(const CWebBrowser&) = delete;

  // Creates the view inside `parent` at `rect`: placed at its corner in a
  // GtkFixed or GtkLayout, added with that size to any other container.
  // A host created not visible stays hidden until `Show`, even when its
  // parent is shown with everything in it. False, with no view left, when
  // `parent` is not a container or the host already has a view. With
  // `sharesProcessWith` (a host that has a view) the page runs in that
  // host's web process instead of a process of its own.
  virtual bool Create(const std::string& windowName, bool visible, const BrowserRect& rect,
                      GtkWidget* parent, int controlId,
                      const CWebBrowser* sharesProcessWith = nullptr);

  // Loads `address` in the page. Waits for cookies still being handed to
  // WebKit by `ImportSavedCookies`, so that the first request carries them.
  void Navigate(const std::string& address);

  // The current document: whatever the host shows now, and later whatever
  // it shows then. Answered whenever the host has a view, also before the
  // first navigation committed, so that a caller bound right after
  // `Navigate` reaches the page that loads afterwards. None without a view.
  std::optional<CWebDocument> get_Document();
  // The current document's address; empty before the first one committed.
  std::string get_LocationURL() const;
  std::string GetTitle() const;

  // A page's print call never prints: no dialog opens and no file is
  // written, whatever the host's settings.

  // Silent: WebKit's own prompts stay away (an HTTP login request is
  // refused, a page's "leave this page?" question answered yes). Dialogs
  // that page script opens itself (alert, confirm, prompt) still show.
  void put_Silent(bool silent) { silent_ = silent; }
  bool get_Silent() const { return silent_; }

  // Hands WebKit the cookies that the launcher's store keeps for `address`
  // and that WebKit does not hold already: a cookie WebKit holds (from its
  // own storage, or set by a page of this run) is newer than the store's
  // copy and stays. The next `Navigate` waits for the whole hand-over.
  // False when there is nothing to hand over or the store cannot be read.
  bool ImportSavedCookies(const std::string& address);

  // Saves the cookies that the current document's script can see into the
  // store under its address. False when there is no document with an http
  // or https address; otherwise the cookies are read from WebKit and saved
  // in the background, and `done` (if given and the host still exists) is
  // told whether the store was written. The session counts the save until
  // then (`BrowserSession::WaitForCookieSaves`).
  bool SaveDocumentCookies(std::function<void(bool)> done = {});

  // From now on, a main document that fails (no connection, an unknown
  // name, a TLS failure, an error status of 400 or more, or not committed
  // and arrived within the time limit) is replaced by the offline page
  // instead of WebKit's error page or the server's error body, with a line
  // on stderr; the failed address is tried again by itself, when the
  // network comes back, and when the page's retry button asks. False
  // without a view.
  bool EnableOfflinePage(const OfflinePageSettings& settings);

  // Mutes or unmutes every sound the page plays; nothing without a view.
  void SetMuted(bool muted);
  // False without a view.
  bool IsMuted() const;

  // Calls the page's global function `name` with string arguments. The
  // arguments travel as values, never as script text. False, with `done`
  // never called, when there is no view; otherwise `done` is called once
  // with the outcome unless the host is destroyed first.
  bool CallPageFunction(const std::string& name, const std::vector<std::string>& arguments,
                        PageCallCallback done = {});

  // Takes the page out of the full screen it entered; nothing when it is
  // not there or there is no view.
  void LeavePageFullScreen();
  // Tells the owners that the page's full-screen request may take the
  // window along (`PageFullScreenAllowed`); the UI controller's verdict.
  void AllowPageFullScreen();

  // Event connections; `Unadvise` takes the number `Advise` gave.
  unsigned Advise(IWebBrowserEvents* sink);
  void Unadvise(unsigned cookie);

  // The window operations owners apply to a host.
  void Show(bool visible);
  void MoveTo(const BrowserRect& rect);
  void DestroyWindow();
  // `DestroyWindow`, ending the view's web process at once instead of
  // letting it finish what its pages were doing (a navigation under way,
  // their unload handlers); every other view in that process goes blank.
  // For pages that end with their window, so that a window following it
  // does not share the machine with them.
  void DestroyWindowAndProcess();

  GtkWidget* Widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* View() const { return view_.get(); }
  WebKitUserContentManager* ContentManager() const { return contentManager_.get(); }
  int ControlId() const { return controlId_; }

 private:
  struct Sink {
    unsigned cookie;
    IWebBrowserEvents* events;
  };
  // Runs `event` on every sink, stopping when one of them destroys the host.
  void Notify(const std::function<void(IWebBrowserEvents&)>& event);
  void LoadDeferredAddress();

  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);
  static void OnUriChanged(GObject* view, GParamSpec* spec, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                 gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean OnEnterFullScreen(WebKitWebView* view, gpointer self);
  static gboolean OnLeaveFullScreen(WebKitWebView* view, gpointer self);
  static void OnMainRequest(WebKitWebView* view, WebKitWebResource* resource,
                            WebKitURIRequest* request, gpointer self);

  // A page whose web process ended goes blank and stays so: WebKit reloads
  // it by itself only for some of the ways a process ends, only into a view
  // that shows, and never into the address a load was on its way to. The
  // host loads it again, a few times at most (web_browser_restore.cpp).
  static void OnWebProcessTerminated(WebKitWebView* view,
                                     WebKitWebProcessTerminationReason reason, gpointer self);
  static void OnLoadingChanged(GObject* view, GParamSpec* spec, gpointer self);
  static gboolean OnLostPageCheck(gpointer self);
  // Watches, after a change of the view's address or loading, for the state
  // a silently ended process leaves: no address and nothing loading.
  void WatchForLostPage();
  bool PageLooksLost() const;
  void RestoreLostPage(const char* how);
  static void OnHeldCookiesRead(GObject* manager, GAsyncResult* result, gpointer data);
  static void OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer data);
  static gboolean OnImportTimeout(gpointer self);
  // One step of the import of round `round` (the read of what WebKit holds,
  // or one cookie added) has ended; the last one lets the navigation go.
  void ImportStepDone(unsigned round);

  // The offline page (web_browser_offline.cpp). `OfflinePageLoad` tells,
  // before the owner hears of a load event, whether it belongs to the
  // offline page's own load; `AfterLoadChanged` follows up every load event
  // once the owner has heard of it.
  struct OfflinePage;
  bool OfflinePageLoad(WebKitLoadEvent event);
  void AfterLoadChanged(WebKitLoadEvent event, bool offlinePage);
  bool OfflineLoadFailed(const GError* error);
  bool OfflineResponse(WebKitResponsePolicyDecision* decision);
  void CarryOut(PageRecovery::Action action);
  void FillOfflinePage(bool retrying);
  void ArmRecoveryTimer();
  static gboolean OnRecoveryTimer(gpointer self);
  static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
  static void OnMainResourceFinished(WebKitWebResource* resource, gpointer self);
  static void OnMainResourceFailed(WebKitWebResource* resource, GError* error, gpointer self);
  static void OnNetworkChanged(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static void OnRetryMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                             gpointer self);

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  GObjectPtr<GCancellable> cancellable_;  // ends script calls when the host goes
  std::vector<SignalConnection> connections_;
  std::vector<Sink> sinks_;
  unsigned nextCookie_ = 1;
  int controlId_ = 0;
  bool silent_ = false;

  LoadState loadState_;

  // Cookies on their way into WebKit, and the address that waits for them.
  // Steps of an import that outlive the wait for it (a new round begins
  // when the wait ends) no longer count.
  int pendingImports_ = 0;
  unsigned importRound_ = 0;
  std::optional<std::string> deferredAddress_;
  guint importTimeout_ = 0;

  std::unique_ptr<OfflinePage> offline_;

  // The pending look at a page that seems lost, and how often lost pages
  // were loaded again lately.
  guint lostPageCheck_ = 0;
  RestoreBudget restores_;

  // Callbacks that outlive the host check this before touching it.
  std::shared_ptr<CWebBrowser*> self_;
};
