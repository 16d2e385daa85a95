#pragma once

#include <jsc/jsc.h>

#include <vector>

#include "browser/external_object.h"
#include "browser/script_value.h"

// A script value as native code sees it (strings in UTF-8).
ScriptValue ScriptValueFromJsc(JSCValue* value);

// The first kMaxExternalArguments elements of a script array in order;
// empty for anything else.
std::vector<ScriptValue> ScriptValuesFromJscArray(JSCValue* array);
