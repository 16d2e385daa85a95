#include "browser/win32/url_cache_cleaner.h"

#include <windows.h>
#include <wininet.h>

#include <cwchar>
#include <vector>

namespace {

bool IsCookie(const INTERNET_CACHE_ENTRY_INFOW& entry) {
  if (entry.CacheEntryType & COOKIE_CACHE_ENTRY) return true;
  return entry.lpszSourceUrlName && std::wcsncmp(entry.lpszSourceUrlName, L"Cookie:", 7) == 0;
}

}  // namespace

CacheCleaning CleanBrowserCache() {
  CacheCleaning cleaning;
  // The entries are records of varying length; the buffer grows to the
  // largest one met, as the system says what it needs.
  std::vector<unsigned char> buffer(4096);
  auto entry = [&buffer] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
  DWORD size = static_cast<DWORD>(buffer.size());
  HANDLE search = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  while (!search && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    search = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  }
  if (!search) return cleaning;  // empty, or unreadable
  for (;;) {
    if (IsCookie(*entry())) {
      ++cleaning.kept;
    } else if (entry()->lpszSourceUrlName && DeleteUrlCacheEntryW(entry()->lpszSourceUrlName)) {
      ++cleaning.deleted;
    } else {
      ++cleaning.kept;
    }
    size = static_cast<DWORD>(buffer.size());
    if (FindNextUrlCacheEntryW(search, entry(), &size)) continue;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    // The same entry comes again into a larger buffer: the failed request
    // did not move the enumeration on.
    buffer.resize(size);
    size = static_cast<DWORD>(buffer.size());
    if (!FindNextUrlCacheEntryW(search, entry(), &size)) break;
  }
  FindCloseUrlCache(search);
  return cleaning;
}
