// The cookie hand-over of the Windows host against WinINet as Wine runs
// it: cookie texts are read and written whole, the launcher's store gives
// WinINet the cookies it does not send yet, and what a document sees is
// saved back into the store. The protected-mode functions of ieframe.dll
// are used where they answer; the fall-back is what runs here.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "browser/cookie_store.h"
#include "browser/win32/control_cookies.h"
#include "support/http_test_server.h"
#include "support/test_package.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

TEST(ControlCookiesTest, CookieTextsSplitIntoPairs) {
  const struct {
    std::string text;
    Pairs pairs;
  } cases[] = {
      {"", {}},
      {"a=1", {{"a", "1"}}},
      {"a=1; b=2;c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {" lone ; x = y=z ;;", {{"", "lone"}, {"x", "y=z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCookieText(c.text), c.pairs);
  }
}

TEST(ControlCookiesTest, StoredCookiesCarryTheirAttributesToWinInet) {
  StoredCookie host;
  host.name = "sid";
  host.value = "abc";
  host.domain = "game.example.com";
  StoredCookie domain = host;
  domain.hostOnly = false;
  domain.domain = "example.com";
  domain.path = "/play";
  domain.secure = true;
  domain.expires = 1893456000;  // 2030-01-01
  EXPECT_EQ(CookieDataFor(host), "abc; path=/");
  EXPECT_EQ(CookieDataFor(domain),
            "abc; path=/play; domain=example.com; expires=Tue, 01 Jan 2030 00:00:00 GMT; secure");
}

TEST(ControlCookiesTest, ImportGivesWinInetTheSavedCookiesItDoesNotSendYet) {
  TempDir dir;
  HttpTestServer server;
  const std::string address = server.Url("/import/page");
  const std::string store = dir.File("cookies.txt");
  {
    CookieStore saved(store);
    std::string why;
    ASSERT_TRUE(saved.Load(Now(), &why)) << why;
    StoredCookie a;
    a.name = "imported";
    a.value = "from-store";
    a.domain = "127.0.0.1";
    a.path = "/import";
    saved.Put(a, Now());
    StoredCookie held = a;
    held.name = "held";
    held.value = "old";
    saved.Put(held, Now());
    StoredCookie elsewhere = a;
    elsewhere.name = "elsewhere";
    elsewhere.path = "/other";
    saved.Put(elsewhere, Now());
    ASSERT_TRUE(saved.Save(&why)) << why;
  }
  // The browser already holds a newer "held".
  ASSERT_TRUE(InternetSetCookieW(L"http://127.0.0.1/import", L"held", L"new; path=/import"));
  std::set<std::string> had;
  const CookieHandOverResult result = ImportCookies(address, store, &had);
  std::printf("measured: protected-mode cookie functions %s\n",
              result.protectedMode ? "answered" : "are missing (fall-back to WinINet)");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.cookies, 1);
  const Pairs sent = ParseCookieText(WinInetCookieText(address));
  const std::set<std::pair<std::string, std::string>> sentSet(sent.begin(), sent.end());
  EXPECT_TRUE(sentSet.count({"imported", "from-store"}));
  EXPECT_TRUE(sentSet.count({"held", "new"})) << "the browser's copy is not replaced";
  EXPECT_FALSE(sentSet.count({"held", "old"}));
  for (const auto& [name, value] : sent) EXPECT_NE(name, "elsewhere");
  EXPECT_EQ(had.size(), 1u);
  // Nothing to hand over for an address that carries no cookies.
  EXPECT_FALSE(ImportCookies("about:blank", store, &had).ok);
}

TEST(ControlCookiesTest, SaveKeepsWhatTheDocumentSeesAndDropsWhatItDeleted) {
  TempDir dir;
  const std::string store = dir.File("cookies.txt");
  const std::string address = "http://127.0.0.1:8123/save/index.html";
  std::set<std::string> had;
  CookieHandOverResult result = SaveCookies(address, "login=ann; theme=dark", store, &had);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.cookies, 2);
  {
    CookieStore saved(store);
    std::string why;
    ASSERT_TRUE(saved.Load(Now(), &why));
    const std::vector<StoredCookie> cookies = saved.CookiesFor(address, Now());
    ASSERT_EQ(cookies.size(), 2u);
    for (const StoredCookie& c : cookies) {
      EXPECT_EQ(c.domain, "127.0.0.1");
      EXPECT_TRUE(c.hostOnly);
      EXPECT_EQ(c.path, "/");
    }
  }
  // The page deleted "theme" and renewed "login": the store follows.
  ASSERT_TRUE(SaveCookies(address, "login=bob", store, &had).ok);
  CookieStore saved(store);
  std::string why;
  ASSERT_TRUE(saved.Load(Now(), &why));
  const std::vector<StoredCookie> cookies = saved.CookiesFor(address, Now());
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "login");
  EXPECT_EQ(cookies[0].value, "bob");
  // Only web addresses save.
  EXPECT_FALSE(SaveCookies("about:blank", "a=1", store, &had).ok);
}

}  // namespace
