#include "jsc_values.h"

#include <algorithm>

ScriptValue ScriptValueFromJsc(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value)) return ScriptValue::OfType(ScriptValue::Type::kUndefined);
  if (jsc_value_is_null(value)) return ScriptValue::OfType(ScriptValue::Type::kNull);
  if (jsc_value_is_boolean(value)) return ScriptValue::Boolean(jsc_value_to_boolean(value));
  if (jsc_value_is_number(value)) return ScriptValue::Number(jsc_value_to_double(value));
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    ScriptValue result = ScriptValue::String(text ? text : "");
    g_free(text);
    return result;
  }
  if (jsc_value_is_array(value)) return ScriptValue::OfType(ScriptValue::Type::kArray);
  return ScriptValue::OfType(ScriptValue::Type::kObject);
}

std::vector<ScriptValue> ScriptValuesFromJscArray(JSCValue* array) {
  std::vector<ScriptValue> values;
  if (!array || !jsc_value_is_array(array)) return values;
  JSCValue* length = jsc_value_object_get_property(array, "length");
  // Only the arguments of a call cross as arrays; no more of them are ever used.
  const int count = std::min(length ? jsc_value_to_int32(length) : 0, kMaxExternalArguments);
  if (length) g_object_unref(length);
  for (int i = 0; i < count; ++i) {
    JSCValue* element = jsc_value_object_get_property_at_index(array, static_cast<guint>(i));
    values.push_back(ScriptValueFromJsc(element));
    if (element) g_object_unref(element);
  }
  return values;
}

GVariant* ScriptStringValue(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return g_variant_new_string(text.c_str());
  }
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  GVariant* value = g_variant_new_string(valid);
  g_free(valid);
  return value;
}
