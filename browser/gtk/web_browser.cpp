#include "web_browser.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "browser/address_scheme.h"
#include "browser/gtk/browser_session.h"
#include "browser/gtk/jsc_values.h"
#include "browser/gtk/web_browser_offline.h"
#include "platform/gtk/child_placement.h"
#include "platform/gtk/whole_redraw.h"

namespace {

struct PageCallRequest {
  std::weak_ptr<CWebBrowser*> owner;
  PageCallCallback done;
};

void OnPageCallDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PageCallRequest> request(static_cast<PageCallRequest*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  PageCallResult outcome;
  if (value) {
    outcome.ok = true;
    outcome.value = ScriptValueFromJsc(value);
    g_object_unref(value);
  } else {
    outcome.error = error && error->message ? error->message : "the call failed";
  }
  g_clear_error(&error);
  if (request->owner.expired() || !request->done) return;
  try {
    request->done(outcome);
  } catch (...) {
  }
}

}  // namespace

std::string CWebDocument::Address() const { return browser_->get_LocationURL(); }

std::string CWebDocument::Title() const { return browser_->GetTitle(); }

bool CWebDocument::CallPageFunction(const std::string& name,
                                    const std::vector<std::string>& arguments,
                                    PageCallCallback done) const {
  return browser_->CallPageFunction(name, arguments, std::move(done));
}

CWebBrowser::CWebBrowser() : self_(std::make_shared<CWebBrowser*>(this)) {}

CWebBrowser::~CWebBrowser() {
  self_.reset();
  DestroyWindow();
}

