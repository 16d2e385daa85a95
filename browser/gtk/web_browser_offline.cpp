// The browser host's offline page: what a page area shows when its page
// cannot be shown, and the retries that bring the page back.

#include "browser/gtk/web_browser_offline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "browser/gtk/jsc_values.h"
#include "browser/gtk/web_browser.h"

namespace {

// The built-in offline page: legible whatever the artwork around the page
// area, with no resource of its own to fetch. The reason and the retry
// button's wiring come from `kFillScript` once it has loaded.
constexpr char kBuiltInPage[] = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>无法连接到服务器</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; }
body {
  display: flex; align-items: center; justify-content: center; text-align: center;
  background: #2b3a4a; color: #f2f5f8;
  font: 15px/1.6 "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif;
}
h1 { margin: 0 0 6px; font-size: 20px; font-weight: bold; }
p { margin: 0 0 16px; color: #c9d3dd; min-height: 1.6em; }
button {
  font: inherit; font-size: 16px; padding: 7px 30px; cursor: pointer;
  color: #ffffff; background: #3e7cb1; border: 1px solid #d6e4f0; border-radius: 6px;
}
html[data-state="retrying"] button { opacity: 0.6; }
</style></head>
<body><div>
<h1>无法连接到服务器</h1>
<p data-launcher-reason></p>
<button type="button" data-launcher-retry>重试</button>
</div></body></html>
)HTML";

// Gives the offline page its values and wires its retry buttons. Every value
// is a parameter of this function, never pasted into its text: the reason
// and the address come from the network and the configuration. It runs in
// the launcher's script world, where the retry channel is: page script
// cannot post to it. Operators'
// pages use the same hooks: `data-reason`, `data-address` and `data-state`
// ("offline" or "retrying") on the root element, the reason as the text of
// every `[data-launcher-reason]` element (the address of every
// `[data-launcher-address]`), a click on any `[data-launcher-retry]`
// element, and a `launcher-offline` event on the document.
constexpr char kFillScript[] = R"JS(
var root = document.documentElement;
if (!root) return false;
root.setAttribute('data-reason', reason);
root.setAttribute('data-address', address);
root.setAttribute('data-state', state);
var shown = state === 'retrying' ? retrying : reason;
document.querySelectorAll('[data-launcher-reason]').forEach(function (e) { e.textContent = shown; });
document.querySelectorAll('[data-launcher-address]').forEach(function (e) { e.textContent = address; });
if (!root.hasAttribute('data-launcher-wired')) {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[channel];
  if (handler) {
    root.setAttribute('data-launcher-wired', '');
    document.addEventListener('click', function (e) {
      var target = e.target && e.target.closest ? e.target.closest('[data-launcher-retry]') : null;
      if (!target) return;
      e.preventDefault();
      handler.postMessage('retry');
    });
  }
}
document.dispatchEvent(new CustomEvent('launcher-offline',
                                       {detail: {reason: reason, address: address, state: state}}));
return true;
)JS";

constexpr char kRetryingText[] = "正在重新连接…";

// How soon a decision that came due while the offline page was loading is
// looked at again.
constexpr guint kBusyRetryMs = 200;

PageRecovery::Millis NowMs() { return g_get_monotonic_time() / 1000; }

bool NetworkAvailable() {
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  return !monitor || g_network_monitor_get_network_available(monitor);
}

