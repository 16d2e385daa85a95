#pragma once

#include <string>

// A value crossing between page script and native code, with its script
// type kept so that callers can tell a number from a string or a boolean.
// Objects and arrays carry their type only.
struct ScriptValue {
  enum class Type { kUndefined, kNull, kBoolean, kNumber, kString, kArray, kObject };

  Type type = Type::kUndefined;
  bool boolean = false;  // kBoolean
  double number = 0;     // kNumber
  std::string text;      // kString, UTF-8

  static ScriptValue Boolean(bool value) {
    ScriptValue v;
    v.type = Type::kBoolean;
    v.boolean = value;
    return v;
  }
  static ScriptValue Number(double value) {
    ScriptValue v;
    v.type = Type::kNumber;
    v.number = value;
    return v;
  }
  static ScriptValue String(std::string value) {
    ScriptValue v;
    v.type = Type::kString;
    v.text = std::move(value);
    return v;
  }
  static ScriptValue OfType(Type type) {
    ScriptValue v;
    v.type = type;
    return v;
  }
};
