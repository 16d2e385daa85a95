#pragma once

#include <oaidl.h>

#include <vector>

#include "browser/script_value.h"

// What a script value handed to native code through IDispatch is, as the
// bridge's shared type: empty is undefined, null is null, VT_BOOL a
// boolean, every numeric type a number, a string its UTF-8 text (cut to
// kMaxExternalTextLength UTF-16 units), a safe array an array and any
// other object an object. The script engine hands a script array to native
// code as a plain automation object, so it arrives as an object: IDispatch
// has no way to tell the two apart without calling into the page.
// References (VT_BYREF) are read through.
ScriptValue ScriptValueFromVariant(const VARIANT& value);

// The positional arguments of an IDispatch call in call order (the call
// carries them last first), at most kMaxExternalArguments of them.
std::vector<ScriptValue> ScriptArgumentsFromDispParams(const DISPPARAMS* parameters);
