#include "browser/win32/variant_values.h"

#include <oleauto.h>

#include <algorithm>
#include <string>

#include "browser/external_object.h"
#include "package/win32/wide_text.h"

namespace {

ScriptValue FromDirectVariant(const VARIANT& value) {
  const VARTYPE type = V_VT(&value);
  if (type & VT_ARRAY) return ScriptValue::OfType(ScriptValue::Type::kArray);
  switch (type) {
    case VT_EMPTY:
      return ScriptValue::OfType(ScriptValue::Type::kUndefined);
    case VT_NULL:
      return ScriptValue::OfType(ScriptValue::Type::kNull);
    case VT_BOOL:
      return ScriptValue::Boolean(V_BOOL(&value) != VARIANT_FALSE);
    case VT_BSTR: {
      const BSTR text = V_BSTR(&value);
      const size_t length = std::min<size_t>(text ? SysStringLen(text) : 0,
                                             static_cast<size_t>(kMaxExternalTextLength));
      return ScriptValue::String(Utf8FromWide(std::wstring(text ? text : L"", length)));
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // A script's null may come as an object variant holding no object.
      return ScriptValue::OfType(V_UNKNOWN(&value) ? ScriptValue::Type::kObject
                                                   : ScriptValue::Type::kNull);
    default:
      break;
  }
  // Every numeric type (integers of each width, floats, currency, decimal,
  // dates) converts to a double by the system's own rules.
  VARIANT number;
  VariantInit(&number);
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&value), 0, VT_R8))) {
    const double result = V_R8(&number);
    VariantClear(&number);
    return ScriptValue::Number(result);
  }
  return ScriptValue::OfType(ScriptValue::Type::kUndefined);
}

}  // namespace

ScriptValue ScriptValueFromVariant(const VARIANT& value) {
  if (!(V_VT(&value) & VT_BYREF)) return FromDirectVariant(value);
  VARIANT direct;
  VariantInit(&direct);
  if (FAILED(VariantCopyInd(&direct, const_cast<VARIANT*>(&value)))) {
    return ScriptValue::OfType(ScriptValue::Type::kUndefined);
  }
  ScriptValue result = FromDirectVariant(direct);
  VariantClear(&direct);
  return result;
}

std::vector<ScriptValue> ScriptArgumentsFromDispParams(const DISPPARAMS* parameters) {
  std::vector<ScriptValue> arguments;
  if (!parameters || !parameters->rgvarg) return arguments;
  // Named arguments come first in the array; the positional ones follow,
  // the last of the call first.
  const UINT positional = parameters->cArgs > parameters->cNamedArgs
                              ? parameters->cArgs - parameters->cNamedArgs
                              : 0;
  const UINT count = std::min<UINT>(positional, kMaxExternalArguments);
  for (UINT i = 0; i < count; ++i) {
    arguments.push_back(ScriptValueFromVariant(parameters->rgvarg[parameters->cArgs - 1 - i]));
  }
  return arguments;
}
