/*
 * Hosts the system's WebBrowser control in a child window and turns its events into calls on the
 * owner's sinks. Create builds the window, the site and the control in that order; the On methods
 * then filter the control's events by frame and by offline state before passing them on. With the
 * offline page enabled, recovery_ judges loads, failures and elapsed time and answers with an
 * action, which Carry posts to the window and RunPendingAction carries out later, outside the
 * event. DestroyWindow moves the control and all it may still call into a Remains, which ends it
 * at once or, during an event, from a later message.
 */
#include "browser/win32/web_browser_control.h"

#include <mmsystem.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include "browser/address_scheme.h"
#include "browser/cookie_store.h"
#include "browser/win32/control_cookies.h"
#include "browser/win32/document_mode.h"
#include "browser/win32/frame_caller.h"
#include "browser/win32/navigate_error.h"
#include "browser/win32/page_script_call.h"
#include "package/win32/wide_text.h"
#include "platform/win32/window_object.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherBrowserHost";
// Posted to the host's window: carry out the offline page's pending action
// outside the control's event.
constexpr UINT kActionMessage = WM_APP + 1;
constexpr UINT_PTR kRecoveryTimer = 1;
// Also the empty document that the offline page is written into, which is why several handlers
// treat this address apart.
constexpr char kBlank[] = "about:blank";

// Cookies the control held during this run, in any host: those given to it
// and those read back. Only these can have been deleted by a page.
std::set<std::string>& CookiesBrowserHad() {
  static std::set<std::string> had;
  return had;
}

// A steady clock, so a change of the system time cannot move a deadline. Every time handed to
// recovery_ or compared with its deadline must come from here.
PageRecovery::Millis Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One pass over the input, so the ampersand of an inserted entity is not escaped again: "a<b & c"
// becomes "a&lt;b &amp; c". Working byte by byte leaves UTF-8 text whole, since the bytes of its
// multi-byte characters never equal these ASCII signs.
std::string EscapedHtml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The page carries its own style and refers to nothing else, so it shows without a network. The
// reason is escaped because it lands inside markup.
std::string BuiltInOfflinePage(const std::string& reason) {
  return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
         "<title>\xE6\x97\xA0\xE6\xB3\x95\xE8\xBF\x9E\xE6\x8E\xA5\xE5\x88\xB0\xE6\x9C\x8D\xE5\x8A\xA1"
         "\xE5\x99\xA8</title><style>html,body{margin:0;height:100%;overflow:hidden;"
         "background:#1e2a38;color:#e8eef4;font-family:sans-serif}"
         "div{position:absolute;top:40%;width:100%;text-align:center}</style></head><body><div>"
         "<p>\xE6\x97\xA0\xE6\xB3\x95\xE8\xBF\x9E\xE6\x8E\xA5\xE5\x88\xB0\xE6\x9C\x8D\xE5\x8A\xA1"
         "\xE5\x99\xA8</p><p>" +
         EscapedHtml(reason) + "</p></div></body></html>";
}

}  // namespace

// The UI handler and external object of one frame document, answering for
// the frame's address.
struct CWebBrowserControl::FrameHandler {
  std::string address;
  CExternalDispatch external;
  CDocumentUIHandler handler;
  // The lambda captures `this` and `handler` points at `external`, so an object must stay where it
  // was built; the lists therefore hold it by unique_ptr, and moving a list moves only pointers.
  FrameHandler(CWebBrowserControl* host, std::string frameAddress)
      : address(std::move(frameAddress)),
        external(host->external_,
                 [host, this] {
                   // Asked anew at the time of the check, against the page then on top, not the
                   // one that was there when the handler was installed.
                   return FrameMayCallExternalObject(address, host->get_LocationURL());
                 }),
        handler(&host->look_, host->external_ ? &external : nullptr) {}
};

