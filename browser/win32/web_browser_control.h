#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ole2.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/page_recovery.h"
#include "browser/win32/browser_site.h"
#include "browser/win32/document_ui_handler.h"
#include "browser/win32/external_dispatch.h"
#include "browser/win32/web_browser.h"

// The browser host over the system's browser control (CLSID_WebBrowser),
// activated in place in a child window of the owner's. It renders in the
// control's newest document mode (document_mode.h), silences the control's
// own dialogs, refuses new windows and downloads, and turns away page
// navigations to addresses no browser loads. The UI controller's settings
// reach every document through its UI handler: no context menu, the border
// and scroll bars as set, and the external object as `window.external` for
// the top document and frames of its site.
//
// Which document calls the external object is not something the control
// says: each frame document gets a handler (and an external object) of its
// own when its navigation completes, which answers for that frame's
// address. A frame document that the control never reports (one written by
// script into a frame without a navigation) reaches the top document's.
class CWebBrowserControl final : public CWebBrowser, private IBrowserSiteOwner {
 public:
  CWebBrowserControl();
  ~CWebBrowserControl() override;

  bool Create(const std::string& windowName, bool visible, const BrowserRect& rect, HWND parent,
              int controlId) override;
  void Navigate(const std::string& address) override;
  std::string get_LocationURL() const override;
  bool ImportSavedCookies(const std::string& address) override;
  bool SaveDocumentCookies(std::function<void(bool)> done = {}) override;
  bool EnableOfflinePage(const OfflinePageSettings& settings) override;
  void SetMuted(bool muted) override;
  bool IsMuted() const override { return muted_; }
  bool CallPageFunction(const std::string& name, const std::vector<std::string>& arguments,
                        PageCallCallback done = {}) override;
  bool AttachUIController(bool showScrollBars) override;
  void SetExternalObject(IExternalObject* object) override;
  void Show(bool visible) override;
  void MoveTo(const BrowserRect& rect) override;
  void DestroyWindow() override;
  HWND Window() const override { return window_; }

  // The offline page's failure and retry state; null until
  // `EnableOfflinePage`.
  const PageRecovery* Recovery() const { return recovery_.get(); }
  // The external object the top document gets, as the control hands it out.
  IDispatch* TopExternal() { return topExternal_.get(); }
  const DocumentLook& Look() const { return look_; }

 private:
  struct FrameHandler;
  // The control and the objects it calls, outliving the host when it ends
  // inside one of the control's events.
  struct Remains;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window procedure of a message-only window per thread that ends
  // controls once the event their host ended in has returned.
  static LRESULT CALLBACK ReapRemains(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void OnBeforeNavigate2(IDispatch* frame, const std::string& address, bool* cancel) override;
  void OnNavigateComplete2(IDispatch* frame, const std::string& address) override;
  void OnDocumentComplete(IDispatch* frame, const std::string& address) override;
  void OnNavigateError(IDispatch* frame, const std::string& address, long status,
                       bool* cancel) override;

  bool IsTop(IDispatch* frame) const;
  // The blank page that owners load first, completing after they asked for
  // their real address: not theirs to hear of.
  bool StaleBlank(const std::string& address) const;
  void InstallHandler(IDispatch* frame, const std::string& address);
  // The top document (a new reference), or null.
  IHTMLDocument2* TopDocument() const;
  void Carry(PageRecovery::Action action);
  void RunPendingAction();
  void ScheduleTick();
  void WriteOfflinePage();
  // Ends the control: at once, or after the event under way returns.
  void ReleaseControl();

  HWND window_ = nullptr;
  IOleObject* oleObject_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* connection_ = nullptr;
  DWORD eventCookie_ = 0;
  DocumentLook look_;
  IExternalObject* external_ = nullptr;
  std::unique_ptr<CExternalDispatch> topExternal_;
  std::unique_ptr<CDocumentUIHandler> topHandler_;
  std::unique_ptr<CBrowserSite> site_;
  std::vector<std::unique_ptr<FrameHandler>> frameHandlers_;
  bool muted_ = false;
  unsigned long volumeBeforeMute_ = 0xFFFFFFFF;
  std::unique_ptr<PageRecovery> recovery_;
  OfflinePageSettings offlineSettings_;
  PageRecovery::Action pendingAction_ = PageRecovery::Action::kNone;
  // The offline page's blank document is on its way; then it shows.
  bool offlineLoading_ = false;
  bool offlineShowing_ = false;
  // The address the owner asked for last.
  std::string lastRequested_;
};

// Makes the hosts for launcher.exe's windows.
std::unique_ptr<CWebBrowser> MakeWebBrowserControl();
