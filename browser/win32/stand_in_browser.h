#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/win32/web_browser.h"

// A browser host that shows no page: a child window painted in one colour
// with the address it was sent to. It stands in for the system's browser
// control where none can render (Wine has no HTML engine for it) and in the
// windows' tests. Everything owners ask of it is recorded, one line each
// (see `Record`); tests fire the control's events through it.
//
// A navigation completes by itself soon after `Navigate`, as a page that
// loads at once would: BeforeNavigate2, MainFrameNavigate, NavigateComplete2
// and DocumentComplete, in that order, from the message loop. A navigation
// that a listener destroys the host during goes no further.
class CStandInBrowser : public CWebBrowser {
 public:
  // Hears each recorded line; the default writes it to stderr, prefixed
  // "launcher: stand-in page: ".
  using Recorder = std::function<void(const std::string& line)>;
  explicit CStandInBrowser(Recorder record = {});
  ~CStandInBrowser() override;

  bool Create(const std::string& windowName, bool visible, const BrowserRect& rect, HWND parent,
              int controlId) override;
  void Navigate(const std::string& address) override;
  std::string get_LocationURL() const override { return location_; }
  bool ImportSavedCookies(const std::string& address) override;
  bool SaveDocumentCookies(std::function<void(bool)> done = {}) override;
  bool EnableOfflinePage(const OfflinePageSettings& settings) override;
  void SetMuted(bool muted) override;
  bool IsMuted() const override { return muted_; }
  bool CallPageFunction(const std::string& name, const std::vector<std::string>& arguments,
                        PageCallCallback done = {}) override;
  bool AttachUIController(bool showScrollBars) override;
  void SetExternalObject(IExternalObject* object) override { external_ = object; }
  void LeavePageFullScreen() override;
  void Show(bool visible) override;
  void MoveTo(const BrowserRect& rect) override;
  void DestroyWindow() override;
  HWND Window() const override { return window_; }

  // The page's colour, 0xRRGGBB.
  void SetColor(uint32_t rgb);
  // Off: navigations wait for the test to fire their events.
  void SetAutoComplete(bool on) { autoComplete_ = on; }

  // The control's events, as a test fires them. `FireNavigateError` shows
  // the offline page when the owner enabled it (OfflinePageShown), as the
  // control's host does with a failed main document. `FireScriptCall` is a
  // call of `window.external.JsCallClient` by the top document.
  void FireBeforeNavigate2(const std::string& address);
  void FireNavigateComplete2(const std::string& address);
  void FireDocumentComplete(const std::string& address);
  void FireNavigateError(const std::string& address);
  void FireScriptCall(const std::vector<ScriptValue>& arguments);

  // What owners asked for, in order: the addresses navigated to.
  const std::vector<std::string>& Navigations() const { return navigations_; }
  IExternalObject* ExternalObject() const { return external_; }
  bool ShowsScrollBars() const { return showScrollBars_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void Record(const std::string& line);
  // Runs the pending navigations' events.
  void CompletePending();

  Recorder record_;
  HWND window_ = nullptr;
  uint32_t color_ = 0x2E5C8A;
  bool autoComplete_ = true;
  bool muted_ = false;
  bool showScrollBars_ = true;
  bool offlinePage_ = false;
  IExternalObject* external_ = nullptr;
  std::string location_;
  std::vector<std::string> navigations_;
  std::vector<std::string> pending_;
};
