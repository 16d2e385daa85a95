#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IniDocument;

// The typed configuration of one deployment, read once at start-up from the
// configuration text and unchanged afterwards. Texts are kept whole, as the
// bytes of the configuration text; `ToDisplayText` converts them for display.

// One [linkN] section: a button or page area of the launcher.
struct LinkItem {
  std::string url = "_blank";
  int32_t x = 0, y = 0, width = 0, height = 0, type = 0;
};

// One [menuN] section: an item of the game window's settings menu.
struct MenuItem {
  std::string title;
  int32_t type = 0, shortCut = 0;
};

// One [gamePicN] section: a rectangle of the game window's sprite sheet.
struct GamePicture {
  int32_t x = 0, y = 0, width = 0, height = 0, interval = 0, count = 0;
};

// One [gamebuttonN] section: a title-bar button of the game window.
struct GameButton {
  int32_t x = 0, y = 0, type = 0, image = 0, color = 16777215, shortCut = 0;
  std::string title, url, tips;
};

// The time limit for a page's main document when [global] pageTimeout is
// absent or below 1, in seconds.
inline constexpr int32_t kDefaultPageTimeout = 15;

struct LauncherConfig {
  std::string gameheader;
  int32_t linkCount = 0;
  int32_t minGameWidth = 800, minGameHeight = 600;
  int32_t titleColor = 16777215;
  std::string first_run_url, title, firstUrl, notityTitle, notifyCloseTitle, clearFlashTitle,
      clearFlashMsg, closeMsg, versionUrl, exeUrl, server, version;
  int32_t port = 80;
  int32_t menuCount = 0;
  int32_t logx = 0, logy = 0;
  int32_t titlex = 0, titley = 0, titleWidth = 0, titleHeight = 0;
  int32_t picCount = 0, gameButtonCount = 0;
  // Ed25519 public keys (base64, comma-separated) that sign updates.
  std::string updateKey;
  // Seconds a page's main document has to arrive before the offline page
  // stands in for it; values below 1 give the default.
  int32_t pageTimeout = kDefaultPageTimeout;
  // Picture numbers (from 1) of the eight frame pieces: top-left, top,
  // top-right, left, right, bottom-left, bottom, bottom-right.
  std::array<int32_t, 8> edgeImages{9, 9, 9, 9, 9, 9, 9, 9};

  std::vector<LinkItem> links;
  std::vector<MenuItem> menus;
  std::vector<GamePicture> pictures;
  std::vector<GameButton> buttons;
};

// Capacities in bytes, terminating zero included, of the configured text
// fields as deployments have always sized them. A longer text is kept whole;
// `launcher-pack check` reports it so the operator can shorten it.
struct TextCapacity {
  const char* section;  // "global", "link", "menu" or "gamebutton"
  const char* key;
  size_t capacity;
};
const std::vector<TextCapacity>& TextCapacities();

// The most records a list holds; larger counts are lowered to it.
inline constexpr int32_t kMaxRecords = 4096;

// Fills `config` from the parsed text: every [global] value with its default,
// then the [linkN], [menuN], [gamePicN] and [gamebuttonN] lists, as many as
// their counts say. Answers false, with `config` filled as far as [global],
// when `linkCount` is below 1.
bool BuildConfig(const IniDocument& ini, LauncherConfig* config);
