/*
 * Acts as a browser host without loading anything: requests such as navigations and page calls go
 * as text lines to a recorder, and a painted child window shows the current address. Navigate
 * queues an address and posts a message to the window; CompletePending then plays the load events
 * from the message loop, while the Fire methods raise single events by hand. The window procedure
 * finds its object through GWLP_USERDATA, which Create sets and DestroyWindow clears. Create,
 * DestroyWindow and the message loop belong on one thread, as Win32 ties a window to the thread
 * that made it.
 */
#include "browser/win32/stand_in_browser.h"

#include <cstdio>
#include <utility>

#include "package/win32/wide_text.h"
#include "platform/win32/window_object.h"

namespace {

constexpr wchar_t kClassName[] = L"LauncherStandInPage";
// Posted to the page's own window: run the pending navigations' events.
constexpr UINT kCompleteMessage = WM_APP + 1;

std::string Joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += (text.empty() ? "" : ",") + piece;
  return text;
}

}  // namespace

CStandInBrowser::CStandInBrowser(Recorder record) : record_(std::move(record)) {}

CStandInBrowser::~CStandInBrowser() { DestroyWindow(); }

void CStandInBrowser::Record(const std::string& line) {
  if (record_) {
    record_(line);
  } else {
    std::fprintf(stderr, "launcher: stand-in page: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

bool CStandInBrowser::Create(const std::string& windowName, bool visible, const BrowserRect& rect,
                             HWND parent, int controlId) {
  // A second Create on a live host is refused here, so window_ is never overwritten while it still
  // names a window.
  if (window_ || !RegisterWindowClass(kClassName, WindowProc)) return false;
  window_ = CreateWindowExW(0, kClassName, WideFromUtf8(windowName).c_str(),
                            WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0), rect.left,
                            rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) return false;
  // Messages sent while CreateWindowExW runs find no pointer and get the default handling;
  // painting and completion work only from here on.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetControlId(controlId);
  Record("create " + std::to_string(controlId));
  return true;
}

void CStandInBrowser::Navigate(const std::string& address) {
  navigations_.push_back(address);
  Record("navigate " + address);
  // With auto-complete off, or without a window, the address is still recorded but no event
  // follows by itself.
  if (!autoComplete_ || !window_) return;
  pending_.push_back(address);
  // Posted and not called directly, so Navigate returns before a listener hears of the load.
  PostMessageW(window_, kCompleteMessage, 0, 0);
}

void CStandInBrowser::CompletePending() {
  std::vector<std::string> pending;
  // Taking the list over first lets a listener call Navigate during the loop: its address lands in
  // the emptied pending_ and gets its own message. After two quick navigations the first message
  // completes both, and the second finds nothing to do.
  pending.swap(pending_);
  for (const std::string& address : pending) {
    // False means that a listener destroyed the host, so no member may be touched after it.
    if (!Notify([&](IWebBrowserEvents& e) { e.BeforeNavigate2(*this, address); })) return;
    if (!Notify([&](IWebBrowserEvents& e) { e.MainFrameNavigate(*this, address); })) return;
    FireNavigateComplete2(address);
    if (!window_) return;
    if (!Notify([&](IWebBrowserEvents& e) { e.DocumentComplete(*this, address); })) return;
  }
}

void CStandInBrowser::FireBeforeNavigate2(const std::string& address) {
  Notify([&](IWebBrowserEvents& e) { e.BeforeNavigate2(*this, address); });
}

void CStandInBrowser::FireNavigateComplete2(const std::string& address) {
  // Set before the sinks are told, so a listener that asks get_LocationURL already gets the new
  // address.
  location_ = address;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
  Notify([&](IWebBrowserEvents& e) { e.NavigateComplete2(*this, address); });
}

void CStandInBrowser::FireDocumentComplete(const std::string& address) {
  Notify([&](IWebBrowserEvents& e) { e.DocumentComplete(*this, address); });
}

void CStandInBrowser::FireNavigateError(const std::string& address) {
  Record("navigate error " + address);
  if (!offlinePage_) return;
  Notify([&](IWebBrowserEvents& e) { e.OfflinePageShown(*this, address); });
}

void CStandInBrowser::FireScriptCall(const std::vector<ScriptValue>& arguments) {
  if (external_) external_->JsCallClient(arguments);
}

bool CStandInBrowser::ImportSavedCookies(const std::string& address) {
  Record("import cookies " + address);
  return false;
}

bool CStandInBrowser::SaveDocumentCookies(std::function<void(bool)> done) {
  Record("save cookies " + location_);
  (void)done;
  // False goes with `done` never being called: no store is written here.
  return false;
}

bool CStandInBrowser::EnableOfflinePage(const OfflinePageSettings& settings) {
  (void)settings;
  if (!window_) return false;
  offlinePage_ = true;
  Record("offline page on");
  return true;
}

void CStandInBrowser::SetMuted(bool muted) {
  muted_ = muted;
  Record(muted ? "mute" : "unmute");
}

bool CStandInBrowser::CallPageFunction(const std::string& name,
                                       const std::vector<std::string>& arguments,
                                       PageCallCallback done) {
  if (!window_) return false;
  Record("call " + name + " " + Joined(arguments));
  // The outcome is reported as a success before this method returns, so a caller must be ready for
  // `done` to run inside its own call.
  if (done) {
    PageCallResult result;
    result.ok = true;
    done(result);
  }
  return true;
}

bool CStandInBrowser::AttachUIController(bool showScrollBars) {
  if (!window_) return false;
  showScrollBars_ = showScrollBars;
  return true;
}

void CStandInBrowser::LeavePageFullScreen() { Record("leave page full screen"); }

void CStandInBrowser::Show(bool visible) {
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void CStandInBrowser::MoveTo(const BrowserRect& rect) {
  if (window_) {
    MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  }
}

void CStandInBrowser::DestroyWindow() {
  if (!window_) return;
  // Clearing window_ and the stored pointer first sends the messages of the window's destruction
  // to DefWindowProcW instead of this object.
  HWND window = std::exchange(window_, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  ::DestroyWindow(window);
  pending_.clear();
}

void CStandInBrowser::SetColor(uint32_t rgb) {
  color_ = rgb;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void CStandInBrowser::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  // Splits 0xRRGGBB into the order GDI wants: 0x2E5C8A gives red 0x2E, green 0x5C and blue 0x8A.
  HBRUSH brush = CreateSolidBrush(RGB(color_ >> 16, (color_ >> 8) & 0xFF, color_ & 0xFF));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  // The address, so that a screenshot tells which page stands here.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const std::wstring text = WideFromUtf8(location_);
  // DT_NOPREFIX keeps an ampersand in a query string visible; otherwise DrawText would take it as
  // an underline mark. DT_VCENTER works only together with DT_SINGLELINE.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  EndPaint(window_, &paint);
}

LRESULT CALLBACK CStandInBrowser::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* self = reinterpret_cast<CStandInBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_PAINT:
        self->Paint();
        return 0;
      case WM_ERASEBKGND:
        // Claims the background as erased, because Paint fills the whole client area; a separate
        // erase would only flicker.
        return 1;
      case kCompleteMessage:
        self->CompletePending();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