struct CWebBrowserControl::Remains {
  std::unique_ptr<CBrowserSite> site;
  std::unique_ptr<CExternalDispatch> topExternal;
  std::unique_ptr<CDocumentUIHandler> topHandler;
  std::vector<std::unique_ptr<FrameHandler>> frames;
  // The documents' handlers read the look until the control is gone.
  DocumentLook look;
  IOleObject* oleObject = nullptr;
  IWebBrowser2* browser = nullptr;
  IConnectionPoint* connection = nullptr;
  DWORD eventCookie = 0;

  // The body runs before the members are destroyed, so the site, the handlers and the look still
  // exist while the control shuts down and may call them. Events are disconnected first, then
  // loading stops, and the object is closed before its site is taken away. Each pointer is
  // checked, because a Create that failed halfway leaves some of them null.
  ~Remains() {
    if (connection) {
      if (eventCookie) connection->Unadvise(eventCookie);
      connection->Release();
    }
    if (browser) {
      browser->Stop();
      browser->Release();
    }
    if (oleObject) {
      oleObject->Close(OLECLOSE_NOSAVE);
      oleObject->SetClientSite(nullptr);
      oleObject->Release();
    }
  }
};

namespace {

constexpr wchar_t kReaperClassName[] = L"LauncherBrowserReaper";
// Posted to the reaper: its LPARAM is a control's remains to end.
constexpr UINT kEndRemainsMessage = WM_APP + 2;

}  // namespace

// Both start without an external object, but they are never null: Create hands the handler to the
// site, and SetExternalObject uses both unchecked.
CWebBrowserControl::CWebBrowserControl()
    : topExternal_(std::make_unique<CExternalDispatch>(nullptr, std::function<bool()>())),
      topHandler_(std::make_unique<CDocumentUIHandler>(&look_, nullptr)) {}

CWebBrowserControl::~CWebBrowserControl() { DestroyWindow(); }

std::unique_ptr<CWebBrowser> MakeWebBrowserControl() {
  return std::make_unique<CWebBrowserControl>();
}

bool CWebBrowserControl::Create(const std::string& windowName, bool visible,
                                const BrowserRect& rect, HWND parent, int controlId) {
  if (window_ || !RegisterWindowClass(kClassName, WindowProc)) return false;
  // OLE stays on for the thread once a control has needed it: ending it
  // would unload the control's libraries under any control still alive.
  static thread_local HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) {
    std::fprintf(stderr, "launcher: the browser control needs OLE (0x%08lX)\n",
                 static_cast<unsigned long>(ole));
    return false;
  }
  window_ = CreateWindowExW(0, kClassName, WideFromUtf8(windowName).c_str(),
                            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                (visible ? WS_VISIBLE : 0),
                            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The static makes this run once per process, before the first control is created.
  static const bool modeSet = UseNewestDocumentMode(OwnExecutableName());
  (void)modeSet;
  // The site must exist before the control, which is given it as client site and as event sink. It
  // gets a plain pointer to the top handler, so ReleaseControl moves both together.
  site_ = std::make_unique<CBrowserSite>(window_, static_cast<IBrowserSiteOwner*>(this),
                                         topHandler_.get());
  HRESULT result = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IOleObject, reinterpret_cast<void**>(&oleObject_));
  // Activation below asks the client site for its window and place, so the site is set first. From
  // here each step runs only if the one before succeeded, and all failures meet in one clean-up.
  if (SUCCEEDED(result)) result = oleObject_->SetClientSite(site_.get());
  if (SUCCEEDED(result)) {
    RECT client;
    GetClientRect(window_, &client);
    result = oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, window_,
                                &client);
  }
  if (SUCCEEDED(result)) {
    result = oleObject_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
  }
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(result)) {
    result = browser_->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(&container));
  }
  if (SUCCEEDED(result)) result = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &connection_);
  if (container) container->Release();
  if (SUCCEEDED(result)) {
    // A cookie other than zero marks a live event connection; the clean-up calls Unadvise only
    // then.
    result = connection_->Advise(static_cast<IDispatch*>(site_.get()), &eventCookie_);
  }
  if (FAILED(result)) {
    std::fprintf(stderr, "launcher: the browser control could not be made (0x%08lX)\n",
                 static_cast<unsigned long>(result));
    // Copes with a half-built control, so every failure above can end here; it also removes the
    // window, as Create promises when it answers false.
    DestroyWindow();
    return false;
  }
  // No dialog of the control's own (script errors, certificate prompts)
  // ever stops the player.
  browser_->put_Silent(VARIANT_TRUE);
  // Otherwise a file or link dropped on the page could navigate it away.
  browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
  SetControlId(controlId);
  return true;
}