bool CWebBrowser::Create(const std::string& windowName, bool visible, const BrowserRect& rect,
                         GtkWidget* parent, int controlId, const CWebBrowser* sharesProcessWith) {
  if (view_ || !parent || !GTK_IS_CONTAINER(parent)) return false;
  BrowserSession& session = BrowserSession::Get();
  contentManager_ = GObjectPtr<WebKitUserContentManager>::Take(webkit_user_content_manager_new());
  WebKitWebView* related = sharesProcessWith ? sharesProcessWith->View() : nullptr;
  view_ = GObjectPtr<WebKitWebView>::Take(
      WEBKIT_WEB_VIEW(session.NewWebView(contentManager_.get(), related)));
  if (!view_) {
    contentManager_.reset();
    return false;
  }
  GtkWidget* widget = Widget();
  if (!windowName.empty()) gtk_widget_set_name(widget, windowName.c_str());
  // The owner decides when a hidden host shows, not a show-all of its window.
  gtk_widget_set_no_show_all(widget, TRUE);
  RedrawWholeAfterPartialDraws(widget);
  gtk_widget_set_size_request(widget, std::max(0, rect.right - rect.left),
                              std::max(0, rect.bottom - rect.top));
  PutChild(parent, widget, rect.left, rect.top);
  controlId_ = controlId;
  cancellable_ = GObjectPtr<GCancellable>::Take(g_cancellable_new());
  connections_.emplace_back(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  connections_.emplace_back(widget, "load-changed", G_CALLBACK(OnLoadChanged), this);
  connections_.emplace_back(widget, "load-failed", G_CALLBACK(OnLoadFailed), this);
  connections_.emplace_back(widget, "notify::uri", G_CALLBACK(OnUriChanged), this);
  connections_.emplace_back(widget, "authenticate", G_CALLBACK(OnAuthenticate), this);
  connections_.emplace_back(widget, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  connections_.emplace_back(widget, "print", G_CALLBACK(OnPrint), this);
  connections_.emplace_back(widget, "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), this);
  connections_.emplace_back(widget, "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), this);
  connections_.emplace_back(widget, "resource-load-started", G_CALLBACK(OnMainRequest), this);
  connections_.emplace_back(widget, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated),
                            this);
  connections_.emplace_back(widget, "notify::is-loading", G_CALLBACK(OnLoadingChanged), this);
  if (visible) gtk_widget_show(widget);
  return true;
}

void CWebBrowser::Navigate(const std::string& address) {
  if (!view_) return;
  loadState_.Requested(address);
  if (pendingImports_ > 0) {
    deferredAddress_ = address;
    return;
  }
  webkit_web_view_load_uri(View(), address.c_str());
}

std::optional<CWebDocument> CWebBrowser::get_Document() {
  // The document object reaches the host's current document at each use, so
  // it may be handed out before anything committed.
  if (!view_) return std::nullopt;
  return CWebDocument(this);
}

std::string CWebBrowser::get_LocationURL() const { return loadState_.Location(); }

std::string CWebBrowser::GetTitle() const {
  const char* title = view_ ? webkit_web_view_get_title(View()) : nullptr;
  return title ? title : "";
}

void CWebBrowser::SetMuted(bool muted) {
  if (view_) webkit_web_view_set_is_muted(View(), muted);
}

bool CWebBrowser::IsMuted() const { return view_ && webkit_web_view_get_is_muted(View()); }

bool CWebBrowser::CallPageFunction(const std::string& name,
                                   const std::vector<std::string>& arguments,
                                   PageCallCallback done) {
  if (!view_) return false;
  // The name and every argument are parameters of the script below; its
  // text is made of generated identifiers only.
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&builder, "{sv}", "n", ScriptStringValue(name));
  std::string parameters;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string key = "a" + std::to_string(i);
    g_variant_builder_add(&builder, "{sv}", key.c_str(), ScriptStringValue(arguments[i]));
    parameters += ", " + key;
  }
  const std::string body =
      "const f = globalThis[n];\n"
      "if (typeof f !== 'function') throw new ReferenceError(String(n) + ' is not a function');\n"
      "return f.call(globalThis" + parameters + ");";
  auto* request = new PageCallRequest{self_, std::move(done)};
  webkit_web_view_call_async_javascript_function(View(), body.c_str(), -1,
                                                 g_variant_builder_end(&builder), nullptr, nullptr,
                                                 cancellable_.get(), OnPageCallDone, request);
  return true;
}

unsigned CWebBrowser::Advise(IWebBrowserEvents* sink) {
  if (!sink) return 0;
  const unsigned cookie = nextCookie_++;
  sinks_.push_back({cookie, sink});
  return cookie;
}

void CWebBrowser::Unadvise(unsigned cookie) {
  std::erase_if(sinks_, [cookie](const Sink& s) { return s.cookie == cookie; });
}

void CWebBrowser::Show(bool visible) {
  if (view_) gtk_widget_set_visible(Widget(), visible);
}

void CWebBrowser::MoveTo(const BrowserRect& rect) {
  if (!view_) return;
  GtkWidget* widget = Widget();
  MoveChild(widget, rect.left, rect.top);
  gtk_widget_set_size_request(widget, std::max(0, rect.right - rect.left),
                              std::max(0, rect.bottom - rect.top));
}

void CWebBrowser::DestroyWindowAndProcess() {
  // Nothing of the ending reaches the owner.
  connections_.clear();
  offline_.reset();
  if (view_) webkit_web_view_terminate_web_process(View());
  DestroyWindow();
}

void CWebBrowser::DestroyWindow() {
  // Handlers go first, so that nothing reaches the owner while the view
  // goes away.
  connections_.clear();
  offline_.reset();
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (importTimeout_) {
    g_source_remove(importTimeout_);
    importTimeout_ = 0;
  }
  if (lostPageCheck_) {
    g_source_remove(lostPageCheck_);
    lostPageCheck_ = 0;
  }
  restores_.Reset();
  if (view_) gtk_widget_destroy(Widget());
  view_.reset();
  loadState_.Reset();
  pendingImports_ = 0;
  ++importRound_;
  deferredAddress_.reset();
}

void CWebBrowser::Notify(const std::function<void(IWebBrowserEvents&)>& event) {
  std::weak_ptr<CWebBrowser*> alive = self_;
  const std::vector<Sink> sinks = sinks_;
  for (const Sink& sink : sinks) {
    if (alive.expired()) return;
    // A sink may have been removed by an earlier one.
    const bool stillThere = std::any_of(sinks_.begin(), sinks_.end(),
                                        [&](const Sink& s) { return s.cookie == sink.cookie; });
    if (stillThere) event(*sink.events);
  }
}

void CWebBrowser::LoadDeferredAddress() {
  if (!deferredAddress_) return;
  const std::string address = *deferredAddress_;
  deferredAddress_.reset();
  Navigate(address);
}

gboolean CWebBrowser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      return browser->offline_ &&
             browser->OfflineResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    if (!BrowserLoadsAddress(address)) {
      // Another program's address (a chat, a mail, a game store): WebKit
      // would replace the page with its error page. The page stays, and the
      // address goes nowhere else either.
      webkit_policy_decision_ignore(decision);
      const std::string scheme = AddressScheme(address);
      if (scheme.empty()) {
        std::fprintf(stderr, "launcher: page %d: ignored a link to an address without a scheme\n",
                     browser->controlId_);
      } else {
        std::fprintf(stderr, "launcher: page %d: ignored a link to a %s: address\n",
                     browser->controlId_, scheme.c_str());
      }
      return TRUE;
    }
    // The navigation goes ahead whatever the owner does: decided before the
    // owner hears of it, so that an owner closing the window meanwhile
    // leaves nothing to decide on a dead host.
    webkit_policy_decision_use(decision);
    browser->Notify([&](IWebBrowserEvents& s) { s.BeforeNavigate2(*browser, address); });
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void CWebBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string address = uri ? uri : "";
    // The offline page's own load is the host's business, not the owner's.
    const bool offlinePage = browser->offline_ && browser->OfflinePageLoad(event);
    std::weak_ptr<CWebBrowser*> alive = browser->self_;
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        browser->loadState_.Started();
        break;
      case WEBKIT_LOAD_REDIRECTED:
        // The page's own request went elsewhere; frames' loads have no
        // load events.
        if (offlinePage) break;
        browser->Notify([&](IWebBrowserEvents& s) { s.MainFrameNavigate(*browser, address); });
        break;
      case WEBKIT_LOAD_COMMITTED:
        browser->loadState_.Committed(address);
        if (offlinePage) break;
        browser->Notify([&](IWebBrowserEvents& s) { s.NavigateComplete2(*browser, address); });
        break;
      case WEBKIT_LOAD_FINISHED:
        if (!browser->loadState_.Finished(address) || offlinePage) break;
        browser->Notify([&](IWebBrowserEvents& s) { s.DocumentComplete(*browser, address); });
        break;
    }
    if (!alive.expired() && browser->offline_) browser->AfterLoadChanged(event, offlinePage);
  } catch (...) {
  }
}

