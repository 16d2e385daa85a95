#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>

#include <atomic>
#include <string>

#include "browser/win32/document_ui_handler.h"

// What the browser control's site tells the host it belongs to. Addresses
// are UTF-8; `frame` is the browser object the event is about (the top
// browser or one of its frames').
class IBrowserSiteOwner {
 public:
  virtual ~IBrowserSiteOwner() = default;
  virtual void OnBeforeNavigate2(IDispatch* frame, const std::string& address, bool* cancel) = 0;
  virtual void OnNavigateComplete2(IDispatch* frame, const std::string& address) = 0;
  virtual void OnDocumentComplete(IDispatch* frame, const std::string& address) = 0;
  // `status` is the HTTP status or the engine's error code.
  virtual void OnNavigateError(IDispatch* frame, const std::string& address, long status,
                               bool* cancel) = 0;
};

// Whether the calling thread is inside an event of some control's site: a
// host ended there must leave the control alive until the event returns.
bool InBrowserSiteEvent();

// The control's site in the host's window: the client site and in-place
// site (the control is activated in place, filling `window`), the in-place
// frame the control asks for, the top document's UI handler (forwarded to
// `topHandler`), and the control's event sink (DWebBrowserEvents2). New
// windows and downloads are refused here: a game page opens nothing and
// writes nothing on the player's disk. The reference count only counts;
// the host owns the site and outlives the control.
class CBrowserSite final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler,
                           public IDispatch {
 public:
  CBrowserSite(HWND window, IBrowserSiteOwner* owner, CDocumentUIHandler* topHandler)
      : window_(window), owner_(owner), topHandler_(topHandler) {}
  CBrowserSite(const CBrowserSite&) = delete;
  CBrowserSite& operator=(const CBrowserSite&) = delete;

  // The owner is gone: later events go nowhere.
  void Detach() { owner_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references_); }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and frame)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no tool bars, menus or
  // status line of the control's own.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: the top document's, forwarded.
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* target,
                                            IDispatch* object) override {
    return topHandler_->ShowContextMenu(id, point, target, object);
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    return topHandler_->GetHostInfo(info);
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                                   IOleCommandTarget* target, IOleInPlaceFrame* frame,
                                   IOleInPlaceUIWindow* document) override {
    return topHandler_->ShowUI(id, active, target, frame, document);
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return topHandler_->HideUI(); }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return topHandler_->UpdateUI(); }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL on) override {
    return topHandler_->OnDocWindowActivate(on);
  }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL on) override {
    return topHandler_->OnFrameWindowActivate(on);
  }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                         WINBOOL frame) override {
    return topHandler_->ResizeBorder(border, window, frame);
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, const GUID* group,
                                                 DWORD command) override {
    return topHandler_->TranslateAccelerator(message, group, command);
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override {
    return topHandler_->GetOptionKeyPath(key, reserved);
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* in, IDropTarget** out) override {
    return topHandler_->GetDropTarget(in, out);
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
    return topHandler_->GetExternal(external);
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPWSTR in, LPWSTR* out) override {
    return topHandler_->TranslateUrl(translate, in, out);
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* in, IDataObject** out) override {
    return topHandler_->FilterDataObject(in, out);
  }

  // IDispatch: the control's DWebBrowserEvents2.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  HWND window_;
  IBrowserSiteOwner* owner_;
  CDocumentUIHandler* topHandler_;
  std::atomic<long> references_{0};
};
