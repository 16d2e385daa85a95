#include "web_ui_controller.h"

#include <memory>
#include <optional>

#include "browser/frame_site.h"
#include "browser/gtk/jsc_values.h"
#include "browser/registrable_domain.h"

namespace {

constexpr char kNoScrollBarsSheet[] = "::-webkit-scrollbar { display: none !important; }";

// The event that carries a call of `window.external` to the relay.
constexpr char kCallEvent[] = "launcher-external-call";

// Defines `window.external` before any page script runs, in every frame.
// A call hands its arguments to the launcher's relay in the page's other
// script world (below) as an event on the frame's window. Arguments cross
// as values with their script types; objects and arrays go as empty ones,
// which is all the receiver looks at and which every engine can copy (a
// function or a DOM node could not be posted at all). Everything the script
// needs is taken at document start, so later changes to the page's globals
// do not reach it. Arguments beyond the first MAX_ARGUMENTS are never looked
// at.
constexpr char kExternalScript[] = R"JS((function () {
  'use strict';
  var dispatch = EventTarget.prototype.dispatchEvent;
  var CallEvent = CustomEvent;
  var target = window;
  var isArray = Array.isArray;
  var carry = function (value) {
    switch (typeof value) {
      case 'undefined': case 'boolean': case 'number': case 'string': return value;
      case 'bigint': return Number(value);
      default: return value === null ? null : (isArray(value) ? [] : {});
    }
  };
  var external = {};
  Object.defineProperty(external, 'JsCallClient', {
    value: function JsCallClient() {
      var args = [];
      var count = arguments.length < MAX_ARGUMENTS ? arguments.length : MAX_ARGUMENTS;
      for (var i = 0; i < count; i++) args[i] = carry(arguments[i]);
      dispatch.call(target, new CallEvent(CALL_EVENT, {detail: args}));
    }
  });
  Object.freeze(external);
  try {
    Object.defineProperty(window, 'external',
                          {value: external, enumerable: true, configurable: false, writable: false});
  } catch (e) {
  }
})();)JS";

// The relay, in the launcher's script world, where the message channel is
// and where page script reaches nothing: it takes the calls of its frame's
// `window.external` and posts them with who made them, as the engine knows
// it (the frame's origin, whether it is the top document, the top
// document's origin). It reports its document's full-screen changes the
// same way. Page script may send it events of its own, which is
// no more than calling `window.external` itself; whatever it sends is
// bounded again here, before anything is posted: at most MAX_ARGUMENTS
// values, strings cut at MAX_TEXT units.
constexpr char kRelayScript[] = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[CHANNEL];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var isArray = Array.isArray;
  var ancestors = location.ancestorOrigins;
  var top = window.top === window;
  var origin = String(self.origin);
  var topOrigin = ancestors && ancestors.length ? String(ancestors[ancestors.length - 1]) : origin;
  var cut = function (text) {
    if (text.length <= MAX_TEXT) return text;
    text = text.slice(0, MAX_TEXT);
    var last = text.charCodeAt(MAX_TEXT - 1);
    return last >= 0xD800 && last <= 0xDBFF ? text.slice(0, MAX_TEXT - 1) : text;
  };
  var carry = function (value) {
    switch (typeof value) {
      case 'undefined': case 'boolean': case 'number': return value;
      case 'string': return cut(value);
      default: return value === null ? null : (isArray(value) ? [] : {});
    }
  };
  window.addEventListener(CALL_EVENT, function (event) {
    var detail = event.detail;
    if (!isArray(detail)) return;
    var args = [];
    var count = detail.length < MAX_ARGUMENTS ? detail.length : MAX_ARGUMENTS;
    for (var i = 0; i < count; i++) args[i] = carry(detail[i]);
    post({top: top, origin: origin, topOrigin: topOrigin, arguments: args});
  }, true);
  // Whether this document holds a full-screen element, each time that
  // changes. Events that page script dispatches itself are not the
  // engine's and are not reported.
  var doc = document;
  doc.addEventListener('fullscreenchange', function (event) {
    if (!event.isTrusted) return;
    post({top: top, origin: origin, topOrigin: topOrigin,
          fullScreen: doc.fullscreenElement !== null});
  }, true);
})();)JS";

