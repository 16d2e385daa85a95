#pragma once

#include <windows.h>
#include <mshtmhst.h>

#include <atomic>

// How a host's documents look: the host's UI controller settings, read
// each time a document asks.
struct DocumentLook {
  bool show3DBorder = true;
  bool showScrollBars = true;
};

// The UI handler of one document of a browser host: no context menu, the
// border and scroll bars as `look` says, and `external` as the document's
// `window.external` (none: the document gets no external object). Every
// other request is declined so that the engine does its default. The
// reference count only counts; the host owns the handler and outlives
// every document it was given to.
class CDocumentUIHandler final : public IDocHostUIHandler {
 public:
  CDocumentUIHandler(const DocumentLook* look, IDispatch* external)
      : look_(look), external_(external) {}
  CDocumentUIHandler(const CDocumentUIHandler&) = delete;
  CDocumentUIHandler& operator=(const CDocumentUIHandler&) = delete;

  void SetExternal(IDispatch* external) { external_ = external; }
  void SetLook(const DocumentLook* look) { look_ = look; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references_); }
  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* target,
                                            IDispatch* object) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                                   IOleCommandTarget* target, IOleInPlaceFrame* frame,
                                   IOleInPlaceUIWindow* document) override;
  HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override;
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override;

 private:
  const DocumentLook* look_;
  IDispatch* external_;
  std::atomic<long> references_{0};
};
