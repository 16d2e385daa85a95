/*
 * Calls a named function of a page's script through IDispatch: finds the id of the name, passes
 * the arguments as strings and turns the answer into a PageCallResult. Failures come back as text
 * in the result.
 */
#include "browser/win32/page_script_call.h"

#include <oleauto.h>

#include <cstdio>

#include "browser/win32/variant_values.h"
#include "package/win32/wide_text.h"

namespace {

std::string HresultText(const char* what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " failed (" + code + ")";
}

}  // namespace

PageCallResult CallScriptObjectFunction(IDispatch* script, const std::string& name,
                                        const std::vector<std::string>& arguments) {
  PageCallResult outcome;
  if (!script) {
    outcome.error = "the page has no script";
    return outcome;
  }
  std::wstring wideName = WideFromUtf8(name);
  LPOLESTR names[] = {wideName.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT result = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  // The lookup finds a member of any kind, so a name that is not a function fails only at Invoke.
  if (FAILED(result)) {
    outcome.error = "the page has no function " + name;
    return outcome;
  }
  // The call carries its arguments last first.
  std::vector<VARIANT> slots(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Of three arguments, the first goes to slot 2 and the last to slot 0.
    VARIANT& slot = slots[arguments.size() - 1 - i];
    VariantInit(&slot);
    const std::wstring wide = WideFromUtf8(arguments[i]);
    V_VT(&slot) = VT_BSTR;
    V_BSTR(&slot) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  DISPPARAMS parameters = {slots.empty() ? nullptr : slots.data(), nullptr,
                           static_cast<UINT>(slots.size()), 0};
  VARIANT returned;
  VariantInit(&returned);
  EXCEPINFO exception = {};
  UINT argumentError = static_cast<UINT>(-1);
  result = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &returned, &exception,
                          &argumentError);
  // Invoke leaves the arguments to the caller, so their strings are freed whether or not the call
  // worked.
  for (VARIANT& slot : slots) VariantClear(&slot);
  if (SUCCEEDED(result)) {
    outcome.ok = true;
    outcome.value = ScriptValueFromVariant(returned);
  } else if (result == DISP_E_EXCEPTION && exception.bstrDescription) {
    outcome.error = Utf8FromWide(exception.bstrDescription);
  } else {
    outcome.error = HresultText("the call", result);
  }
  // The returned value and the exception's strings are the caller's to free, but only after
  // `outcome` has been filled from them. Strings the call did not set are still null, which
  // SysFreeString accepts.
  VariantClear(&returned);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return outcome;
}