// Separates the control from the host without necessarily ending it. The host may be deleted right
// after this returns while the control is still inside one of its own events, so everything that
// the control can reach has to move into the Remains and stop pointing back here.
void CWebBrowserControl::ReleaseControl() {
  if (!site_ && !oleObject_) return;
  auto remains = std::make_unique<Remains>();
  remains->look = look_;
  // Nothing reaches this host or its owner's external object any more.
  topExternal_->SetExternal(nullptr);
  for (auto& frame : frameHandlers_) frame->external.SetExternal(nullptr);
  if (site_) site_->Detach();
  remains->site = std::move(site_);
  // Fresh objects take the places of those moved away, so the host never holds null handlers and
  // can still take calls such as SetExternalObject.
  remains->topExternal = std::exchange(
      topExternal_, std::make_unique<CExternalDispatch>(nullptr, std::function<bool()>()));
  remains->topHandler =
      std::exchange(topHandler_, std::make_unique<CDocumentUIHandler>(&look_, nullptr));
  remains->frames = std::move(frameHandlers_);
  frameHandlers_.clear();
  remains->oleObject = std::exchange(oleObject_, nullptr);
  remains->browser = std::exchange(browser_, nullptr);
  remains->connection = std::exchange(connection_, nullptr);
  remains->eventCookie = std::exchange(eventCookie_, 0);
  // The handlers the control may still ask read the remains' copy of the look.
  remains->topHandler->SetLook(&remains->look);
  for (auto& frame : remains->frames) frame->handler.SetLook(&remains->look);
  // Inside an event the control's code is still on the call stack, and closing it would pull it
  // from under its own feet. Only then is the end put off to the reaper.
  if (!InBrowserSiteEvent()) return;  // `remains` ends the control now
  // A message-only window, one per thread, so that a control ends on the thread that hosted it. It
  // belongs to no host and therefore outlives the one being destroyed.
  static thread_local HWND reaper = [] {
    RegisterWindowClass(kReaperClassName, ReapRemains);
    return CreateWindowExW(0, kReaperClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  if (reaper && PostMessageW(reaper, kEndRemainsMessage, 0,
                             reinterpret_cast<LPARAM>(remains.get()))) {
    // The posted message owns the remains now and ReapRemains deletes them. If the post failed,
    // the unique_ptr keeps them and ends the control on return.
    remains.release();
  }
  // Without a reaper the control is ended at once, as outside an event.
}

LRESULT CALLBACK CWebBrowserControl::ReapRemains(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kEndRemainsMessage) {
    delete reinterpret_cast<Remains*>(lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CWebBrowserControl::DestroyWindow() {
  // A tick must not arrive during the teardown that follows.
  if (recovery_ && window_) KillTimer(window_, kRecoveryTimer);
  ReleaseControl();
  if (window_) {
    // The control has been released by now. Clearing window_ and the stored pointer before the
    // window goes leaves its last messages to DefWindowProcW.
    HWND window = std::exchange(window_, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
  // The volume belongs to the whole process and would stay at zero after this host is gone.
  if (muted_) SetMuted(false);
}

void CWebBrowserControl::Navigate(const std::string& address) {
  if (!browser_) return;
  // Kept for StaleBlank, which tells a blank page that was asked for from one that was not.
  lastRequested_ = address;
  BSTR wide = SysAllocString(WideFromUtf8(address).c_str());
  browser_->Navigate(wide, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(wide);
}

std::string CWebBrowserControl::get_LocationURL() const {
  if (!browser_) return {};
  BSTR location = nullptr;
  std::string address;
  if (SUCCEEDED(browser_->get_LocationURL(&location)) && location) {
    address = Utf8FromWide(std::wstring(location, SysStringLen(location)));
  }
  SysFreeString(location);
  return address;
}

// A blank document counts as stale when the last request was for something else. After a Navigate
// to a real page, a late "about:blank" completion is dropped; after Navigate(kBlank) the same
// completion is a genuine one.
bool CWebBrowserControl::StaleBlank(const std::string& address) const {
  return address == kBlank && lastRequested_ != kBlank;
}

// Compares COM identities: two interface pointers to one object may differ, but asking the same
// object for IUnknown gives the same pointer each time. A null frame or a host without a control
// answers false.
bool CWebBrowserControl::IsTop(IDispatch* frame) const {
  if (!frame || !browser_) return false;
  IUnknown* frameIdentity = nullptr;
  IUnknown* topIdentity = nullptr;
  frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&frameIdentity));
  browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&topIdentity));
  const bool top = frameIdentity && frameIdentity == topIdentity;
  if (frameIdentity) frameIdentity->Release();
  if (topIdentity) topIdentity->Release();
  return top;
}

void CWebBrowserControl::OnBeforeNavigate2(IDispatch* frame, const std::string& address,
                                           bool* cancel) {
  const bool top = IsTop(frame);
  if (top && offlineLoading_ && address == kBlank) return;  // the offline page's own
  // Applies to inner frames as well as the top page, and comes before any listener is told. A
  // refused address leaves the offline state and the running time limit as they were.
  if (!BrowserLoadsAddress(address)) {
    std::fprintf(stderr, "launcher: the page's navigation to %s is ignored\n", address.c_str());
    *cancel = true;
    return;
  }
  // A listener that ended the host ends its navigation too (the launcher
  // hands the game over so): `cancel` lives in the control's event, not in
  // the host.
  if (!Notify([&](IWebBrowserEvents& e) { e.BeforeNavigate2(*this, address); })) {
    *cancel = true;
    return;
  }
  // Listeners hear BeforeNavigate2 for every frame, but only a navigation of the top page ends the
  // offline state, starts the time limit and raises MainFrameNavigate.
  if (!top) return;
  offlineShowing_ = false;
  offlineLoading_ = false;
  if (recovery_ && address != kBlank) recovery_->LoadStarted(address, Now());
  if (!Notify([&](IWebBrowserEvents& e) { e.MainFrameNavigate(*this, address); })) {
    *cancel = true;
    return;
  }
  // Comes after the last Notify, as it uses members that are gone once a listener has destroyed
  // the host.
  ScheduleTick();
}

// Gives the frame's new document its UI handler. This has to happen for each document that
// arrives, because the handler is set on the document and not on the frame.
void CWebBrowserControl::InstallHandler(IDispatch* frame, const std::string& address) {
  IWebBrowser2* browser = nullptr;
  IDispatch* document = nullptr;
  ICustomDoc* custom = nullptr;
  if (SUCCEEDED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) &&
      SUCCEEDED(browser->get_Document(&document)) && document &&
      SUCCEEDED(document->QueryInterface(__uuidof(ICustomDoc), reinterpret_cast<void**>(&custom)))) {
    // The top page shares one handler for the host's life with the control, while an inner frame
    // gets its own, bound to its address. The document is given a plain pointer, so frame handlers
    // stay in the list until ReleaseControl moves them on.
    if (IsTop(frame)) {
      custom->SetUIHandler(topHandler_.get());
    } else {
      frameHandlers_.push_back(std::make_unique<FrameHandler>(this, address));
      custom->SetUIHandler(&frameHandlers_.back()->handler);
    }
  }
  if (custom) custom->Release();
  if (document) document->Release();
  if (browser) browser->Release();
}

void CWebBrowserControl::OnNavigateComplete2(IDispatch* frame, const std::string& address) {
  // Done before the filters below, so inner frames and the blank document of the offline page get
  // a handler too.
  if (frame) InstallHandler(frame, address);
  if (!IsTop(frame)) return;
  // The offline page's blank document is no page of the owner's; listeners learn of it through
  // OfflinePageShown instead.
  if (offlineLoading_ || StaleBlank(address)) return;
  if (recovery_ && address != kBlank) recovery_->Committed();
  Notify([&](IWebBrowserEvents& e) { e.NavigateComplete2(*this, address); });
}

void CWebBrowserControl::OnDocumentComplete(IDispatch* frame, const std::string& address) {
  if (!IsTop(frame)) return;
  // The blank document asked for by RunPendingAction is ready and can now be written into.
  // recovery_ exists here, since offlineLoading_ is set only after it was checked.
  if (offlineLoading_) {
    offlineLoading_ = false;
    WriteOfflinePage();
    // Set only once the page is written, because kUpdateOffline rewrites the document only while
    // this is true.
    offlineShowing_ = true;
    // A copy, since recovery_ goes with the host if a listener destroys it while the address is
    // still being handed round.
    const std::string failed = recovery_->FailedAddress();
    if (!Notify([&](IWebBrowserEvents& e) { e.OfflinePageShown(*this, failed); })) return;
    ScheduleTick();
    return;
  }
  if (StaleBlank(address)) return;
  // While recovery is offline, a completed document does not count as the awaited page having
  // arrived.
  if (recovery_ && address != kBlank && recovery_->GetState() != PageRecovery::State::kOffline) {
    recovery_->MainDocumentArrived();
    Carry(recovery_->Finished());
  }
  Notify([&](IWebBrowserEvents& e) { e.DocumentComplete(*this, address); });
}

void CWebBrowserControl::OnNavigateError(IDispatch* frame, const std::string& address,
                                         long status, bool* cancel) {
  // Without an offline page `cancel` stays untouched and the control deals with the error itself.
  // A failed inner frame, or a failure of the blank page, does not replace the whole page.
  if (!recovery_ || !IsTop(frame) || address == kBlank || offlineLoading_) return;
  // The control's own error page never shows: the offline page does.
  *cancel = true;
  Carry(recovery_->Failed(PageFailureFromNavigateError(status), Now()));
}

// Turns an answer of recovery_ into work. Actions that load or write a page are only noted and
// posted, because they must not start inside the control's event; the rest is handled here.
void CWebBrowserControl::Carry(PageRecovery::Action action) {
  switch (action) {
    case PageRecovery::Action::kShowOffline:
    case PageRecovery::Action::kUpdateOffline:
    case PageRecovery::Action::kRetry:
      // Loads start outside the control's event, from the message loop.
      pendingAction_ = action;
      // There is one slot, not a queue: of two actions noted before the message arrives, the later
      // wins, and the second message finds kNone.
      if (window_) PostMessageW(window_, kActionMessage, 0, 0);
      break;
    case PageRecovery::Action::kFirstLoadSettled:
      Notify([&](IWebBrowserEvents& e) { e.FirstLoadSettled(*this); });
      // Returns without ScheduleTick, as the listener may have destroyed the host.
      return;
    default:
      break;
  }
  ScheduleTick();
}

void CWebBrowserControl::RunPendingAction() {
  // Emptied before acting, so an action runs once and a new one noted meanwhile is not lost.
  const PageRecovery::Action action = std::exchange(pendingAction_, PageRecovery::Action::kNone);
  if (!recovery_ || !browser_) return;
  switch (action) {
    case PageRecovery::Action::kShowOffline:
      std::fprintf(stderr, "launcher: %s\n",
                   FailureLogText(recovery_->LastFailure(), offlineSettings_.timeLimitSeconds)
                       .c_str());
      // Must be set before Navigate: OnBeforeNavigate2 recognises the offline page's own blank
      // load by it, and OnDocumentComplete then writes the page.
      offlineLoading_ = true;
      Navigate(kBlank);
      break;
    case PageRecovery::Action::kUpdateOffline:
      // If the blank document is still loading, nothing needs rewriting: OnDocumentComplete will
      // write the newest text.
      if (offlineShowing_) WriteOfflinePage();
      break;
    case PageRecovery::Action::kRetry:
      Navigate(recovery_->FailedAddress());
      break;
    default:
      break;
  }
  ScheduleTick();
}

// Sets the one recovery timer to the next deadline, or stops it when there is none. Called after
// each step that may change the deadline; setting a timer with the same number replaces the
// running one.
void CWebBrowserControl::ScheduleTick() {
  if (!recovery_ || !window_) return;
  const std::optional<PageRecovery::Millis> deadline = recovery_->Deadline();
  if (!deadline) {
    KillTimer(window_, kRecoveryTimer);
    return;
  }
  // At least 1 ms, so a deadline already past still fires: with 800 ms left the wait is 800, and
  // 200 ms too late it is 1. The upper bound below keeps the value within what SetTimer takes.
  const PageRecovery::Millis wait = std::max<PageRecovery::Millis>(*deadline - Now(), 1);
  SetTimer(window_, kRecoveryTimer, static_cast<UINT>(std::min<PageRecovery::Millis>(wait, 0x7FFFFFFF)),
           nullptr);
}

void CWebBrowserControl::WriteOfflinePage() {
  IHTMLDocument2* document = TopDocument();
  if (!document) return;
  const std::string page =
      offlineSettings_.page.empty()
          ? BuiltInOfflinePage(FailurePlayerText(recovery_->LastFailure(),
                                                 offlineSettings_.timeLimitSeconds))
          : offlineSettings_.page;
  // document.write takes its arguments as an array of variants; this one has a single element
  // holding the whole page.
  SAFEARRAY* pieces = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  if (pieces) {
    VARIANT* piece = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(pieces, reinterpret_cast<void**>(&piece)))) {
      V_VT(piece) = VT_BSTR;
      // The array owns the string from here on: SafeArrayDestroy clears its variants and frees it,
      // so it must not be freed separately.
      V_BSTR(piece) = SysAllocString(WideFromUtf8(page).c_str());
      SafeArrayUnaccessData(pieces);
      document->write(pieces);
      // Ends the written document; without it the browser would go on waiting for more text.
      document->close();
    }
    SafeArrayDestroy(pieces);
  }
  document->Release();
}

