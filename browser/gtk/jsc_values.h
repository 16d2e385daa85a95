#pragma once

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "browser/external_object.h"
#include "browser/script_value.h"

// A script value as native code sees it (strings in UTF-8).
ScriptValue ScriptValueFromJsc(JSCValue* value);

// The first kMaxExternalArguments elements of a script array in order;
// empty for anything else.
std::vector<ScriptValue> ScriptValuesFromJscArray(JSCValue* array);

// A string argument for a call of a page function, as a floating GVariant.
// GVariant strings must be UTF-8; anything else is repaired, not refused.
GVariant* ScriptStringValue(const std::string& text);