// What a load failure means for the page; none for the ends of loads that
// are no failure: a newer load replaced it, it became a download, or a
// plugin took it over.
std::optional<PageFailure> FailureOf(const GError* error, int refusedStatus) {
  PageFailure failure;
  if (!error) return failure;
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return std::nullopt;
  }
  if (error->domain == WEBKIT_PLUGIN_ERROR && error->code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) {
    return std::nullopt;
  }
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    // The host's own refusal of an error status ends the load this way, and
    // so does a download.
    if (refusedStatus == 0) return std::nullopt;
    failure.kind = PageFailureKind::kHttpStatus;
    failure.httpStatus = refusedStatus;
    return failure;
  }
  failure.detail = error->message ? error->message : "";
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: failure.kind = PageFailureKind::kRefused; break;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: failure.kind = PageFailureKind::kUnreachable; break;
      case G_IO_ERROR_HOST_NOT_FOUND: failure.kind = PageFailureKind::kNameNotResolved; break;
      case G_IO_ERROR_TIMED_OUT: failure.kind = PageFailureKind::kNoAnswer; break;
      default: break;
    }
  } else if (error->domain == G_RESOLVER_ERROR) {
    failure.kind = PageFailureKind::kNameNotResolved;
  } else if (error->domain == G_TLS_ERROR) {
    failure.kind = PageFailureKind::kTls;
  }
  // Without a network every server is out of reach; that is what the
  // player can do something about.
  const bool reachFailure = failure.kind == PageFailureKind::kRefused ||
                            failure.kind == PageFailureKind::kUnreachable ||
                            failure.kind == PageFailureKind::kNameNotResolved;
  if (reachFailure && !NetworkAvailable()) failure.kind = PageFailureKind::kNoNetwork;
  return failure;
}

void OnFillDone(GObject* view, GAsyncResult* result, gpointer) {
  // A page that went meanwhile is no matter.
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  g_clear_error(&error);
}

}  // namespace

CWebBrowser::OfflinePage::OfflinePage(const OfflinePageSettings& pageSettings,
                                      WebKitUserContentManager* contentManager)
    : settings(pageSettings),
      recovery(static_cast<PageRecovery::Millis>(pageSettings.timeLimitSeconds) * 1000,
               pageSettings.firstLoad),
      content(GObjectPtr<WebKitUserContentManager>::Ref(contentManager)) {}

CWebBrowser::OfflinePage::~OfflinePage() {
  if (timer) g_source_remove(timer);
  retryMessage.Disconnect();
  if (content) {
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        content.get(), kRetryChannel, kLauncherWorld);
  }
}

bool CWebBrowser::EnableOfflinePage(const OfflinePageSettings& settings) {
  if (!view_) return false;
  offline_.reset();
  OfflinePageSettings used = settings;
  if (used.timeLimitSeconds < 1) used.timeLimitSeconds = PageRecovery::kDefaultTimeLimitSeconds;
  offline_ = std::make_unique<OfflinePage>(used, ContentManager());
  OfflinePage& o = *offline_;
  o.resourceStarted =
      SignalConnection(View(), "resource-load-started", G_CALLBACK(OnResourceLoadStarted), this);
  if (GNetworkMonitor* monitor = g_network_monitor_get_default()) {
    o.networkChanged =
        SignalConnection(monitor, "network-changed", G_CALLBACK(OnNetworkChanged), this);
  }
  // Connected before registering, so that no message slips past.
  o.retryMessage = SignalConnection(
      ContentManager(),
      (std::string("script-message-received::") + OfflinePage::kRetryChannel).c_str(),
      G_CALLBACK(OnRetryMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(
      ContentManager(), OfflinePage::kRetryChannel, kLauncherWorld);
  return true;
}

bool CWebBrowser::OfflinePageLoad(WebKitLoadEvent event) {
  OfflinePage& o = *offline_;
  switch (o.phase) {
    case OfflinePage::Phase::kAsked:
      if (event != WEBKIT_LOAD_STARTED) return false;
      o.phase = OfflinePage::Phase::kLoading;
      return true;
    case OfflinePage::Phase::kLoading:
      if (event == WEBKIT_LOAD_FINISHED) o.phase = OfflinePage::Phase::kNone;
      return true;
    case OfflinePage::Phase::kNone: break;
  }
  return false;
}

void CWebBrowser::AfterLoadChanged(WebKitLoadEvent event, bool offlinePage) {
  OfflinePage& o = *offline_;
  if (offlinePage) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    FillOfflinePage(false);
    const std::string failed = o.recovery.FailedAddress();
    Notify([&](IWebBrowserEvents& s) { s.OfflinePageShown(*this, failed); });
    return;
  }
  // The failed load's last events, once the offline page is on its way.
  if (o.phase != OfflinePage::Phase::kNone) return;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The decision hears of the load when its main document is asked for
      // (`OnResourceLoadStarted`): the view's address is still the old
      // document's here when a page navigates.
      o.refusedStatus = 0;
      break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED: o.recovery.Committed(); break;
    case WEBKIT_LOAD_FINISHED: CarryOut(o.recovery.Finished()); break;
  }
  ArmRecoveryTimer();
}