void ReplacePlaceholder(std::string* script, const std::string& placeholder,
                        const std::string& value) {
  for (size_t at = script->find(placeholder); at != std::string::npos;
       at = script->find(placeholder, at + value.size())) {
    script->replace(at, placeholder.size(), value);
  }
}

// A script with our constants in place.
std::string WithConstants(const char* text) {
  std::string script = text;
  ReplacePlaceholder(&script, "CHANNEL", std::string("'") + CWebUIController::kMessageChannel + "'");
  ReplacePlaceholder(&script, "CALL_EVENT", std::string("'") + kCallEvent + "'");
  ReplacePlaceholder(&script, "MAX_ARGUMENTS", std::to_string(kMaxExternalArguments));
  ReplacePlaceholder(&script, "MAX_TEXT", std::to_string(kMaxExternalTextLength));
  return script;
}

// Adds a script for every frame at document start, in `world` (null: the
// page's own).
void AddUserScript(WebKitUserContentManager* content, const std::string& text,
                   const char* world) {
  const auto frames = WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  const auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), frames, time, world, nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), frames, time, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A string member of a message, empty when it is missing or not a string.
std::string StringMember(JSCValue* message, const char* name) {
  JSCValue* member = jsc_value_object_get_property(message, name);
  std::string text;
  if (member && jsc_value_is_string(member)) text = ScriptValueFromJsc(member).text;
  if (member) g_object_unref(member);
  return text;
}

// A boolean member of a message; none when it is missing or not a boolean.
std::optional<bool> OptionalBooleanMember(JSCValue* message, const char* name) {
  JSCValue* member = jsc_value_object_get_property(message, name);
  std::optional<bool> value;
  if (member && jsc_value_is_boolean(member)) value = jsc_value_to_boolean(member);
  if (member) g_object_unref(member);
  return value;
}

bool BooleanMember(JSCValue* message, const char* name) {
  return OptionalBooleanMember(message, name).value_or(false);
}

// What the page's round trip needs to find its controller again, if it
// still exists: a cancelled trip never looks.
struct RoundTrip {
  CWebUIController* controller;
  unsigned round;
};

}  // namespace

CWebUIController::~CWebUIController() { Disconnect(); }

void CWebUIController::ApplyFullScreenStep(const PageFullScreenGate::Step& step) {
  CWebBrowser* browser = connectedBrowser_;
  if (!browser || !browser->View()) return;
  if (step.refuse) browser->LeavePageFullScreen();
  if (step.roundTrip) {
    // Any script will do: its answer comes back after everything the page
    // posted before it ran.
    if (!roundTrips_) roundTrips_ = GObjectPtr<GCancellable>::Take(g_cancellable_new());
    webkit_web_view_evaluate_javascript(browser->View(), "0", -1, CWebBrowser::kLauncherWorld,
                                        nullptr, roundTrips_.get(), OnRoundTripDone,
                                        new RoundTrip{this, step.round});
  }
  // The owner may close the window, and this controller with it.
  if (step.allow) browser->AllowPageFullScreen();
}

