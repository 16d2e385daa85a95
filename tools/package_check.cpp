// The `check` verb: every problem in a package that its operator can fix.

#include "package_check.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/ini_document.h"
#include "package/launcher_config.h"
#include "package/messages.h"
#include "package/package_reader.h"
#include "update/server_url.h"
#include "update/update_signature.h"
#include "verbs.h"

namespace {

// What the rules look at: the opened package and its configuration as far
// as it could be read.
struct CheckedPackage {
  // Borrowed from the caller of CheckPackage, which sets it before a rule runs. Ini() and Config()
  // dereference it without a test, so it must not be null and must outlive this object.
  PackageReader* reader = nullptr;
  // Being a set, it yields names in sorted order, which fixes the order of the PNG decoding
  // findings. Lookups are exact, letter case included, unlike section and key names, which go
  // through SameName.
  std::set<std::string> items;
  bool textLoaded = false;   // config/cg.txt was read
  bool configBuilt = false;  // the typed configuration, lists included, exists
  // Pictures that decoded, by item name.
  std::map<std::string, Bitmap> pictures;

  // These return whatever the reader holds, loaded or not, so a rule tests textLoaded before using
  // Ini() or the [global] values, and configBuilt before relying on the lists of links, buttons or
  // pictures.
  const IniDocument& Ini() const { return reader->Ini(); }
  const LauncherConfig& Config() const { return reader->GetConfig(); }
  // Null means the item is absent or did not decode. Both cases are reported elsewhere
  // (CheckPackage, CheckRequiredPictures, CheckLinkButtons), so the geometry rules skip a null
  // picture silently instead of reporting it a second time.
  const Bitmap* Picture(const std::string& name) const {
    auto found = pictures.find(name);
    return found == pictures.end() ? nullptr : &found->second;
  }
};

using Findings = std::vector<CheckFinding>;

// A rule appends its findings, each naming the section and key (or the
// item) concerned.
using CheckRule = void (*)(const CheckedPackage& package, Findings* findings);

// A problem makes the verb exit with a failure status, because RunCheck decides by CountProblems.
void Problem(Findings* findings, std::string where, std::string text) {
  findings->push_back({CheckFinding::Kind::kProblem, std::move(where), std::move(text)});
}

// A note is printed after the problems with a "note: " prefix and leaves the exit status alone.
void Note(Findings* findings, std::string where, std::string text) {
  findings->push_back({CheckFinding::Kind::kNote, std::move(where), std::move(text)});
}

// Where("link3", "url") gives "[link3] url". Without a key the result is "[link3]", used when the
// finding concerns the section as a whole.
std::string Where(const std::string& section, const std::string& key = "") {
  return "[" + section + "]" + (key.empty() ? "" : " " + key);
}

// Joins a prefix and a number counted from 1, so "link" and 3 give "link3". The brackets are added
// by Where, or by hand in messages.
std::string Section(const char* prefix, size_t n) { return prefix + std::to_string(n); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string Lower(const std::string& text) {
  std::string lower = text;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 become where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Section and key names are the same whatever the letter case of their ASCII
// letters, as the launcher looks them up.
bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// --- The sections and keys the launcher reads ------------------------------

enum class ValueKind {
  kText,
  kNumber,
  kColour,    // a number: red in the lowest byte, then green, then blue
  kNoEffect,  // kept from older configurations; nothing depends on it
};

// One row describes one key as the launcher treats it. Findings quote `fallback` and compare
// against `lowest`, so a default that changes in the launcher's configuration has to change here
// too, or the messages become false.
struct KnownKey {
  const char* key;
  ValueKind kind;
  // Kept as text even for numbers, because it is pasted into messages as it stands. CheckNumbers
  // also compares it with "0" to decide whether an empty value changes anything.
  const char* fallback;  // what the launcher uses when the key is absent
  // Numbers read below this give `fallback` as well.
  int32_t lowest = INT32_MIN;
};

// [global], [iconTip], or numbered sections ([linkN], ...) of which the
// launcher reads as many as their count key says.
struct SectionKind {
  const char* name;      // the section, or the prefix of the numbered ones
  // Also serves as the test for numbered sections throughout this file: where it is null, the
  // section name is matched whole and ReadCount must not be called.
  const char* countKey;  // null for a single section
  std::vector<KnownKey> keys;
};

// The table is built on the first call and then stays put, so pointers to its entries, as kept by
// SectionMatch and ReadSections, remain valid for the rest of the run. [global] has to stay first,
// since KindNamed falls back to the front entry.
const std::vector<SectionKind>& SectionKinds() {
  using enum ValueKind;
  static const std::vector<SectionKind> kinds = {
      {"global",
       nullptr,
       {{"gameheader", kText, ""},       {"linkCount", kNumber, "0"},
        {"minGameWidth", kNumber, "800"}, {"minGameHeight", kNumber, "600"},
        {"edgeImage1", kNumber, "9"},    {"edgeImage2", kNumber, "9"},
        {"edgeImage3", kNumber, "9"},    {"edgeImage4", kNumber, "9"},
        {"edgeImage5", kNumber, "9"},    {"edgeImage6", kNumber, "9"},
        {"edgeImage7", kNumber, "9"},    {"edgeImage8", kNumber, "9"},
        {"titleColor", kColour, "16777215"}, {"first_run_url", kText, ""},
        {"title", kText, ""},            {"firstUrl", kText, ""},
        {"notityTitle", kText, ""},      {"notifyCloseTitle", kText, ""},
        {"clearFlashTitle", kText, ""},  {"clearFlashMsg", kText, ""},
        {"closeMsg", kText, ""},         {"versionUrl", kText, ""},
        {"exeUrl", kText, ""},           {"server", kText, ""},
        {"version", kText, ""},          {"updateKey", kText, ""},
        {"port", kNumber, "80"},         {"menuCount", kNumber, "0"},
        {"logx", kNumber, "0"},          {"logy", kNumber, "0"},
        {"titlex", kNumber, "0"},        {"titley", kNumber, "0"},
        {"titleWidth", kNumber, "0"},    {"titleHeight", kNumber, "0"},
        {"picCount", kNumber, "0"},      {"gameButtonCount", kNumber, "0"},
        {"pageTimeout", kNumber, "15", 1},  {"top", kNoEffect, ""},
        {"left", kNoEffect, ""},         {"right", kNoEffect, ""},
        {"bottom", kNoEffect, ""},       {"topLeftImage", kNoEffect, ""},
        {"topRightImage", kNoEffect, ""}, {"bottomLeftImage", kNoEffect, ""},
        {"bottomRight", kNoEffect, ""},  {"topImage", kNoEffect, ""},
        {"leftImage", kNoEffect, ""},    {"htmlHeadHeight", kNoEffect, ""},
        {"loginCenterColor", kNoEffect, ""}, {"delay", kNoEffect, ""}}},
      {"link",
       "linkCount",
       {{"url", kText, "_blank"},
        {"x", kNumber, "0"},
        {"y", kNumber, "0"},
        {"width", kNumber, "0"},
        {"height", kNumber, "0"},
        {"type", kNumber, "0"}}},
      {"menu",
       "menuCount",
       {{"title", kText, ""}, {"type", kNumber, "0"}, {"shortCut", kNumber, "0"}}},
      {"gamePic",
       "picCount",
       {{"x", kNumber, "0"},
        {"y", kNumber, "0"},
        {"width", kNumber, "0"},
        {"height", kNumber, "0"},
        {"interval", kNumber, "0"},
        {"count", kNoEffect, ""}}},
      {"gamebutton",
       "gameButtonCount",
       {{"x", kNumber, "0"},
        {"y", kNumber, "0"},
        {"type", kNumber, "0"},
        {"image", kNumber, "0"},
        {"shortCut", kNumber, "0"},
        {"title", kText, ""},
        {"url", kText, ""},
        {"tips", kText, ""},
        {"color", kColour, "16777215"}}},
      {"iconTip",
       nullptr,
       {{"image", kNoEffect, ""},
        {"point_x", kNoEffect, ""},
        {"point_y", kNoEffect, ""},
        {"x", kNoEffect, ""},
        {"y", kNoEffect, ""},
        {"w", kNoEffect, ""},
        {"h", kNoEffect, ""},
        {"close_x", kNoEffect, ""},
        {"close_y", kNoEffect, ""},
        {"close_w", kNoEffect, ""},
        {"close_h", kNoEffect, ""},
        {"actor_color", kNoEffect, ""},
        {"text_color", kNoEffect, ""}}},
  };
  return kinds;
}

// Returns a pointer into the static table, or null when the section kind has no such key. Keys
// marked kNoEffect are found as well, so they are not reported as unknown.
const KnownKey* FindKey(const SectionKind& kind, const std::string& key) {
  for (const KnownKey& known : kind.keys) {
    if (SameName(known.key, key)) return &known;
  }
  return nullptr;
}

// Meant for names written in this file: the comparison is exact, and a name that is not in the
// table quietly yields [global] rather than an error.
const SectionKind& KindNamed(const char* name) {
  for (const SectionKind& kind : SectionKinds()) {
    if (std::string(kind.name) == name) return kind;
  }
  return SectionKinds().front();
}

// How many numbered sections of `kind` the launcher reads.
int32_t ReadCount(const CheckedPackage& package, const SectionKind& kind) {
  // A missing count key gives 0, a negative one is raised to 0 and a large one is cut to
  // kMaxRecords. With linkCount=-2 no [linkN] counts as read. CheckCounts reads the raw number
  // itself, as the cut would hide an excess.
  const int32_t count = package.Ini().GetInt("global", kind.countKey, 0);
  return std::clamp(count, 0, kMaxRecords);
}

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into
// `b`, letter case aside: "widht" is one edit from "width".
size_t EditDistance(const std::string& a, const std::string& b) {
  const std::string x = Lower(a), y = Lower(b);
  // d[i][j] is the cost of turning the first i letters of x into the first j letters of y. Row 0
  // and column 0 are pure insertions and deletions, and the extra row and column keep the empty
  // prefix, so empty names work too.
  std::vector<std::vector<size_t>> d(x.size() + 1, std::vector<size_t>(y.size() + 1));
  for (size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    for (size_t j = 1; j <= y.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
      // Two neighbours written in the wrong order cost one edit instead of two replacements. For
      // "widht" and "width" at i = j = 5, the last two letters are crossed, so the cost is d[3][3]
      // + 1 = 0 + 1 = 1. The test on i and j keeps the indices i - 2 and j - 2 in range.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[x.size()][y.size()];
}

// The candidate a mistyped `name` most probably meant: one edit away for
// short names, two for longer ones.
std::optional<std::string> Nearest(const std::string& name,
                                   const std::vector<std::string>& candidates) {
  // The length of the mistyped name decides, not that of the candidate: "widht" has five letters
  // and allows one edit, "heigth" has six and allows two.
  const size_t limit = name.size() >= 6 ? 2 : 1;
  std::optional<std::string> best;
  // Starting one above the limit lets the single comparison below do both jobs: reject candidates
  // that are too far away and keep the closest. As it is strict, the earlier candidate wins a tie,
  // so the table order matters: an unknown key "z" in a [linkN] section suggests "x", not "y".
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(name, candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DescribeFallback(const KnownKey& key) {
  if (key.kind == ValueKind::kText) {
    // An empty text is spelled out as the word "empty", since a pair of bare quotes is easily
    // overlooked at the end of a message. Numbers and colours are returned as they are, without
    // quotes.
    return *key.fallback ? Quoted(key.fallback) : std::string("empty");
  }
  return key.fallback;
}

// What a section name is to the launcher.
struct SectionMatch {
  // Together with `read` this separates three outcomes: null is an unknown section, set with
  // `read` false is a known section the launcher leaves out for the reason in `why`, and set with
  // `read` true is one whose keys are worth checking.
  const SectionKind* kind = nullptr;  // null: no section the launcher knows
  bool read = false;                  // the launcher reads this section
  std::string why;                    // when it is known but not read
  // A complete section name without brackets, such as "link7". It can accompany an unknown section
  // as well as a known one written with leading zeros.
  std::optional<std::string> suggestion;
};

// Splits the name into a stem and its trailing digits, then tries the table in order. A single
// section must match the whole name, a numbered one matches by its stem. Only when nothing matches
// does the function look for a near miss to suggest.
SectionMatch MatchSection(const CheckedPackage& package, const std::string& name) {
  SectionMatch match;
  // Ends as the index of the first trailing digit: "link12" gives 4, hence stem "link" and number
  // "12". A name without trailing digits leaves `number` empty, and one made of digits alone
  // leaves `stem` empty.
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  const std::string stem = name.substr(0, digits), number = name.substr(digits);
  std::vector<std::string> single, numbered;
  for (const SectionKind& kind : SectionKinds()) {
    if (!kind.countKey) {
      single.push_back(kind.name);
      if (SameName(name, kind.name)) {
        match.kind = &kind;
        match.read = true;
        return match;
      }
      continue;
    }
    numbered.push_back(kind.name);
    // A bare "link" is not a section of this kind, because the launcher reads only numbered ones.
    // It runs on to the suggestions below and ends up unknown.
    if (number.empty() || !SameName(stem, kind.name)) continue;
    // Set before the number is judged, so that a section left out by its count is reported with
    // `why` and not as an unknown section.
    match.kind = &kind;
    const int32_t count = ReadCount(package, kind);
    const std::string range = count == 0 ? std::string(kind.countKey) + " is 0, so it reads none"
                              : count == 1
                                  ? "it reads [" + Section(kind.name, 1) + "] only"
                                  : "it reads [" + Section(kind.name, 1) + "] to [" +
                                        Section(kind.name, count) + "]";
    if (number[0] == '0') {
      match.why = "the launcher numbers sections from 1 without leading zeros, so it never "
                  "reads this one; " + range;
      // Strips the zeros for the suggestion: "link007" suggests "link7". For "link0" no digit is
      // left after stripping, so there is nothing to suggest.
      if (number.find_first_not_of('0') != std::string::npos) {
        match.suggestion = kind.name + number.substr(number.find_first_not_of('0'));
      }
    } else if (number.size() > 9 || std::stol(number) > count) {
      // Reached when the number is above the count, such as [link4] with linkCount=3. Numbers of
      // more than nine digits are taken as beyond it without conversion; nine digits are at most
      // 999999999, which std::stol can hold even where long has 32 bits.
      match.why = "beyond " + std::string(kind.countKey) + " (" + std::to_string(count) +
                  "): the launcher ignores it; " + range;
    } else {
      match.read = true;
    }
    return match;
  }
  // Only the stem is compared and the number is kept, so "lnk2" suggests "link2". The single
  // sections are tried afterwards with the whole name, which turns "globl" into "global".
  if (!number.empty()) {
    if (auto near = Nearest(stem, numbered)) match.suggestion = *near + number;
  }
  if (!match.suggestion) match.suggestion = Nearest(name, single);
  return match;
}

// Every section of the text: unknown ones, numbered ones the counts leave
// out, entries above the first header, and unknown keys of known sections.
void CheckSectionsAndKeys(const CheckedPackage& package, Findings* findings) {
  // Without the text there are no sections to walk, and CheckConfigText has already reported why.
  // The other rules that depend on the text begin with the same test.
  if (!package.textLoaded) return;
  const IniDocument& ini = package.Ini();
  if (const size_t hidden = ini.UnreachableEntries()) {
    Problem(findings, "config/cg.txt",
            std::to_string(hidden) + " entr" + (hidden == 1 ? "y follows" : "ies follow") +
                " a line that starts with \"[\" but has no \"]\"; the launcher reads them in no "
                "section");
  }
  for (const std::string& section : ini.Sections()) {
    // The reader files entries above the first header under an empty section name. They are
    // reported one by one, as each may belong somewhere else, and those that [global] knows get a
    // hint.
    if (section.empty()) {
      for (const std::string& key : ini.Keys(section)) {
        std::string text = "above the first section header; the launcher reads nothing there";
        if (FindKey(KindNamed("global"), key)) text += " (it belongs under [global])";
        Problem(findings, "[] " + key, text);
      }
      continue;
    }
    const SectionMatch match = MatchSection(package, section);
    if (!match.kind) {
      Problem(findings, Where(section),
              "not a section the launcher reads; it ignores the whole section" +
                  (match.suggestion ? "; did you mean [" + *match.suggestion + "]?"
                                    : std::string()));
      continue;
    }
    if (!match.read) {
      Problem(findings, Where(section),
              match.why + (match.suggestion ? "; did you mean [" + *match.suggestion + "]?"
                                            : std::string()));
      // The keys of an unread section are not examined: their values have no effect until the
      // section itself is put right, and a finding for each would bury the real cause.
      continue;
    }
    const SectionKind& kind = *match.kind;
    const std::string kindName =
        kind.countKey ? "[" + std::string(kind.name) + "N]" : "[" + std::string(kind.name) + "]";
    std::vector<std::string> candidates;
    for (const KnownKey& known : kind.keys) candidates.push_back(known.key);
    for (const std::string& key : ini.Keys(section)) {
      if (FindKey(kind, key)) continue;
      std::string text = "not a key of " + kindName + "; the launcher ignores it";
      if (auto near = Nearest(key, candidates)) {
        // The dereference cannot fail, because `near` was picked from `candidates`, which was
        // filled from the same kind.keys.
        const KnownKey& meant = *FindKey(kind, *near);
        text += "; did you mean " + *near + "?";
        // The value in effect is named only if the correctly spelled key is absent. With widht=200
        // alone in [link1] the message adds that width is 0; if width is written as well, that one
        // counts and the default would be a false statement.
        if (meant.kind != ValueKind::kNoEffect && !ini.Has(section, meant.key)) {
          text += " As written, " + *near + " is " + DescribeFallback(meant);
        }
      }
      Problem(findings, Where(section, key), text);
    }
  }
}

// --- Values ------------------------------------------------------------------

// The sections the launcher reads values from, with their kind.
std::vector<std::pair<std::string, const SectionKind*>> ReadSections(
    const CheckedPackage& package) {
  // [global] is listed even when the typed configuration could not be built, so its numbers are
  // still checked. [iconTip] is left out: its keys are all kNoEffect, and no value in it can
  // matter.
  std::vector<std::pair<std::string, const SectionKind*>> sections = {
      {"global", &KindNamed("global")}};
  // The numbered sections wait for a built configuration; when the launcher refuses the whole
  // text, findings about single records would say nothing useful.
  if (!package.configBuilt) return sections;
  for (const SectionKind& kind : SectionKinds()) {
    if (!kind.countKey) continue;
    for (int32_t n = 1; n <= ReadCount(package, kind); ++n) {
      sections.emplace_back(Section(kind.name, n), &kind);
    }
  }
  return sections;
}

// Accepts one optional sign followed by digits only. "-5" and "+7" pass; an empty text, a lone
// "-", "6l2" and a number with spaces around it do not.
bool IsPlainWholeNumber(const std::string& text) {
  const size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return false;
  return std::all_of(text.begin() + start, text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that passed IsPlainWholeNumber, since std::stoll throws when it finds no digits.
bool FitsIn32Bits(const std::string& text) {
  // Skips the sign and leading zeros, so that a small number padded to fifteen digits is not
  // judged by its length. When nothing remains, the value is zero and fits.
  const size_t first = text.find_first_not_of("+-0");
  if (first == std::string::npos) return true;
  // The 32-bit limits have ten digits, so anything longer cannot fit. The test also keeps
  // std::stoll within range. The sign is still part of the text there: "-2147483648" fits,
  // "2147483648" does not.
  if (text.size() - first > 10) return false;
  const long long value = std::stoll(text);
  return value >= INT32_MIN && value <= INT32_MAX;
}

// The colour a "#RRGGBB" (web order) or "0x..." text probably meant, as the
// decimal value the launcher reads.
std::optional<std::string> MeantColour(const std::string& text) {
  // Takes at most six digits, so the result cannot exceed 0xFFFFFF and std::stoul cannot overflow
  // or throw.
  auto hex = [](const std::string& digits) -> std::optional<uint32_t> {
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
  };
  if (text.size() == 7 && text[0] == '#') {
    if (auto rgb = hex(text.substr(1))) {
      // Web order has red in the highest byte, the launcher's number has it in the lowest, so the
      // bytes are taken apart and put together the other way round. "#FFD36B" is red 255, green
      // 211, blue 107, which makes 255 + 256*211 + 65536*107 = 7066623.
      const uint32_t red = *rgb >> 16, green = (*rgb >> 8) & 0xFF, blue = *rgb & 0xFF;
      return text + " (red " + std::to_string(red) + ", green " + std::to_string(green) +
             ", blue " + std::to_string(blue) + ") is " +
             std::to_string(red + 256 * green + 65536 * blue);
    }
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Here the digits are taken as the launcher's own number and the bytes are not swapped:
    // "0x0000FF" becomes 255, which is red.
    if (auto value = hex(text.substr(2))) {
      return text + " read as hexadecimal is " + std::to_string(*value);
    }
  }
  return std::nullopt;
}

// Numbers are read like C's atoi: leading digits, or 0. Whatever else is
// written is lost without a word, so it is reported with the number read.
void CheckNumbers(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const IniDocument& ini = package.Ini();
  for (const auto& [section, kind] : ReadSections(package)) {
    for (const KnownKey& known : kind->keys) {
      if (known.kind != ValueKind::kNumber && known.kind != ValueKind::kColour) continue;
      // An absent key gets its default in full, so nothing the operator wrote is lost and there is
      // nothing to report.
      if (!ini.Has(section, known.key)) continue;
      const std::string value = ini.GetText(section, known.key, "");
      const int32_t number = ParseConfigInt(value);
      // Reused by the messages below. With pageTimeout=abc the number read is 0, which is under
      // that key's lowest value of 1, so the text becomes "0 and uses the default 15 instead".
      const std::string read =
          std::to_string(number) +
          (number < known.lowest ? " and uses the default " + std::string(known.fallback) +
                                       " instead"
                                 : "");
      const bool colour = known.kind == ValueKind::kColour;
      if (value.empty()) {
        // An empty value reads as 0, which matters only where the default is something else:
        // "port=" gives 0 instead of 80 and is reported, "linkCount=" changes nothing. An empty
        // pageTimeout falls below its lowest value and is left to CheckPageTimeout.
        if (number >= known.lowest && std::string(known.fallback) != "0") {
          Problem(findings, Where(section, known.key),
                  "empty; the launcher reads 0, not the default " + std::string(known.fallback));
        }
        continue;
      }
      // A well-formed number can go wrong here only by its size. Whether its value makes sense for
      // the key is a matter for the later rules.
      if (IsPlainWholeNumber(value)) {
        if (!FitsIn32Bits(value)) {
          Problem(findings, Where(section, known.key),
                  value + " does not fit in 32 bits; the launcher reads " + read);
        }
        continue;
      }
      if (!colour) {
        Problem(findings, Where(section, known.key),
                Quoted(value) + " is not a whole number; the launcher reads " + read);
        continue;
      }
      std::string text = Quoted(value) + " is not a decimal colour; the launcher reads " + read +
                         ". Colours are decimal: red + 256*green + 65536*blue";
      // A text in one of the two known notations gets its decimal equivalent; for other text, such
      // as a colour name, the value for white serves as a sample of the expected form.
      if (auto meant = MeantColour(value)) {
        text += "; " + *meant;
      } else {
        text += " (16777215 is white)";
      }
      Problem(findings, Where(section, known.key), text);
    }
  }
}

bool IsWebAddress(const std::string& address) {
  const std::string lower = Lower(address.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Whether `address` starts with a scheme of its own ("about:", "ftp://"), as
// opposed to a host with a port ("127.0.0.1:8080/").
bool HasScheme(const std::string& address) {
  const size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // A digit right after the colon is read as a port, so "localhost:8080" has no scheme although
  // its letters would pass the test below.
  if (colon + 1 < address.size() && std::isdigit(static_cast<unsigned char>(address[colon + 1]))) {
    return false;
  }
  return std::all_of(address.begin(), address.begin() + colon, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// An address the launcher hands to the browser or the desktop must say how
// to reach it; "www.example.com" alone reaches nothing.
void CheckAddress(const std::string& section, const std::string& key, const std::string& address,
                  bool present, const std::string& effect, Findings* findings) {
  // `address` is the value in effect, which may be a default. `present` says whether the operator
  // wrote it, and so whether the message speaks of a missing key or of a wrong one; `effect` is
  // the consequence for this kind of address.
  if (IsWebAddress(address)) return;
  std::string text;
  if (!present) {
    text = "missing, so the launcher uses " + Quoted(address) + ", which is no web address; " +
           effect;
  } else {
    text = Quoted(address) + " has no http:// or https://; " + effect;
    if (!address.empty() && address[0] != '_' && !HasScheme(address)) {
      text += " (write http://" + address + ")";
    }
  }
  Problem(findings, Where(section, key), text);
}

void CheckAddresses(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const IniDocument& ini = package.Ini();
  const LauncherConfig& config = package.Config();
  if (!config.first_run_url.empty()) {
    CheckAddress("global", "first_run_url", config.first_run_url, true,
                 "on the first run the first page area shows an error page instead", findings);
  }
  // A firstUrl of two bytes or fewer counts as not set. CheckGameHeader uses the same limit to
  // decide that the launcher window is shown, so the two must change together.
  if (config.firstUrl.size() > 2) {
    CheckAddress("global", "firstUrl", config.firstUrl, true,
                 "the launcher is skipped and the game window shows an error page instead",
                 findings);
  }
  if (!package.configBuilt) return;
  for (size_t n = 1; n <= config.links.size(); ++n) {
    const LinkItem& link = config.links[n - 1];
    const std::string section = Section("link", n);
    // An absent url takes the default "_blank", which is no web address. This flag lets the
    // message say that the key is missing instead of quoting a value the operator never wrote.
    const bool present = ini.Has(section, "url");
    if (link.type == 1) {
      CheckAddress(section, "url", link.url, present,
                   "the button does nothing when pressed", findings);
    } else if (link.type == 4) {
      CheckAddress(section, "url", link.url, present,
                   "the page area shows an error page instead", findings);
    }
  }
  // Link (1) and recharge (12) buttons of the game window open their
  // address; a recharge button may get its address from the game page.
  for (size_t n = 1; n <= config.buttons.size(); ++n) {
    const GameButton& button = config.buttons[n - 1];
    // Type 1 is checked even with an empty url, while type 12 is checked only if something is
    // written. Other button types are passed over.
    if (button.type == 1 || (button.type == 12 && !button.url.empty())) {
      CheckAddress(Section("gamebutton", n), "url", button.url, true,
                   "the button does nothing when pressed", findings);
    }
  }
}

// --- Counts, texts and pictures ---------------------------------------------

void CheckConfigText(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) {
    Problem(findings, "config/cg.txt",
            "missing; the launcher shows " + Quoted(messages::kReadIniFailed) + " and ends");
  }
}

void CheckLinkCount(const CheckedPackage& package, Findings* findings) {
  // Text that loaded but gave no typed configuration is taken to mean a linkCount below 1. The
  // rules that need the lists return early in that case, which leaves this finding to explain why
  // they are silent.
  if (package.textLoaded && !package.configBuilt) {
    Problem(findings, Where("global", "linkCount"),
            std::to_string(package.Config().linkCount) +
                " is below 1; the launcher refuses the configuration and ends");
  }
}

void CheckCounts(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  for (const char* key : {"linkCount", "menuCount", "picCount", "gameButtonCount"}) {
    // Reads the number as written. The lists in the typed configuration and ReadCount are limited
    // already and could never show an excess.
    const int32_t count = package.Ini().GetInt("global", key, 0);
    if (count > kMaxRecords) {
      Problem(findings, Where("global", key),
              std::to_string(count) + " is above " + std::to_string(kMaxRecords) +
                  ", the most records the launcher reads");
    }
  }
}

void CheckTextLengths(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.Config();
  // Supplies how many records to visit for each section name used in TextCapacities(). The lookup
  // below uses at(), which throws for a name not listed here, so a capacity for a new numbered
  // section needs an entry in this map.
  const std::map<std::string, size_t> counts = {{"link", config.links.size()},
                                                {"menu", config.menus.size()},
                                                {"gamebutton", config.buttons.size()}};
  for (const TextCapacity& field : TextCapacities()) {
    std::vector<std::string> sections;
    if (std::string(field.section) == "global") {
      sections.push_back("global");
    } else {
      for (size_t n = 1; n <= counts.at(field.section); ++n) {
        sections.push_back(Section(field.section, n));
      }
    }
    for (const std::string& section : sections) {
      const std::string value = package.reader->GetText(section, field.key, "");
      // The last byte of the capacity is not available to the text: a capacity of 64 holds 63
      // bytes, so a value of exactly 64 is already too long. Bytes are counted, not characters.
      if (value.size() >= field.capacity) {
        Problem(findings, Where(section, field.key),
                std::to_string(value.size()) + " bytes; the field holds at most " +
                    std::to_string(field.capacity - 1));
      }
    }
  }
}

void CheckGameHeader(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.Config();
  // An empty header matters only while the launcher window is shown. With a longer firstUrl that
  // window is skipped, and no finding is made.
  if (config.gameheader.empty() && config.firstUrl.size() <= 2) {
    Problem(findings, Where("global", "gameheader"),
            "empty while the launcher is shown (no firstUrl); the launcher page's first "
            "address would be taken as the game address");
  }
}

// Links of type 1 (address), 2 (minimise) and 3 (close) are image buttons,
// 4 is a page area; the launcher makes nothing for any other type.
void CheckLinkTypes(const CheckedPackage& package, Findings* findings) {
  if (!package.configBuilt) return;
  const std::vector<std::string> sections = package.Ini().Sections();
  const std::vector<LinkItem>& links = package.Config().links;
  for (size_t n = 1; n <= links.size(); ++n) {
    const std::string section = Section("link", n);
    // A record exists for every number up to linkCount, whether or not its section was written, so
    // the text itself has to be searched. With linkCount=3 and no [link2], the second record holds
    // only defaults.
    if (std::none_of(sections.begin(), sections.end(),
                     [&](const std::string& s) { return SameName(s, section); })) {
      Problem(findings, Where(section),
              "missing while linkCount is " + std::to_string(links.size()) +
                  "; the launcher makes nothing for it");
      // Skips the type test, which would otherwise report the default type 0 of a section that is
      // not there.
      continue;
    }
    const int32_t type = links[n - 1].type;
    if (type < 1 || type > 4) {
      Problem(findings, Where(section, "type"),
              std::to_string(type) + " is no kind of link (1 address button, 2 minimise "
                                     "button, 3 close button, 4 page area); the launcher makes "
                                     "nothing for it");
    }
  }
}

void CheckLinkButtons(const CheckedPackage& package, Findings* findings) {
  if (!package.configBuilt) return;
  const std::vector<LinkItem>& links = package.Config().links;
  for (size_t n = 1; n <= links.size(); ++n) {
    const int32_t type = links[n - 1].type;
    // Only types 1 to 3 are drawn from pictures. A page area needs none, and an unknown type has
    // been reported by CheckLinkTypes.
    if (type < 1 || type > 3) continue;
    for (const char* state : {"_n.png", "_d.png"}) {
      // The file name carries the link's own number: [link2] needs config/2_n.png and
      // config/2_d.png. Each missing face gives its own finding.
      const std::string item = "config/" + std::to_string(n) + state;
      if (!package.items.count(item)) {
        Problem(findings, Where(Section("link", n), "type"),
                "button (type " + std::to_string(type) + ") needs " + item +
                    ", which the package lacks; the launcher makes no links from here on");
      }
    }
  }
}

// The launcher window is exactly main1.png: whatever lies outside it is
// never seen.
void CheckLinkPlaces(const CheckedPackage& package, Findings* findings) {
  if (!package.configBuilt) return;
  const Bitmap* artwork = package.Picture("config/main1.png");
  if (!artwork) return;
  const std::string outside = " reaches outside config/main1.png (" +
                              Size(artwork->width, artwork->height) +
                              "); the part outside is not shown";
  // The parameters are 64 bits wide so that x + width cannot overflow for extreme values in the
  // text. Touching the edge is allowed: on artwork 800 wide, x 700 with width 100 ends at 800 and
  // is inside, x 701 is not.
  auto reachesOutside = [&](int64_t x, int64_t y, int64_t width, int64_t height) {
    return x < 0 || y < 0 || x + width > artwork->width || y + height > artwork->height;
  };
  const std::vector<LinkItem>& links = package.Config().links;
  for (size_t n = 1; n <= links.size(); ++n) {
    const LinkItem& link = links[n - 1];
    const std::string section = Section("link", n);
    const std::string at = "x " + std::to_string(link.x) + ", y " + std::to_string(link.y);
    if (link.type >= 1 && link.type <= 3) {
      const std::string normalName = "config/" + std::to_string(n) + "_n.png";
      const std::string pressedName = "config/" + std::to_string(n) + "_d.png";
      const Bitmap* normal = package.Picture(normalName);
      if (!normal) continue;
      // A button takes its size from its normal face, so the width and height keys of the section
      // play no part here, unlike for a page area.
      if (reachesOutside(link.x, link.y, normal->width, normal->height)) {
        Problem(findings, Where(section, "x, y"),
                "the button (" + at + ", " + Size(normal->width, normal->height) + " from " +
                    normalName + ")" + outside);
      }
      const Bitmap* pressed = package.Picture(pressedName);
      // The pressed face may be missing or unreadable; then there is no size to compare, and the
      // finding about it comes from another rule.
      if (pressed && (pressed->width != normal->width || pressed->height != normal->height)) {
        Problem(findings, Where(section, "type"),
                "the button's faces differ in size: " + normalName + " is " +
                    Size(normal->width, normal->height) + ", " + pressedName + " is " +
                    Size(pressed->width, pressed->height) +
                    "; the button keeps the normal face's size, so the pressed face is cut off "
                    "or bordered in grey");
      }
    } else if (link.type == 4) {
      // An empty area is reported as such and its position is not judged, since nothing would be
      // shown wherever it lies.
      if (link.width <= 0 || link.height <= 0) {
        Problem(findings, Where(section, "width, height"),
                Size(link.width, link.height) + ": the page area is empty and shows nothing");
      } else if (reachesOutside(link.x, link.y, link.width, link.height)) {
        Problem(findings, Where(section, "x, y, width, height"),
                "the page area (" + at + ", " + Size(link.width, link.height) + ")" + outside);
      }
    }
  }
}

std::string PictureRange(size_t pictures) {
  return pictures == 0 ? "there are no pictures (picCount)"
                       : "pictures are numbered 1.." + std::to_string(pictures) + " (picCount)";
}

void CheckPictureNumbers(const CheckedPackage& package, Findings* findings) {
  if (!package.configBuilt) return;
  const LauncherConfig& config = package.Config();
  const size_t count = config.pictures.size();
  // Picture numbers count from 1. Zero and negative numbers are turned away before the cast to an
  // unsigned type, and with picCount 0 no number is valid.
  auto valid = [&](int32_t number) { return number >= 1 && static_cast<size_t>(number) <= count; };
  for (size_t i = 0; i < config.edgeImages.size(); ++i) {
    if (!valid(config.edgeImages[i])) {
      // The array counts from 0 and the keys from 1, hence i + 1. An edge image left out of the
      // text counts too: its default is 9, so with picCount=8 and no edgeImage keys each of them
      // is reported as picture 9.
      Problem(findings, Where("global", "edgeImage" + std::to_string(i + 1)),
              "picture " + std::to_string(config.edgeImages[i]) + " does not exist; " +
                  PictureRange(count));
    }
  }
  for (size_t n = 1; n <= config.buttons.size(); ++n) {
    const int32_t image = config.buttons[n - 1].image;
    if (!valid(image)) {
      Problem(findings, Where(Section("gamebutton", n), "image"),
              "picture " + std::to_string(image) + " does not exist, so the button is not made; " +
                  PictureRange(count));
    }
  }
}

// Pictures are cut from the sprite sheet; a rectangle reaching outside it
// comes out partly blank. Button pictures hold three stacked states.
void CheckPictureRectangles(const CheckedPackage& package, Findings* findings) {
  if (!package.configBuilt) return;
  const Bitmap* style = package.Picture("config/style.png");
  if (!style) return;
  const LauncherConfig& config = package.Config();
  // Collects the picture numbers in use, by edges and by buttons separately, because a button
  // picture takes up three times the height. Numbers that name no picture do no harm here: the
  // loop below visits existing pictures only.
  std::set<int32_t> edges(config.edgeImages.begin(), config.edgeImages.end()), buttons;
  for (const GameButton& button : config.buttons) buttons.insert(button.image);
  for (size_t n = 1; n <= config.pictures.size(); ++n) {
    const GamePicture& p = config.pictures[n - 1];
    const bool isButton = buttons.count(static_cast<int32_t>(n)) > 0;
    // A picture that neither an edge nor a button uses is not cut out, so a bad rectangle in it
    // has no visible effect and is not reported.
    if (!isButton && !edges.count(static_cast<int32_t>(n))) continue;
    const std::string section = Section("gamePic", n);
    if (p.width <= 0 || p.height <= 0) {
      Problem(findings, Where(section, "width, height"), Size(p.width, p.height) + " is empty");
      continue;
    }
    // Three states with two gaps between them: y 100, height 20 and interval 5 end at 100 + 60 +
    // 10 = 170, which fits a sheet 170 high but not one of 169. A picture used both as edge and as
    // button is measured as a button, the larger of the two. The 64-bit arithmetic prevents
    // overflow.
    const int64_t bottom = isButton ? int64_t{p.y} + 3 * int64_t{p.height} + 2 * int64_t{p.interval}
                                    : int64_t{p.y} + p.height;
    if (p.x < 0 || p.y < 0 || int64_t{p.x} + p.width > style->width || bottom > style->height) {
      const std::string extent =
          "x " + std::to_string(p.x) + " to " + std::to_string(int64_t{p.x} + p.width) + ", y " +
          std::to_string(p.y) + " to " + std::to_string(bottom) +
          (isButton ? " (y + 3 x height + 2 x interval)" : "");
      Problem(findings, Where(section, "x, y, width, height"),
              std::string(isButton ? "the three button states reach "
                                   : "the rectangle reaches ") +
                  "outside config/style.png (" + Size(style->width, style->height) + "): " +
                  extent + "; the part outside comes out blank");
    }
  }
}

void CheckRequiredPictures(const CheckedPackage& package, Findings* findings) {
  const struct {
    const char* item;
    const char* role;
  } required[] = {{"config/main1.png", "the launcher artwork"},
                  {"config/style.png", "the game window's sprite sheet"},
                  {"config/logo.png", "the game window's logo"}};
  for (const auto& picture : required) {
    // Tests presence only. A picture that is there but does not decode gets its finding in
    // CheckPackage, so one fault is not reported twice.
    if (!package.items.count(picture.item)) {
      Problem(findings, picture.item,
              std::string("missing (") + picture.role + "); the launcher shows " +
                  Quoted(messages::kReadImageFailed));
    }
  }
}

bool IsPngName(const std::string& name) {
  // The length test comes first because substr would throw if the start wrapped round for a name
  // shorter than four characters. The extension may be in either letter case.
  return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".png";
}

// Updates are installed only when signed with a configured key.
void CheckUpdateKey(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.Config();
  // An empty versionUrl means that no updates are configured, so neither a key nor a server is
  // needed. The other two update rules start from the same condition.
  if (config.versionUrl.empty()) return;
  if (config.updateKey.empty()) {
    Problem(findings, Where("global", "updateKey"),
            "empty while versionUrl is set; the launcher installs no update without a key "
            "(make one with launcher-pack keygen)");
    return;
  }
  std::vector<UpdatePublicKey> keys;
  std::string why;
  // Called for its verdict and for the reason in `why`; the parsed keys are not used any further.
  if (!ParseUpdateKeys(config.updateKey, &keys, &why)) {
    Problem(findings, Where("global", "updateKey"), why + "; the launcher installs no update");
  }
}

// The update's addresses are the server, then ":" and the port, then the
// path as written: a path must start with "/".
void CheckUpdateAddresses(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.Config();
  if (config.versionUrl.empty()) return;
  // Does not return after this finding: the paths are wrong or right independently of the server,
  // and the operator should see everything in one run.
  if (config.server.empty()) {
    Problem(findings, Where("global", "server"),
            "empty while versionUrl is set; the launcher has no server to ask for updates");
  }
  const std::pair<const char*, const std::string*> paths[] = {{"versionUrl", &config.versionUrl},
                                                              {"exeUrl", &config.exeUrl}};
  for (const auto& [key, path] : paths) {
    // The empty test must come first, as it guards the access to the first character. Without the
    // slash, port 80 and the path "v.txt" would run together as ":80v.txt".
    if (path->empty() || (*path)[0] != '/') {
      Problem(findings, Where("global", key),
              Quoted(*path) + " does not start with \"/\"; the address is the server, \":\", the "
                              "port and then the path as written");
    }
  }
}

void NoteUpdateChannel(const CheckedPackage& package, Findings* findings) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.Config();
  if (config.versionUrl.empty() || config.server.empty()) return;
  // Adds notes only, so a package that updates over plain http still passes the check. The empty
  // server was excluded above, because CheckUpdateAddresses reports it as a problem.
  if (!IsHttpsServer(config.server)) {
    Note(findings, Where("global", "server"),
         "updates travel over plain http; the signature still protects the executable, but "
         "anyone on the way can see them and hold them back (a server written as "
         "https://host uses TLS)");
  } else if (config.port == 80) {
    Note(findings, Where("global", "port"),
         "80 with an https server; the launcher asks port 80 for TLS (write port=443 for the "
         "usual one)");
  }
}

// A page's main document has [global] pageTimeout seconds to arrive before
// the offline page stands in for it; below 1 the launcher waits the default.
void CheckPageTimeout(const CheckedPackage& package, Findings* findings) {
  // An absent key simply gets the default, so there is nothing to report.
  if (!package.textLoaded || !package.Ini().Has("global", "pageTimeout")) return;
  // What is no number at all CheckNumbers reports, with what the launcher uses.
  const std::string value = package.Ini().GetText("global", "pageTimeout", "");
  // An empty value goes on to the test below, since CheckNumbers stays silent about it. Text like
  // "abc" stops here, or it would be reported by both rules.
  if (!value.empty() && !IsPlainWholeNumber(value)) return;
  const int32_t seconds = package.Ini().GetInt("global", "pageTimeout", kDefaultPageTimeout);
  if (seconds >= 1) return;
  Problem(findings, Where("global", "pageTimeout"),
          std::to_string(seconds) + " is below 1 second; the launcher waits the default " +
              std::to_string(kDefaultPageTimeout) + " s");
}

// The rules, in the order their findings are printed. Rules about updates
// (versionUrl without updateKey, ...) go at the end.
const CheckRule kRules[] = {
    CheckConfigText,       CheckLinkCount,      CheckCounts,        CheckSectionsAndKeys,
    CheckNumbers,          CheckTextLengths,    CheckGameHeader,    CheckLinkTypes,
    CheckAddresses,        CheckLinkButtons,    CheckLinkPlaces,    CheckPictureNumbers,
    CheckPictureRectangles, CheckRequiredPictures, CheckPageTimeout, CheckUpdateKey,
    CheckUpdateAddresses,   NoteUpdateChannel,
};

// Findings go to standard output and the summary of a failed check to standard error, so a script
// can capture the list on its own. The status is kExitFailed both for a package that does not open
// and for one with problems.
int RunCheck(int argc, char** argv) {
  const char* verb = "check";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");
  const std::string& path = args.positional[0];

  PackageReader reader;
  Failure failure;
  if (!reader.Open(path, &failure)) {
    // The joined string is a temporary whose c_str() is passed on; it lives until the end of the
    // whole printf statement, so the pointer is valid for the call. It could not be stored in a
    // variable first and used later.
    std::printf("package: %s%s\n",
                failure.message.empty() ? "" : ("the launcher shows " + Quoted(failure.message) +
                                                 ": ").c_str(),
                failure.detail.c_str());
    return kExitFailed;
  }
  const std::vector<CheckFinding> findings = CheckPackage(&reader);
  PrintFindings(findings);
  // Counts problems only, so a package with nothing but notes prints them and still ends with "no
  // problems found".
  if (const size_t problems = CountProblems(findings)) {
    std::fprintf(stderr, "launcher-pack check: %zu problem%s in %s\n", problems,
                 problems == 1 ? "" : "s", path.c_str());
    return kExitFailed;
  }
  std::printf("%s: no problems found\n", path.c_str());
  return kExitOk;
}

}  // namespace

// Gathers everything first and judges afterwards: the item names, then the text, then the typed
// configuration, which needs the text, then the decoded pictures. The rules take the result as
// const and only add findings, so they do not depend on each other's order. The reader must not be
// null.
std::vector<CheckFinding> CheckPackage(PackageReader* reader) {
  CheckedPackage package;
  package.reader = reader;
  // Copied once into the set, so rules can look names up without going back to the reader.
  for (const std::string& name : reader->ListItems()) package.items.insert(name);
  package.textLoaded = reader->LoadConfigText("config/cg.txt", nullptr);
  package.configBuilt = package.textLoaded && reader->BuildConfig(nullptr);

  Findings findings;
  for (const std::string& name : package.items) {
    if (!IsPngName(name)) continue;
    // Decoding every PNG item, not just those the rules use, reveals damaged pictures that no rule
    // would otherwise look at. Its findings are added before those of the rules.
    auto bytes = reader->ReadItem(name);
    Bitmap bitmap;
    // This text stays if the item cannot be read, because the decoder is then not called. If
    // decoding fails, the decoder gets the chance to put its own reason here.
    std::string reason = "the item cannot be read";
    if (bytes && DecodePngBitmap(*bytes, &bitmap, &reason)) {
      package.pictures.emplace(name, std::move(bitmap));
    } else {
      Problem(&findings, name, "does not decode as PNG: " + reason);
    }
  }
  // The order of kRules is the order in the list, and PrintFindings keeps it within each kind.
  for (CheckRule rule : kRules) rule(package, &findings);
  return findings;
}

void PrintFindings(const std::vector<CheckFinding>& findings) {
  // Goes through the list once for each kind, so the problems come first and the notes last, each
  // in the order in which they were found. Sorting the list is not needed.
  for (CheckFinding::Kind kind : {CheckFinding::Kind::kProblem, CheckFinding::Kind::kNote}) {
    for (const CheckFinding& finding : findings) {
      if (finding.kind != kind) continue;
      std::printf("%s%s: %s\n", kind == CheckFinding::Kind::kNote ? "note: " : "",
                  finding.where.c_str(), finding.text.c_str());
    }
  }
}

size_t CountProblems(const std::vector<CheckFinding>& findings) {
  return std::count_if(findings.begin(), findings.end(), [](const CheckFinding& finding) {
    return finding.kind == CheckFinding::Kind::kProblem;
  });
}

// A const object at namespace scope is private to its source file by default; extern gives it
// external linkage so that other files can refer to the verb. The help text below describes the
// rules by hand, so a rule added to kRules should be described here as well.
extern const Verb kCheckVerb = {
    "check", "report every problem in a package that its operator can fix",
    "Usage: launcher-pack check PACKAGE\n"
    "\n"
    "Prints one line per problem, naming the section and key (or the item) to fix\n"
    "and what the launcher does with it as written:\n"
    "  - config/cg.txt missing, [global] linkCount below 1, counts above the most\n"
    "    records the launcher reads;\n"
    "  - sections and keys the launcher does not read, with the nearest one it\n"
    "    reads (widht: did you mean width?); numbered sections beyond their count;\n"
    "    entries above the first section header or after a broken header;\n"
    "  - numbers that are not plain whole numbers, with the number the launcher\n"
    "    reads instead (x=6l2 reads 6); colours that are not decimal, with the\n"
    "    decimal value a #RRGGBB text means (#FFD36B is 7066623);\n"
    "  - texts longer than their field holds;\n"
    "  - an empty [global] gameheader while the launcher is shown (no firstUrl);\n"
    "  - links of no known type or missing from the text; page areas, address\n"
    "    buttons, first_run_url, firstUrl and game window link buttons whose\n"
    "    address has no http:// or https://;\n"
    "  - a button link ([linkN] of type 1, 2 or 3) without config/N_n.png and\n"
    "    config/N_d.png, or with faces of different sizes; buttons and page areas\n"
    "    reaching outside config/main1.png;\n"
    "  - edgeImage1..8 and [gamebuttonN] image naming no picture (1..picCount), and\n"
    "    pictures whose rectangles (three stacked states for buttons) reach outside\n"
    "    config/style.png;\n"
    "  - config/main1.png, config/style.png or config/logo.png missing, and PNG\n"
    "    items that do not decode;\n"
    "  - a [global] pageTimeout below 1 second;\n"
    "  - [global] versionUrl set without a usable updateKey, without a server, or\n"
    "    with versionUrl or exeUrl not starting with \"/\".\n"
    "Lines starting with \"note:\" are worth a look but are not problems: an update\n"
    "channel over plain http, an https server on port 80.\n"
    "\n"
    "Exit status 0 when the package has no problems (notes allowed), 1 when it has.\n",
    RunCheck};
