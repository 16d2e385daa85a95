#pragma once

#include <oaidl.h>

#include <atomic>
#include <functional>

#include "browser/external_object.h"

// The automation object that page script reaches as `window.external`. Its
// one member, `JsCallClient` (dispatch id 100), hands the call's arguments
// to the owner's IExternalObject as script values, bounded as the shared
// limits say, when `mayCall` allows the calling document. Any other name is
// unknown to it. The reference count only counts: the host that makes the
// object owns it and outlives every reference the page holds.
class CExternalDispatch final : public IDispatch {
 public:
  static constexpr DISPID kJsCallClientId = 100;

  // `mayCall` answers whether the document this object was handed to may
  // call the external object now (see CWebBrowserControl).
  CExternalDispatch(IExternalObject* external, std::function<bool()> mayCall);
  CExternalDispatch(const CExternalDispatch&) = delete;
  CExternalDispatch& operator=(const CExternalDispatch&) = delete;

  void SetExternal(IExternalObject* external) { external_ = external; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  IExternalObject* external_;
  std::function<bool()> mayCall_;
  std::atomic<long> references_{1};
};
