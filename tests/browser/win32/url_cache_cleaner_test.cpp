// The cache cleaner against WinINet's URL cache as Wine keeps it: every
// entry goes, an entry larger than the ones before it included, and the
// player's cookies stay. Wine keeps this process's cookies in memory
// whatever happens to their cache entries, so only a real Windows machine
// shows that the cleaner leaves the cookie entries alone
// (docs/windows-check.md).
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/win32/url_cache_cleaner.h"
#include "browser/win32/control_cookies.h"

namespace {

// Puts `address` into the URL cache with a small body and `headerBytes`
// bytes of header information, which make its entry record that large.
bool CacheEntry(const std::wstring& address, size_t headerBytes) {
  wchar_t file[MAX_PATH] = {};
  if (!CreateUrlCacheEntryW(address.c_str(), 0, L"html", file, 0)) return false;
  HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(handle, "<html></html>", 13, &written, nullptr);
  CloseHandle(handle);
  std::wstring headers = L"HTTP/1.1 200 OK\r\nX-Pad: " + std::wstring(headerBytes, L'p') + L"\r\n\r\n";
  FILETIME never = {};
  return CommitUrlCacheEntryW(address.c_str(), file, never, never, NORMAL_CACHE_ENTRY,
                              headers.data(), static_cast<DWORD>(headers.size()), nullptr,
                              nullptr);
}

bool InCache(const std::wstring& address) {
  DWORD size = 0;
  if (GetUrlCacheEntryInfoW(address.c_str(), nullptr, &size)) return true;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(UrlCacheCleanerTest, DeletesEveryEntryAndKeepsCookies) {
  const std::wstring small = L"http://127.0.0.1:8124/game/small.js";
  const std::wstring large = L"http://127.0.0.1:8124/game/large.png";
  const std::wstring later = L"http://127.0.0.1:8124/game/later.css";
  ASSERT_TRUE(CacheEntry(small, 10));
  ASSERT_TRUE(CacheEntry(large, 20000)) << "larger than the cleaner's first buffer";
  ASSERT_TRUE(CacheEntry(later, 10));
  ASSERT_TRUE(InCache(small) && InCache(large) && InCache(later));
  const std::string cookieAddress = "http://127.0.0.1:8124/";
  ASSERT_TRUE(InternetSetCookieW(L"http://127.0.0.1:8124/", L"login",
                                 L"ann; expires=Tue, 01 Jan 2030 00:00:00 GMT"));
  const CacheCleaning cleaning = CleanBrowserCache();
  std::printf("measured: %d entries deleted, %d kept\n", cleaning.deleted, cleaning.kept);
  EXPECT_GE(cleaning.deleted, 3);
  for (const std::wstring& address : {small, large, later}) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    EXPECT_FALSE(InCache(address));
  }
  EXPECT_EQ(WinInetCookieText(cookieAddress), "login=ann");
  // A second cleaning finds nothing of the page's left.
  EXPECT_EQ(CleanBrowserCache().deleted, 0);
}

}  // namespace
