#include "web_ui_controller.h"

#include "browser/jsc_values.h"

namespace {

constexpr char kNoScrollBarsSheet[] = "::-webkit-scrollbar { display: none !important; }";

// Defines `window.external` before any page script runs. Arguments cross as
// values with their script types; objects and arrays go as empty ones, which
// is all the receiver looks at and which every engine can copy (a function
// or a DOM node could not be posted at all). Everything the script needs is
// taken at document start, so later changes to the page's globals do not
// reach it. Arguments beyond the first kMaxExternalArguments are never
// looked at.
constexpr char kExternalScript[] = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[CHANNEL];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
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
      post(args);
    }
  });
  Object.freeze(external);
  try {
    Object.defineProperty(window, 'external',
                          {value: external, enumerable: true, configurable: false, writable: false});
  } catch (e) {
  }
})();)JS";

void ReplacePlaceholder(std::string* script, const std::string& placeholder,
                        const std::string& value) {
  for (size_t at = script->find(placeholder); at != std::string::npos;
       at = script->find(placeholder, at + value.size())) {
    script->replace(at, placeholder.size(), value);
  }
}

// The script with our constants in place.
std::string ExternalScript() {
  std::string script = kExternalScript;
  ReplacePlaceholder(&script, "CHANNEL", std::string("'") + CWebUIController::kMessageChannel + "'");
  ReplacePlaceholder(&script, "MAX_ARGUMENTS", std::to_string(kMaxExternalArguments));
  return script;
}

}  // namespace

CWebUIController::~CWebUIController() { Disconnect(); }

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

void CWebUIController::NavigateComplete2(CWebBrowser&, const std::string&) { InstallUIHandler(); }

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
      channelRegistered_ =
          webkit_user_content_manager_register_script_message_handler(content, kMessageChannel);
    }
    WebKitUserScript* script = webkit_user_script_new(
        ExternalScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  installed_ = true;
  scrollBarsHidden_ = hideScrollBars;
  externalInstalled_ = external;
}

void CWebUIController::Disconnect() {
  contextMenu_.Disconnect();
  scriptMessage_.Disconnect();
  if (connectedBrowser_) {
    connectedBrowser_->Unadvise(eventCookie_);
    if (WebKitUserContentManager* content = connectedBrowser_->ContentManager()) {
      webkit_user_content_manager_remove_all_style_sheets(content);
      webkit_user_content_manager_remove_all_scripts(content);
      if (channelRegistered_) {
        webkit_user_content_manager_unregister_script_message_handler(content, kMessageChannel);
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
  try {
    auto* controller = static_cast<CWebUIController*>(self);
    IExternalObject* object = controller->externalObject_;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!object || !value || !jsc_value_is_array(value)) return;
    // The object may close the window, and this controller with it.
    object->JsCallClient(ScriptValuesFromJscArray(value));
  } catch (...) {
  }
}