gboolean CWebBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                   gpointer self) {
  // The failed load ends without a document of its own. WebKit then loads
  // its error page as a load of its own, which completes for the owner
  // (except after a cancelled load or a download, which show none), unless
  // the host shows its offline page instead.
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    browser->loadState_.Failed();
    return browser->offline_ && browser->OfflineLoadFailed(error);
  } catch (...) {
  }
  return FALSE;
}

void CWebBrowser::OnUriChanged(GObject* view, GParamSpec*, gpointer self) {
  // Moves within the document (a fragment, history.pushState) change its
  // address without a new load.
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    if (uri && *uri) browser->loadState_.AddressChanged(uri);
    browser->WatchForLostPage();
  } catch (...) {
  }
}

void CWebBrowser::OnMainRequest(WebKitWebView* view, WebKitWebResource* resource,
                                WebKitURIRequest* request, gpointer self) {
  // The request for the page's own next document. `decide-policy` cannot
  // tell the page's navigations from its frames'; its main resource can.
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    if (resource != webkit_web_view_get_main_resource(view)) return;
    if (browser->offline_ && browser->offline_->phase != OfflinePage::Phase::kNone) return;
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string address = uri ? uri : "";
    browser->Notify([&](IWebBrowserEvents& s) { s.MainFrameNavigate(*browser, address); });
  } catch (...) {
  }
}

gboolean CWebBrowser::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  // Handled by printing nothing: a page's print call would open the print
  // dialog over the window, and a few keys later write a file.
  std::fprintf(stderr, "launcher: page %d: a page's print request was refused\n",
               static_cast<CWebBrowser*>(self)->controlId_);
  return TRUE;
}

gboolean CWebBrowser::OnEnterFullScreen(WebKitWebView*, gpointer self) {
  bool handled = false;
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    browser->Notify([&](IWebBrowserEvents& s) { s.PageFullScreen(*browser, true, handled); });
  } catch (...) {
  }
  return handled ? TRUE : FALSE;
}

gboolean CWebBrowser::OnLeaveFullScreen(WebKitWebView*, gpointer self) {
  bool handled = false;
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    browser->Notify([&](IWebBrowserEvents& s) { s.PageFullScreen(*browser, false, handled); });
  } catch (...) {
  }
  return handled ? TRUE : FALSE;
}

void CWebBrowser::AllowPageFullScreen() {
  Notify([&](IWebBrowserEvents& s) { s.PageFullScreenAllowed(*this); });
}

void CWebBrowser::LeavePageFullScreen() {
  if (!view_) return;
  // Run in the launcher's world: the page's script cannot replace the
  // function there. The document is the same one the page sees.
  webkit_web_view_evaluate_javascript(
      View(), "if (document.fullscreenElement) document.exitFullscreen();", -1, kLauncherWorld,
      nullptr, nullptr, nullptr, nullptr);
}

gboolean CWebBrowser::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                     gpointer self) {
  if (!static_cast<CWebBrowser*>(self)->silent_) return FALSE;
  webkit_authentication_request_cancel(request);
  return TRUE;
}

gboolean CWebBrowser::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  if (!static_cast<CWebBrowser*>(self)->silent_ ||
      webkit_script_dialog_get_dialog_type(dialog) !=
          WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;
  }
  webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}
