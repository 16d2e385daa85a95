// Fuzzes the configuration text: parsing, the two lookups and the typed
// configuration built from it. A small independent reading of the dialect
// (the rules listed in ini_document.h) serves as the oracle: every entry it
// finds must be what the document answers, whatever SimpleIni does underneath.
// Values also go through the conversion for display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "package/ini_document.h"
#include "package/launcher_config.h"
#include "package/text_encoding.h"

namespace {

void Check(bool condition, const char* what, const std::string& context = "") {
  if (!condition) {
    std::fprintf(stderr, "config_text_fuzz: broken invariant: %s %s\n", what, context.c_str());
    std::abort();
  }
}

std::string Fold(std::string_view text, bool upper = false) {
  std::string out(text);
  for (char& c : out) {
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// section (folded) -> key (folded) -> value
using Reference = std::map<std::string, std::map<std::string, std::string>>;

Reference ReadDialect(const uint8_t* data, size_t size) {
  Reference doc;
  std::string_view text(reinterpret_cast<const char*>(data),
                        strnlen(reinterpret_cast<const char*>(data), size));
  // A UTF-8 byte-order mark at the very start is no part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<std::string> section = std::string();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) {
        section.reset();
        continue;
      }
      std::string_view name = line.substr(1, close - 1);
      while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      section = Fold(name);
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    if (section) doc[*section][Fold(key)] = std::string(value);
  }
  return doc;
}

constexpr const char* kAbsent = "\x02 absent";

// What a lookup must answer according to the reference.
std::string Expected(const Reference& doc, const std::string& section, const std::string& key,
                     const std::string& fallback) {
  auto s = doc.find(Fold(section));
  if (s == doc.end()) return fallback;
  auto k = s->second.find(Fold(key));
  return k == s->second.end() ? fallback : k->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniDocument ini;
  Check(ini.Load(data, size), "Load fails only when memory runs out");

  const std::string normal = IniDocument::Normalise(data, size);
  Check(IniDocument::Normalise(reinterpret_cast<const uint8_t*>(normal.data()), normal.size()) ==
            normal,
        "normalising twice changes nothing");

  const Reference doc = ReadDialect(data, size);
  // Configured texts reach the windows through ToDisplayText; a few per input
  // keep the runs fast (every call opens an iconv converter).
  int converted = 0;
  for (const auto& [section, keys] : doc) {
    // Entries after a broken header live in a section named "\x01" that no
    // caller asks for; a real section of that name shares it.
    if (section == "\x01") continue;
    for (const auto& [key, value] : keys) {
      const std::string context = "[" + section + "] " + key;
      Check(ini.GetText(section, key, kAbsent) == value, "GetText answers the entry", context);
      Check(ini.GetText(Fold(section, true), Fold(key, true), kAbsent) == value,
            "lookups ignore letter case", context);
      Check(ini.GetInt(section, key, -7) == ParseConfigInt(value), "GetInt reads the entry",
            context);
      if (converted++ < 8) {
        const std::string shown = ToDisplayText(value);
        Check(IsValidUtf8(shown), "display text is UTF-8", context);
        Check(!IsValidUtf8(value) || shown == value, "UTF-8 is kept as it is", context);
      }
    }
  }

  LauncherConfig config;
  const bool built = BuildConfig(ini, &config);
  const std::string linkCount = Expected(doc, "global", "linkCount", "0");
  Check(config.linkCount == std::min(ParseConfigInt(linkCount), kMaxRecords) || !built,
        "linkCount is the configured one");
  Check(built == (ParseConfigInt(linkCount) >= 1), "BuildConfig refuses only linkCount below 1");
  Check(config.gameheader == Expected(doc, "global", "gameheader", ""), "gameheader");
  Check(config.minGameWidth == ParseConfigInt(Expected(doc, "global", "minGameWidth", "800")),
        "minGameWidth");
  Check(config.edgeImages[7] == ParseConfigInt(Expected(doc, "global", "edgeImage8", "9")),
        "edgeImage8");
  if (built) {
    Check(config.links.size() == static_cast<size_t>(config.linkCount), "link count");
    Check(config.menus.size() == static_cast<size_t>(std::max(config.menuCount, 0)), "menus");
    Check(config.pictures.size() == static_cast<size_t>(std::max(config.picCount, 0)), "pictures");
    Check(config.buttons.size() == static_cast<size_t>(std::max(config.gameButtonCount, 0)),
          "buttons");
    const LinkItem& last = config.links.back();
    const std::string section = "link" + std::to_string(config.links.size());
    Check(last.url == Expected(doc, section, "url", "_blank"), "last link url");
    Check(last.type == ParseConfigInt(Expected(doc, section, "type", "0")), "last link type");
  }
  return 0;
}