bool CWebBrowser::OfflineLoadFailed(const GError* error) {
  OfflinePage& o = *offline_;
  // The load the offline page replaces, ending; or the offline page itself.
  if (o.phase != OfflinePage::Phase::kNone) return false;
  const std::optional<PageFailure> failure = FailureOf(error, o.refusedStatus);
  if (!failure) return false;
  CarryOut(o.recovery.Failed(*failure, NowMs()));
  ArmRecoveryTimer();
  // WebKit's own error page never shows.
  return true;
}

bool CWebBrowser::OfflineResponse(WebKitResponsePolicyDecision* decision) {
  OfflinePage& o = *offline_;
  if (o.phase != OfflinePage::Phase::kNone ||
      !webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    return false;
  }
  const guint status =
      webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(decision));
  if (status < 400) return false;
  // The server's error body never shows: the load fails here, before its
  // document commits, and the offline page stands in for it.
  o.refusedStatus = static_cast<int>(status);
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

void CWebBrowser::CarryOut(PageRecovery::Action action) {
  OfflinePage& o = *offline_;
  const std::string address = o.recovery.FailedAddress();
  const int limit = o.settings.timeLimitSeconds;
  switch (action) {
    case PageRecovery::Action::kNone: return;
    case PageRecovery::Action::kShowOffline:
    case PageRecovery::Action::kUpdateOffline: {
      const PageFailure& failure = o.recovery.LastFailure();
      std::fprintf(stderr,
                   "launcher: page %d %s failed: %s; the offline page shows, next try in %lld s\n",
                   controlId_, address.c_str(), FailureLogText(failure, limit).c_str(),
                   static_cast<long long>(o.recovery.RetryDelay() / 1000));
      // A load that ran out of time is still in flight; it must not commit
      // behind the offline page's back.
      if (failure.kind == PageFailureKind::kNoAnswer || failure.kind == PageFailureKind::kStalled) {
        webkit_web_view_stop_loading(View());
      }
      if (action == PageRecovery::Action::kUpdateOffline) {
        FillOfflinePage(false);
        return;
      }
      o.phase = OfflinePage::Phase::kAsked;
      // The operator's page, like the built-in one, is local HTML with a
      // blank base: nothing it shows comes from the failed server, and it
      // has no origin of that server's. The view's address stays the failed
      // one.
      const char* page = o.settings.page.empty() ? kBuiltInPage : o.settings.page.c_str();
      webkit_web_view_load_alternate_html(View(), page, address.c_str(), nullptr);
      return;
    }
    case PageRecovery::Action::kRetry:
      if (o.recovery.OfflinePageCurrent()) FillOfflinePage(true);
      Navigate(address);
      return;
    case PageRecovery::Action::kFirstLoadSettled:
      std::fprintf(
          stderr,
          "launcher: page %d %s is still loading after %d s; it shows with what has loaded\n",
          controlId_, address.c_str(), limit);
      Notify([&](IWebBrowserEvents& s) { s.FirstLoadSettled(*this); });
      return;
    case PageRecovery::Action::kRecovered:
      std::fprintf(stderr, "launcher: page %d %s loads again\n", controlId_, address.c_str());
      return;
  }
}