void CWebUIController::OnRoundTripDone(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RoundTrip> trip(static_cast<RoundTrip*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  // A failed trip (the page went away) still ends the wait; the report
  // of the page's next document starts a new round anyway.
  if (cancelled) return;
  try {
    CWebUIController* controller = trip->controller;
    controller->ApplyFullScreenStep(controller->fullScreenGate_.OnRoundTrip(trip->round));
  } catch (...) {
  }
}

void CWebUIController::SetShowScrollBars(bool show) {
  showScrollBars_ = show;
  InstallUIHandler();
}

void CWebUIController::SetExternalObject(IExternalObject* object) {
  externalObject_ = object;
  InstallUIHandler();
}

bool CWebUIController::SetWebBrowser(CWebBrowser* browser) {
  Disconnect();
  if (!browser) return true;
  if (!browser->View() || !browser->ContentManager()) return false;
  connectedBrowser_ = browser;
  eventCookie_ = browser->Advise(this);
  contextMenu_ = SignalConnection(browser->View(), "context-menu", G_CALLBACK(OnContextMenu), this);
  InstallUIHandler();
  return true;
}

void CWebUIController::NavigateComplete2(CWebBrowser&, const std::string&) {
  fullScreenGate_.OnNewDocument();
  InstallUIHandler();
}

void CWebUIController::InstallUIHandler() {
  if (!connectedBrowser_) return;
  WebKitUserContentManager* content = connectedBrowser_->ContentManager();
  if (!content) return;
  const bool hideScrollBars = !showScrollBars_;
  const bool external = externalObject_ != nullptr;
  if (installed_ && hideScrollBars == scrollBarsHidden_ && external == externalInstalled_) return;

  webkit_user_content_manager_remove_all_style_sheets(content);
  webkit_user_content_manager_remove_all_scripts(content);
  if (hideScrollBars) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        kNoScrollBarsSheet, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
        nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  if (external) {
    if (!channelRegistered_) {
      // Connected before registering, so that no message slips past.
      scriptMessage_ = SignalConnection(
          content, (std::string("script-message-received::") + kMessageChannel).c_str(),
          G_CALLBACK(OnScriptMessage), this);
      channelRegistered_ = webkit_user_content_manager_register_script_message_handler_in_world(
          content, kMessageChannel, CWebBrowser::kLauncherWorld);
    }
    // The relay first, so that it listens before the page can call.
    AddUserScript(content, WithConstants(kRelayScript), CWebBrowser::kLauncherWorld);
    AddUserScript(content, WithConstants(kExternalScript), nullptr);
  }
  installed_ = true;
  scrollBarsHidden_ = hideScrollBars;
  externalInstalled_ = external;
}

void CWebUIController::Disconnect() {
  if (roundTrips_) g_cancellable_cancel(roundTrips_.get());
  roundTrips_ = {};
  fullScreenGate_ = {};
  contextMenu_.Disconnect();
  scriptMessage_.Disconnect();
  if (connectedBrowser_) {
    connectedBrowser_->Unadvise(eventCookie_);
    if (WebKitUserContentManager* content = connectedBrowser_->ContentManager()) {
      webkit_user_content_manager_remove_all_style_sheets(content);
      webkit_user_content_manager_remove_all_scripts(content);
      if (channelRegistered_) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(
            content, kMessageChannel, CWebBrowser::kLauncherWorld);
      }
    }
  }
  connectedBrowser_ = nullptr;
  eventCookie_ = 0;
  installed_ = false;
  scrollBarsHidden_ = false;
  externalInstalled_ = false;
  channelRegistered_ = false;
}

gboolean CWebUIController::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                         WebKitHitTestResult*, gpointer) {
  // Handled by showing nothing: pages never get a context menu.
  return TRUE;
}

void CWebUIController::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                       gpointer self) {
  // Only the relay posts here; it says which document called.
  try {
    auto* controller = static_cast<CWebUIController*>(self);
    IExternalObject* object = controller->externalObject_;
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!object || !message || !jsc_value_is_object(message)) return;
    const CallingDocument document = BooleanMember(message, "top") ? CallingDocument::kTopDocument
                                                                   : CallingDocument::kFrame;
    if (std::optional<bool> fullScreen = OptionalBooleanMember(message, "fullScreen")) {
      PageFullScreenGate::Report report;
      report.document = document;
      report.origin = StringMember(message, "origin");
      report.topOrigin = StringMember(message, "topOrigin");
      report.fullScreen = *fullScreen;
      controller->ApplyFullScreenStep(
          controller->fullScreenGate_.OnReport(report, RegistrableDomain));
      return;
    }
    if (!MayCallExternalObject(document, StringMember(message, "origin"),
                               StringMember(message, "topOrigin"), RegistrableDomain)) {
      return;
    }
    JSCValue* arguments = jsc_value_object_get_property(message, "arguments");
    const bool isArray = arguments && jsc_value_is_array(arguments);
    std::vector<ScriptValue> values = ScriptValuesFromJscArray(arguments);
    if (arguments) g_object_unref(arguments);
    if (!isArray) return;
    // The object may close the window, and this controller with it.
    object->JsCallClient(values);
  } catch (...) {
  }
}