// Returns a counted reference that the caller must release, or null when there is no control or no
// HTML document.
IHTMLDocument2* CWebBrowserControl::TopDocument() const {
  if (!browser_) return nullptr;
  IDispatch* dispatch = nullptr;
  IHTMLDocument2* document = nullptr;
  if (SUCCEEDED(browser_->get_Document(&dispatch)) && dispatch) {
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
  }
  return document;
}

bool CWebBrowserControl::ImportSavedCookies(const std::string& address) {
  const CookieHandOverResult result =
      ImportCookies(address, OwnCookieStorePath(), &CookiesBrowserHad());
  // True only when at least one cookie was handed over.
  return result.cookies > 0;
}

bool CWebBrowserControl::SaveDocumentCookies(std::function<void(bool)> done) {
  const std::string address = get_LocationURL();
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return false;
  // What the document's script sees; without a document, what WinINet
  // sends the address, which script would see too.
  std::string text;
  bool haveText = false;
  if (IHTMLDocument2* document = TopDocument()) {
    BSTR cookie = nullptr;
    if (SUCCEEDED(document->get_cookie(&cookie))) {
      text = cookie ? Utf8FromWide(std::wstring(cookie, SysStringLen(cookie))) : "";
      // Keeps a document without cookies apart from one that could not be asked: an empty answer
      // is valid and must not lead to the WinINet fallback.
      haveText = true;
    }
    SysFreeString(cookie);
    document->Release();
  }
  if (!haveText) text = WinInetCookieText(address);
  const CookieHandOverResult result =
      SaveCookies(address, text, OwnCookieStorePath(), &CookiesBrowserHad());
  // The outcome goes to `done` before this returns. The true below only means that saving was
  // tried, even if the store was not written.
  if (done) done(result.ok);
  return true;
}

