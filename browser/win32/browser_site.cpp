#include "browser/win32/browser_site.h"

#include <exdispid.h>
#include <oleauto.h>

#include "package/win32/wide_text.h"

namespace {

// The event's parameter `index` counted from its first, as the call holds
// them last first; null when the event carries fewer.
VARIANT* Parameter(DISPPARAMS* parameters, UINT index) {
  if (index >= parameters->cArgs) return nullptr;
  return &parameters->rgvarg[parameters->cArgs - 1 - index];
}

std::string TextOf(VARIANT* value) {
  if (!value) return {};
  VARIANT direct;
  VariantInit(&direct);
  std::string text;
  if (SUCCEEDED(VariantCopyInd(&direct, value)) && V_VT(&direct) == VT_BSTR && V_BSTR(&direct)) {
    text = Utf8FromWide(std::wstring(V_BSTR(&direct), SysStringLen(V_BSTR(&direct))));
  }
  VariantClear(&direct);
  return text;
}

long LongOf(VARIANT* value) {
  if (!value) return 0;
  VARIANT number;
  VariantInit(&number);
  long result = 0;
  if (SUCCEEDED(VariantChangeType(&number, value, 0, VT_I4))) result = V_I4(&number);
  VariantClear(&number);
  return result;
}

bool BoolOf(VARIANT* value) {
  if (!value) return false;
  if (V_VT(value) == (VT_BOOL | VT_BYREF)) return V_BOOLREF(value) && *V_BOOLREF(value);
  return V_VT(value) == VT_BOOL && V_BOOL(value) != VARIANT_FALSE;
}

IDispatch* DispatchOf(VARIANT* value) {
  if (!value) return nullptr;
  if (V_VT(value) == VT_DISPATCH) return V_DISPATCH(value);
  if (V_VT(value) == (VT_DISPATCH | VT_BYREF) && V_DISPATCHREF(value)) {
    return *V_DISPATCHREF(value);
  }
  return nullptr;
}

void SetCancel(VARIANT* value, bool cancel) {
  if (value && V_VT(value) == (VT_BOOL | VT_BYREF) && V_BOOLREF(value)) {
    *V_BOOLREF(value) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  }
}

thread_local int eventDepth = 0;

struct EventScope {
  EventScope() { ++eventDepth; }
  ~EventScope() { --eventDepth; }
};

}  // namespace

bool InBrowserSiteEvent() { return eventDepth > 0; }

HRESULT CBrowserSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IDocHostUIHandler) {
    *object = static_cast<IDocHostUIHandler*>(this);
  } else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
    *object = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT CBrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT CBrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT CBrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                       LPRECT position, LPRECT clip,
                                       LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !doc || !position || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *doc = nullptr;
  GetClientRect(window_, position);
  *clip = *position;
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = GetAncestor(window_, GA_ROOT);
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

HRESULT CBrowserSite::OnPosRectChange(LPCRECT) {
  // The control always fills the host's window; the host moves it.
  return S_OK;
}

HRESULT CBrowserSite::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT CBrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CBrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                             EXCEPINFO*, UINT*) {
  if (!parameters) return E_INVALIDARG;
  if (!owner_) return S_OK;
  const EventScope scope;
  try {
    switch (id) {
      case DISPID_BEFORENAVIGATE2: {
        if (parameters->cArgs < 7) return E_INVALIDARG;
        bool cancel = false;
        owner_->OnBeforeNavigate2(DispatchOf(Parameter(parameters, 0)),
                                  TextOf(Parameter(parameters, 1)), &cancel);
        if (cancel) SetCancel(Parameter(parameters, 6), true);
        break;
      }
      case DISPID_NAVIGATECOMPLETE2:
        if (parameters->cArgs < 2) return E_INVALIDARG;
        owner_->OnNavigateComplete2(DispatchOf(Parameter(parameters, 0)),
                                    TextOf(Parameter(parameters, 1)));
        break;
      case DISPID_DOCUMENTCOMPLETE:
        if (parameters->cArgs < 2) return E_INVALIDARG;
        owner_->OnDocumentComplete(DispatchOf(Parameter(parameters, 0)),
                                   TextOf(Parameter(parameters, 1)));
        break;
      case DISPID_NAVIGATEERROR: {
        if (parameters->cArgs < 5) return E_INVALIDARG;
        bool cancel = false;
        owner_->OnNavigateError(DispatchOf(Parameter(parameters, 0)),
                                TextOf(Parameter(parameters, 1)),
                                LongOf(Parameter(parameters, 3)), &cancel);
        if (cancel) SetCancel(Parameter(parameters, 4), true);
        break;
      }
      case DISPID_NEWWINDOW2:
        // A page's new window never opens; the page stays as it is.
        if (parameters->cArgs >= 2) SetCancel(Parameter(parameters, 1), true);
        break;
      case DISPID_NEWWINDOW3:
        if (parameters->cArgs >= 2) SetCancel(Parameter(parameters, 1), true);
        break;
      case DISPID_FILEDOWNLOAD:
        // Fired for documents too (the first parameter true); only a
        // download that would become a file is refused.
        if (parameters->cArgs >= 2 && !BoolOf(Parameter(parameters, 0))) {
          SetCancel(Parameter(parameters, 1), true);
        }
        break;
      default:
        break;
    }
  } catch (...) {
  }
  return S_OK;
}
