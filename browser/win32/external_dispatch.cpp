#include "browser/win32/external_dispatch.h"

#include <cwchar>
#include <utility>

#include <oleauto.h>

#include "browser/win32/variant_values.h"

CExternalDispatch::CExternalDispatch(IExternalObject* external, std::function<bool()> mayCall)
    : external_(external), mayCall_(std::move(mayCall)) {}

HRESULT CExternalDispatch::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CExternalDispatch::AddRef() { return static_cast<ULONG>(++references_); }

ULONG CExternalDispatch::Release() {
  long now = references_.load();
  while (now > 0 && !references_.compare_exchange_weak(now, now - 1)) {
  }
  return static_cast<ULONG>(now > 0 ? now - 1 : 0);
}

HRESULT CExternalDispatch::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT CExternalDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CExternalDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                         DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0] || std::wcscmp(names[0], L"JsCallClient") != 0) return DISP_E_UNKNOWNNAME;
  ids[0] = kJsCallClientId;
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT CExternalDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                  VARIANT* result, EXCEPINFO*, UINT*) {
  if (id != kJsCallClientId) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_METHOD)) {
    // Reading the member without calling it (`if (window.external.JsCallClient)`,
    // as pages test for the bridge) gives a true value: this object.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantInit(result);
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = this;
      AddRef();
    }
    return S_OK;
  }
  // The page sees no return value; a refused or failing call is as quiet
  // as an accepted one, so that a page learns nothing from it.
  if (!external_ || (mayCall_ && !mayCall_())) return S_OK;
  try {
    external_->JsCallClient(ScriptArgumentsFromDispParams(parameters));
  } catch (...) {
  }
  return S_OK;
}