bool CWebBrowserControl::EnableOfflinePage(const OfflinePageSettings& settings) {
  if (!window_) return false;
  offlineSettings_ = settings;
  // Recovery counts in milliseconds, so a limit of 15 seconds becomes 15000. Calling this again
  // starts over with a new state.
  recovery_ = std::make_unique<PageRecovery>(
      static_cast<PageRecovery::Millis>(settings.timeLimitSeconds) * 1000, settings.firstLoad);
  return true;
}

void CWebBrowserControl::SetMuted(bool muted) {
  // Needed for more than speed: a second mute would read the volume as zero, remember that, and
  // make the later unmute silent.
  if (muted == muted_) return;
  // The control has no sound switch of its own; the wave volume is this
  // process's own since Windows Vista.
  if (muted) {
    DWORD volume = 0xFFFFFFFF;
    // If the volume cannot be read, the value remembered earlier stays.
    if (waveOutGetVolume(nullptr, &volume) == MMSYSERR_NOERROR) volumeBeforeMute_ = volume;
    waveOutSetVolume(nullptr, 0);
  } else {
    waveOutSetVolume(nullptr, volumeBeforeMute_);
  }
  muted_ = muted;
}

bool CWebBrowserControl::CallPageFunction(const std::string& name,
                                          const std::vector<std::string>& arguments,
                                          PageCallCallback done) {
  if (!window_) return false;
  PageCallResult result;
  IHTMLDocument2* document = TopDocument();
  IDispatch* script = nullptr;
  if (document && SUCCEEDED(document->get_Script(&script)) && script) {
    result = CallScriptObjectFunction(script, name, arguments);
    script->Release();
  } else {
    // A missing document is still an answered call: `done` hears the reason and the method returns
    // true.
    result.error = "the page has no document";
  }
  if (document) document->Release();
  if (done) done(result);
  return true;
}

