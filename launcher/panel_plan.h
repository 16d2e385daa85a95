#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/launcher_config.h"

// What the launcher panel builds from the configured links, decided without a
// display so that it can be tested on its own.

enum class LinkKind { kUrlButton = 1, kMinimiseButton = 2, kCloseButton = 3, kPageArea = 4 };

// Control ids: buttons get 200 + their type, page areas 150, 151, ... in the
// order they are created.
inline constexpr int kFirstPageAreaId = 150;
inline constexpr int kLinkButtonIdBase = 200;
inline constexpr int kMinimiseButtonId = kLinkButtonIdBase + 2;
inline constexpr int kCloseButtonId = kLinkButtonIdBase + 3;

struct PanelControl {
  LinkKind kind;
  int linkNumber;  // position in the link list, from 1; page areas use numbers too
  int controlId;
  int x, y, width, height;  // width and height for page areas only
  // Url buttons: the configured bytes, converted when opened. Page areas:
  // the address as the browser takes it (see PageAreaAddress).
  std::string url;
  std::string normalImage;  // "config/N_n.png" for buttons
  std::string pressedImage; // "config/N_d.png" for buttons
  int pageIndex = -1;       // 0, 1, ... for page areas
};

// The controls in creation order. Links of other types are skipped. The first
// page area loads `first_run_url` instead of its own address on a first run
// when one is configured; `isFirstRun` is asked only when a page area exists.
std::vector<PanelControl> PlanPanelControls(const LauncherConfig& config,
                                            const std::function<bool()>& isFirstRun);

// A configured page address as the browser takes it: the configured bytes as
// UTF-8 (GBK ones decoded, as for every configured text), with the bytes that
// an address always carries escaped (non-ASCII, spaces, control characters)
// written as %XX. It is then the same text the browser reports once it
// navigates there, which the cookie hand-over compares with.
std::string PageAreaAddress(const std::string& configured);

// The game address that a navigation of the first page area hands over, if
// its address carries the marker: the rest after the marker when the address
// starts with it, else the whole address. `marker` is the configured
// `gameheader` as UTF-8; a character that an address carries escaped matches
// as it is or as its %XX escapes of UTF-8 (either case of hex digits), so a
// Chinese marker matches the escaped address the browser reports. An empty
// marker never matches.
std::optional<std::string> GameAddressFromNavigation(const std::string& address,
                                                     const std::string& marker);
