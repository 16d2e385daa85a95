/*
 * Builds JSON text in `out_`, one call at a time. The stack `levels_` holds the open containers,
 * and BeforeValue uses its top to put the right comma and line break ahead of each key or value.
 * Key sets `afterKey_`, so the value that follows it adds no separator.
 */
#include "json_writer.h"

#include <cstdio>

std::string JsonWriter::Quote(std::string_view utf8) {
  std::string quoted = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and get escaped as control
  // characters.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\b': quoted += "\\b"; break;
      case '\f': quoted += "\\f"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  quoted += '"';
  return quoted;
}

void JsonWriter::NewLine(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  if (level.oneLine) {
    if (!level.empty) out_ += ' ';
  } else {
    NewLine(levels_.size());
  }
  level.empty = false;
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += Quote(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::Open(char bracket, bool oneLine) {
  BeforeValue();
  out_ += bracket;
  // Containers inside a one-line container stay on that line.
  const bool inherited = !levels_.empty() && levels_.back().oneLine;
  levels_.push_back({oneLine || inherited});
}

void JsonWriter::Close(char bracket) {
  // A container must be open here: back() on an empty vector is undefined.
  const Level level = levels_.back();
  levels_.pop_back();
  // An empty container closes right behind its opening bracket, as [] or {}.
  if (!level.oneLine && !level.empty) NewLine(levels_.size());
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += Quote(utf8);
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}