bool CWebBrowserControl::AttachUIController(bool showScrollBars) {
  if (!browser_) return false;
  // The handlers hold a pointer to look_, so the change reaches documents that already have one.
  look_.show3DBorder = false;
  look_.showScrollBars = showScrollBars;
  return true;
}

void CWebBrowserControl::SetExternalObject(IExternalObject* object) {
  external_ = object;
  topExternal_->SetExternal(object);
  // A null handler entry, rather than an empty object, is what leaves pages without
  // `window.external`. Frames installed later take external_ in their constructor.
  topHandler_->SetExternal(object ? topExternal_.get() : nullptr);
  for (auto& frame : frameHandlers_) {
    frame->external.SetExternal(object);
    frame->handler.SetExternal(object ? &frame->external : nullptr);
  }
}

void CWebBrowserControl::Show(bool visible) {
  // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void CWebBrowserControl::MoveTo(const BrowserRect& rect) {
  if (window_) {
    MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }
}

LRESULT CALLBACK CWebBrowserControl::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  auto* self = reinterpret_cast<CWebBrowserControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    // An exception must not pass through the system code that called this procedure. It ends here,
    // and the message goes on to the default handling.
    try {
      switch (message) {
        case WM_SIZE:
          // Null while the window is being created, when sizes already arrive; activation in
          // Create passes the first rectangle itself.
          if (self->oleObject_) {
            IOleInPlaceObject* inPlace = nullptr;
            if (SUCCEEDED(self->oleObject_->QueryInterface(
                    IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
              RECT client;
              GetClientRect(window, &client);
              // The control does not follow its container's size by itself, so both its position
              // and its clip are set to the whole client area.
              inPlace->SetObjectRects(&client, &client);
              inPlace->Release();
            }
          }
          return 0;
        case WM_ERASEBKGND:
          return 1;
        case WM_TIMER:
          if (wParam == kRecoveryTimer && self->recovery_) {
            // Win32 timers repeat, so this one is stopped first; Carry sets it again if recovery_
            // still has a deadline.
            KillTimer(window, kRecoveryTimer);
            self->Carry(self->recovery_->Tick(Now()));
          }
          return 0;
        case kActionMessage:
          self->RunPendingAction();
          return 0;
        default:
          break;
      }
    } catch (...) {
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
