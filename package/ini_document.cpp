#define SI_NO_CONVERSION
#include "ini_document.h"

#include <SimpleIni.h>

#include <climits>
#include <cstring>
#include <new>
#include <string_view>

struct IniDocument::Store {
  // 8-bit text, a single value per key, no multi-line values.
  CSimpleIniA ini{false, false, false};
  Store() { ini.SetSpaces(false); }
};

IniDocument::IniDocument() : store_(std::make_unique<Store>()) {}
IniDocument::~IniDocument() = default;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A section name nobody can ask for: entries after a broken header land here,
// so that they are no longer found under the section before it.
constexpr const char* kUnreachableSection = "\x01";

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string IniDocument::Normalise(const uint8_t* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  const size_t length = text ? strnlen(text, size) : 0;
  // Many editors start a UTF-8 file with a byte-order mark. It is no part of
  // the first line: read as one, it would hide the first section header.
  size_t pos = 0;
  if (length >= kUtf8Bom.size() && std::string_view(text, kUtf8Bom.size()) == kUtf8Bom) {
    pos = kUtf8Bom.size();
  }
  // A leading newline keeps the parser from looking for a mark of its own.
  std::string out = "\n";
  out.reserve(length + 16);
  while (pos < length) {
    size_t end = pos;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    size_t start = pos;
    pos = end;
    while (pos < length && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    while (start < end && IsBlank(text[start])) ++start;
    if (start == end) continue;
    const std::string_view line(text + start, end - start);
    if (line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) {
        out.append("[").append(kUnreachableSection).append("]\n");
        continue;
      }
      std::string_view name = line.substr(1, close - 1);
      while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      out.append("[").append(name).append("]\n");
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    out.append(line).append("\n");
  }
  return out;
}

bool IniDocument::Load(const uint8_t* bytes, size_t size) {
  try {
    auto fresh = std::make_unique<Store>();
    std::string text = Normalise(bytes, size);
    if (fresh->ini.LoadData(text.data(), text.size()) < 0) return false;
    store_ = std::move(fresh);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string IniDocument::GetText(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  const char* value = store_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? std::string(value) : fallback;
}

bool IniDocument::Has(const std::string& section, const std::string& key) const {
  return store_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::vector<std::string> IniDocument::Sections() const {
  CSimpleIniA::TNamesDepend names;
  store_->ini.GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> sections;
  for (const CSimpleIniA::Entry& entry : names) {
    if (std::strcmp(entry.pItem, kUnreachableSection) != 0) sections.emplace_back(entry.pItem);
  }
  return sections;
}

std::vector<std::string> IniDocument::Keys(const std::string& section) const {
  CSimpleIniA::TNamesDepend names;
  store_->ini.GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> keys;
  for (const CSimpleIniA::Entry& entry : names) keys.emplace_back(entry.pItem);
  return keys;
}

size_t IniDocument::UnreachableEntries() const {
  const int size = store_->ini.GetSectionSize(kUnreachableSection);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

bool IniDocument::SetText(const std::string& section, const std::string& key,
                          const std::string& value) {
  auto holdsLineBreak = [](const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
  };
  auto blankAtEnds = [](const std::string& text) {
    return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
  };
  if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value)) return false;
  if (section.find(']') != std::string::npos || blankAtEnds(section)) return false;
  if (key.empty() || key.find('=') != std::string::npos || blankAtEnds(key) || key[0] == ';' ||
      key[0] == '#' || key[0] == '[') {
    return false;
  }
  try {
    return store_->ini.SetValue(section.c_str(), key.c_str(), value.c_str()) >= 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool IniDocument::Save(std::string* text) const {
  try {
    std::string lines;
    if (store_->ini.Save(lines) < 0) return false;
    // No value holds a line break (see SetText), so every LF ends a line
    // and every CR is part of a line end: SimpleIni ends lines with LF on
    // POSIX and CR LF on Windows. Each line ends with one CR LF on both.
    std::string out;
    out.reserve(lines.size() + lines.size() / 8);
    for (char c : lines) {
      if (c == '\r') continue;
      if (c == '\n') out.push_back('\r');
      out.push_back(c);
    }
    text->swap(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int32_t IniDocument::GetInt(const std::string& section, const std::string& key,
                            int32_t fallback) const {
  const char* value = store_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? ParseConfigInt(value) : fallback;
}

int32_t ParseConfigInt(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > int64_t{INT_MAX} + 1) magnitude = int64_t{INT_MAX} + 1;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}
