/*
 * Turns a parsed INI document into the typed launcher configuration, and keeps the table of text
 * capacities. BuildConfig reads the [global] values first, because the counts among them decide
 * how many numbered sections ReadList then visits for each list. Texts are copied at full length;
 * the capacity table plays no part in the reading.
 */
#include "launcher_config.h"

#include "ini_document.h"

namespace {

constexpr const char* kGlobal = "global";

std::string Numbered(const char* prefix, int32_t n) { return prefix + std::to_string(n); }

// Reads `count` numbered sections into `list` with `read`, defaults applied.
template <typename Record, typename Read>
void ReadList(const char* prefix, int32_t count, std::vector<Record>* list, Read read) {
  list->clear();
  // Sections are numbered from 1, so a count of 3 with prefix "link" reads link1, link2 and link3.
  // A section missing in between still adds a record of fallbacks, which keeps section n at list
  // position n - 1. A count of 0 or less leaves the list empty.
  for (int32_t n = 1; n <= count; ++n) {
    Record record;
    read(Numbered(prefix, n), &record);
    list->push_back(std::move(record));
  }
}

}  // namespace

const std::vector<TextCapacity>& TextCapacities() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const std::vector<TextCapacity> capacities = {
      {"global", "gameheader", 64},       {"global", "first_run_url", 256},
      {"global", "title", 128},           {"global", "firstUrl", 128},
      {"global", "notityTitle", 64},      {"global", "notifyCloseTitle", 64},
      {"global", "clearFlashTitle", 64},  {"global", "clearFlashMsg", 128},
      {"global", "closeMsg", 64},         {"global", "versionUrl", 128},
      {"global", "exeUrl", 128},          {"global", "server", 64},
      {"global", "version", 64},          {"link", "url", 256},
      {"menu", "title", 32},              {"gamebutton", "title", 32},
      {"gamebutton", "url", 256},         {"gamebutton", "tips", 32},
  };
  return capacities;
}

bool BuildConfig(const IniDocument& ini, LauncherConfig* config) {
  LauncherConfig& c = *config;
  // Clears what an earlier call left, so a false return below leaves all four lists empty.
  c = LauncherConfig{};
  auto text = [&](const char* key, const std::string& fallback = "") {
    return ini.GetText(kGlobal, key, fallback);
  };
  // The fallback serves only a missing key. A value without leading digits reads as 0, so
  // "minGameWidth = abc" gives 0, not 800.
  auto number = [&](const char* key, int32_t fallback = 0) {
    return ini.GetInt(kGlobal, key, fallback);
  };

  c.gameheader = text("gameheader");
  c.linkCount = number("linkCount");
  c.minGameWidth = number("minGameWidth", 800);
  c.minGameHeight = number("minGameHeight", 600);
  for (int i = 0; i < 8; ++i) {
    // Keys count from 1 and the array from 0: edgeImage1 fills edgeImages[0].
    c.edgeImages[i] = number(("edgeImage" + std::to_string(i + 1)).c_str(), 9);
  }
  c.titleColor = number("titleColor", 16777215);
  c.first_run_url = text("first_run_url");
  c.title = text("title");
  c.firstUrl = text("firstUrl");
  c.notityTitle = text("notityTitle");
  c.notifyCloseTitle = text("notifyCloseTitle");
  c.clearFlashTitle = text("clearFlashTitle");
  c.clearFlashMsg = text("clearFlashMsg");
  c.closeMsg = text("closeMsg");
  c.versionUrl = text("versionUrl");
  c.exeUrl = text("exeUrl");
  c.server = text("server");
  c.version = text("version");
  c.updateKey = text("updateKey");
  c.pageTimeout = number("pageTimeout", kDefaultPageTimeout);
  // Catches what the fallback cannot: a value that is present but zero, negative or not a number.
  if (c.pageTimeout < 1) c.pageTimeout = kDefaultPageTimeout;
  c.port = number("port", 80);
  c.menuCount = number("menuCount");
  c.logx = number("logx");
  c.logy = number("logy");
  c.titlex = number("titlex");
  c.titley = number("titley");
  c.titleWidth = number("titleWidth");
  c.titleHeight = number("titleHeight");
  c.picCount = number("picCount");
  c.gameButtonCount = number("gameButtonCount");

  // A missing linkCount reads as 0 and ends here too. The other counts may be 0 or negative.
  if (c.linkCount < 1) return false;
  // No deployment has thousands of records; a count far beyond that is a typo
  // that would otherwise exhaust memory building defaulted records.
  for (int32_t* count : {&c.linkCount, &c.menuCount, &c.picCount, &c.gameButtonCount}) {
    // The lowered count is stored back, so a count of 5000 becomes 4096 in the configuration as
    // well as in the list size.
    if (*count > kMaxRecords) *count = kMaxRecords;
  }

  ReadList("link", c.linkCount, &c.links, [&](const std::string& s, LinkItem* r) {
    // An entry "url=" with nothing after it gives empty text, not "_blank".
    r->url = ini.GetText(s, "url", "_blank");
    r->x = ini.GetInt(s, "x", 0);
    r->y = ini.GetInt(s, "y", 0);
    r->width = ini.GetInt(s, "width", 0);
    r->height = ini.GetInt(s, "height", 0);
    r->type = ini.GetInt(s, "type", 0);
  });
  ReadList("menu", c.menuCount, &c.menus, [&](const std::string& s, MenuItem* r) {
    r->title = ini.GetText(s, "title", "");
    r->type = ini.GetInt(s, "type", 0);
    r->shortCut = ini.GetInt(s, "shortCut", 0);
  });
  ReadList("gamePic", c.picCount, &c.pictures, [&](const std::string& s, GamePicture* r) {
    r->x = ini.GetInt(s, "x", 0);
    r->y = ini.GetInt(s, "y", 0);
    r->width = ini.GetInt(s, "width", 0);
    r->height = ini.GetInt(s, "height", 0);
    r->interval = ini.GetInt(s, "interval", 0);
    r->count = ini.GetInt(s, "count", 0);
  });
  ReadList("gamebutton", c.gameButtonCount, &c.buttons,
           [&](const std::string& s, GameButton* r) {
             r->x = ini.GetInt(s, "x", 0);
             r->y = ini.GetInt(s, "y", 0);
             r->type = ini.GetInt(s, "type", 0);
             r->image = ini.GetInt(s, "image", 0);
             r->shortCut = ini.GetInt(s, "shortCut", 0);
             r->title = ini.GetText(s, "title", "");
             r->url = ini.GetText(s, "url", "");
             r->tips = ini.GetText(s, "tips", "");
             // The assignment overwrites the record's own default, so the fallback has to repeat
             // it.
             r->color = ini.GetInt(s, "color", 16777215);
           });
  return true;
}
