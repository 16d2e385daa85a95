#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes JSON text with two-space indentation. A container opened with
// `oneLine` keeps all its values on one line, which keeps records greppable.
// Strings must be UTF-8; they are escaped as JSON requires.
class JsonWriter {
 public:
  void BeginObject(bool oneLine = false) { Open('{', oneLine); }
  void EndObject() { Close('}'); }
  void BeginArray(bool oneLine = false) { Open('[', oneLine); }
  void EndArray() { Close(']'); }

  // Inside an object, every value is preceded by its key.
  void Key(std::string_view name);
  void String(std::string_view utf8);
  void Number(int64_t value);
  void Bool(bool value);

  // The text so far; complete once every container is closed.
  const std::string& Text() const { return out_; }

  // `utf8` as a quoted JSON string.
  static std::string Quote(std::string_view utf8);

 private:
  struct Level {
    bool oneLine;
    bool empty = true;
  };
  void BeforeValue();
  void Open(char bracket, bool oneLine);
  void Close(char bracket);
  void NewLine(size_t depth);

  std::vector<Level> levels_;
  bool afterKey_ = false;
  std::string out_;
};
