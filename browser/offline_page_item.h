#pragma once

#include <cstdint>
#include <string>

class PackageReader;

// The package item in which an operator gives the page areas' and the game
// window's offline page.
inline constexpr char kOfflinePageItem[] = "config/offline.html";
// The most bytes of it the launcher takes. The page must load without a
// network, so its pictures are inline, but it is still one page.
inline constexpr uint64_t kMaxOfflinePageBytes = 4 * 1024 * 1024;

// The operator's offline page as UTF-8 HTML (text that is not UTF-8 is read
// as GB18030, as the configuration is); empty when the package has none.
// A page that is too large or damaged is left out too, and `why` says so.
std::string ReadOfflinePage(PackageReader& package, std::string* why);
