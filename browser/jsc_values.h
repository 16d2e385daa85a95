#pragma once

#include <jsc/jsc.h>

#include <vector>

#include "browser/script_value.h"

// A script value as native code sees it (strings in UTF-8).
ScriptValue ScriptValueFromJsc(JSCValue* value);

// The elements of a script array in order; empty for anything else.
std::vector<ScriptValue> ScriptValuesFromJscArray(JSCValue* array);