void CWebBrowser::FillOfflinePage(bool retrying) {
  OfflinePage& o = *offline_;
  const int limit = o.settings.timeLimitSeconds;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&builder, "{sv}", "reason",
                        ScriptStringValue(FailurePlayerText(o.recovery.LastFailure(), limit)));
  g_variant_builder_add(&builder, "{sv}", "address", ScriptStringValue(o.recovery.FailedAddress()));
  g_variant_builder_add(&builder, "{sv}", "state",
                        ScriptStringValue(retrying ? "retrying" : "offline"));
  g_variant_builder_add(&builder, "{sv}", "retrying", ScriptStringValue(kRetryingText));
  g_variant_builder_add(&builder, "{sv}", "channel", ScriptStringValue(OfflinePage::kRetryChannel));
  webkit_web_view_call_async_javascript_function(View(), kFillScript, -1,
                                                 g_variant_builder_end(&builder), kLauncherWorld,
                                                 nullptr, cancellable_.get(), OnFillDone, nullptr);
}

void CWebBrowser::ArmRecoveryTimer() {
  OfflinePage& o = *offline_;
  if (o.timer) {
    g_source_remove(o.timer);
    o.timer = 0;
  }
  const std::optional<PageRecovery::Millis> deadline = o.recovery.Deadline();
  if (!deadline) return;
  // A day at most: the timer only has to wake the decision up.
  const PageRecovery::Millis wait =
      std::clamp<PageRecovery::Millis>(*deadline - NowMs(), 0, 86400000);
  o.timer = g_timeout_add(static_cast<guint>(wait), OnRecoveryTimer, this);
}

gboolean CWebBrowser::OnRecoveryTimer(gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    OfflinePage& o = *browser->offline_;
    o.timer = 0;
    // Nothing is decided while the offline page itself loads: a retry now
    // would be taken for its load.
    if (o.phase != OfflinePage::Phase::kNone) {
      o.timer = g_timeout_add(kBusyRetryMs, OnRecoveryTimer, self);
      return G_SOURCE_REMOVE;
    }
    std::weak_ptr<CWebBrowser*> alive = browser->self_;
    browser->CarryOut(browser->offline_->recovery.Tick(NowMs()));
    if (!alive.expired() && browser->offline_) browser->ArmRecoveryTimer();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void CWebBrowser::OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                        WebKitURIRequest*, gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    OfflinePage& o = *browser->offline_;
    // The main document's request starts a load for the time limit, and its
    // arrival is what the limit waits for; the offline page's own is not.
    if (resource != webkit_web_view_get_main_resource(view) ||
        o.phase != OfflinePage::Phase::kNone) {
      return;
    }
    const char* uri = webkit_web_resource_get_uri(resource);
    o.recovery.LoadStarted(uri ? uri : "", NowMs());
    o.mainResourceFailed = false;
    o.mainFailed = SignalConnection(resource, "failed", G_CALLBACK(OnMainResourceFailed), self);
    o.mainFinished =
        SignalConnection(resource, "finished", G_CALLBACK(OnMainResourceFinished), self);
    browser->ArmRecoveryTimer();
  } catch (...) {
  }
}

void CWebBrowser::OnMainResourceFailed(WebKitWebResource*, GError*, gpointer self) {
  // "finished" follows a failure too; the load's own failure decides.
  static_cast<CWebBrowser*>(self)->offline_->mainResourceFailed = true;
}

void CWebBrowser::OnMainResourceFinished(WebKitWebResource*, gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    if (browser->offline_->mainResourceFailed) return;
    browser->CarryOut(browser->offline_->recovery.MainDocumentArrived());
    browser->ArmRecoveryTimer();
  } catch (...) {
  }
}

void CWebBrowser::OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    OfflinePage& o = *browser->offline_;
    if (!available || o.phase != OfflinePage::Phase::kNone) return;
    browser->CarryOut(o.recovery.RetryNow(NowMs()));
    browser->ArmRecoveryTimer();
  } catch (...) {
  }
}

void CWebBrowser::OnRetryMessage(WebKitUserContentManager*, WebKitJavascriptResult*,
                                 gpointer self) {
  // Only the launcher's script posts here, but it wires any page it fills;
  // a retry is only ever of the failed address, and only while the offline
  // page stands for it.
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    OfflinePage& o = *browser->offline_;
    if (o.phase != OfflinePage::Phase::kNone) return;
    browser->CarryOut(o.recovery.RetryNow(NowMs()));
    browser->ArmRecoveryTimer();
  } catch (...) {
  }
}
