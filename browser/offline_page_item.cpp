/*
 * Finds the operator's page in the package, checks its size before allocating, extracts it, cuts
 * it at the first NUL and converts the rest to UTF-8.
 */
#include "offline_page_item.h"

#include "package/package_reader.h"
#include "package/text_encoding.h"

std::string ReadOfflinePage(PackageReader& package, std::string* why) {
  why->clear();
  PackageItem item;
  // Having no page is normal, so `why` stays empty here, unlike in the two failures below.
  if (!package.FindItem(kOfflinePageItem, &item)) return "";
  if (item.size > kMaxOfflinePageBytes) {
    *why = std::string(kOfflinePageItem) + " is larger than " +
           std::to_string(kMaxOfflinePageBytes / (1024 * 1024)) +
           " MB; the built-in offline page is shown instead";
    return "";
  }
  // The cast loses nothing, as the size is at most 4 MB here.
  std::string bytes(static_cast<size_t>(item.size), '\0');
  if (!package.ExtractItem(item, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) {
    *why = std::string(kOfflinePageItem) +
           " cannot be read; the built-in offline page is shown "
           "instead";
    return "";
  }
  // WebKit takes the page as one C string.
  bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
  return ToDisplayText(bytes);
}
