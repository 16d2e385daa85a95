/*
 * Checks how saved cookies are matched to addresses, replaced, expired, written to a file and read
 * back, and which of them go to a browser that already holds some. Cookies come from a small
 * builder and the time is passed in, so results do not depend on the clock. Tests that use the
 * disk work in a TempDir and load before they save, because a store whose load failed refuses to
 * save. The last test, left out on Windows, covers the launcher's data and cache folders.
 */
#include "browser/cookie_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "browser/launcher_folders.h"
#include "package/package_writer.h"
#include "support/test_package.h"

namespace {

// Seconds since the epoch, the same unit as std::time. Expiry times below are written as offsets
// from it.
constexpr int64_t kNow = 1700000000;

// Builds a cookie whose value follows from its name, so "login" holds "v-login" and a test can
// tell an untouched value from a changed one.
StoredCookie Cookie(std::string name, std::string domain, bool hostOnly = true,
                    std::string path = "/") {
  StoredCookie c;
  c.name = std::move(name);
  // Reads c.name and not the parameter, which has already been moved from.
  c.value = "v-" + c.name;
  c.domain = std::move(domain);
  c.hostOnly = hostOnly;
  c.path = std::move(path);
  return c;
}

// A folder where a file should be.
void MakeFolder(const std::string& path) {
  // Going through std::u8string marks the bytes as UTF-8, so Windows does not read them in its
  // local code page. A folder that already exists makes create_directory return false and fails
  // the assertion.
  ASSERT_TRUE(std::filesystem::create_directory(std::u8string(path.begin(), path.end())));
}

// Private to its owner (0600). On Windows the store's file takes the access
// list of its private folder instead (tested with the folders).
void ExpectOwnerOnly([[maybe_unused]] const std::string& path) {
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode carries along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// Sorting makes comparisons independent of the store's order. Duplicates stay, which the damaged
// file test relies on when it expects "good" twice.
std::vector<std::string> Names(const std::vector<StoredCookie>& cookies) {
  std::vector<std::string> names;
  for (const StoredCookie& c : cookies) names.push_back(c.name);
  std::sort(names.begin(), names.end());
  return names;
}



TEST(CookieAddress, KeepsSchemeHostAndPath) {
  const struct {
    const char* address;
    bool ok;
    bool secure;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://Example.COM/a/b?x=1#f", true, false, "example.com", "/a/b"},
      {"https://user:pw@game.example.com:8443", true, true, "game.example.com", "/"},
      {"HTTP://127.0.0.1:8080?q", true, false, "127.0.0.1", "/"},
      {"http://[::1]:80/x/", true, false, "::1", "/x/"},
      {"about:blank", false, false, "", ""},
      {"file:///tmp/x.html", false, false, "", ""},
      {"ftp://example.com/", false, false, "", ""},
      {"http:///nohost", false, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    CookieAddress parsed;
    ASSERT_EQ(ParseCookieAddress(c.address, &parsed), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed.secure, c.secure);
    EXPECT_EQ(parsed.host, c.host);
    EXPECT_EQ(parsed.path, c.path);
  }
}

// A host-only cookie goes to its exact host, a domain cookie also to the hosts below it. Paths
// match at slash boundaries and by case: "/game" covers "/game/play" but neither "/gamer" nor
// "/Game", and "/game/" does not cover "/game".
TEST(CookieStore, GivesBackEveryCookieThatAppliesToAnAddress) {
  // The path is a placeholder, since this test neither loads nor saves.
  CookieStore store("/nonexistent/cookies.txt");
  store.Put(Cookie("host", "example.com"), kNow);
  store.Put(Cookie("dom", "example.com", false), kNow);
  store.Put(Cookie("sub", "game.example.com"), kNow);
  store.Put(Cookie("game", "example.com", false, "/game"), kNow);
  store.Put(Cookie("gameslash", "example.com", false, "/game/"), kNow);
  StoredCookie secure = Cookie("secure", "example.com");
  secure.secure = true;
  store.Put(secure, kNow);
  StoredCookie expired = Cookie("expired", "example.com");
  // Still valid at kNow, so Put accepts it; the lookup at kNow + 100 has to leave it out by
  // itself. The cookie "later" lasts until kNow + 1000 and stays.
  expired.expires = kNow + 10;
  store.Put(expired, kNow);
  StoredCookie later = Cookie("later", "example.com");
  later.expires = kNow + 1000;
  store.Put(later, kNow);
  store.Put(Cookie("ip", "127.0.0.1"), kNow);
  store.Put(Cookie("ipdomain", "0.0.1", false), kNow);

  const int64_t then = kNow + 100;  // "expired" is past by now
  const struct {
    const char* address;
    std::vector<std::string> names;
  } cases[] = {
      {"http://example.com/", {"dom", "host", "later"}},
      {"https://example.com/", {"dom", "host", "later", "secure"}},
      {"http://EXAMPLE.com/x", {"dom", "host", "later"}},
      {"http://www.example.com/", {"dom"}},
      {"http://game.example.com/", {"dom", "sub"}},
      {"http://badexample.com/", {}},
      {"http://example.com.evil.org/", {}},
      {"http://example.com/game", {"dom", "game", "host", "later"}},
      {"http://example.com/game/play", {"dom", "game", "gameslash", "host", "later"}},
      {"http://example.com/gamer", {"dom", "host", "later"}},
      {"http://example.com/Game", {"dom", "host", "later"}},
      {"http://127.0.0.1:8080/", {"ip"}},
      {"http://10.0.0.1/", {}},
      {"about:blank", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Names(store.CookiesFor(c.address, then)), c.names);
  }
}

// Name, domain, domain kind and path together identify a cookie. Four puts therefore leave three
// cookies, the second having replaced the first in its place at index 0.
TEST(CookieStore, PutReplacesTheSameCookieAndExpiredOnesRemoveIt) {
  CookieStore store("/nonexistent/cookies.txt");
  store.Put(Cookie("a", "example.com"), kNow);
  StoredCookie newer = Cookie("a", "example.com");
  newer.value = "new";
  store.Put(newer, kNow);
  store.Put(Cookie("a", "example.com", true, "/other"), kNow);  // another path: another cookie
  store.Put(Cookie("a", "example.com", false), kNow);           // a domain cookie: another one
  ASSERT_EQ(store.Cookies().size(), 3u);
  EXPECT_EQ(store.Cookies()[0].value, "new");

  StoredCookie gone = Cookie("a", "example.com");
  // An expiry in the past turns Put into a removal of the cookie with the same identity; the other
  // two stay.
  gone.expires = kNow - 1;
  store.Put(gone, kNow);
  EXPECT_EQ(store.Cookies().size(), 2u);
}

TEST(CookieStore, SessionAndPersistentCookiesSurviveTheFileRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("cookies.txt");
  std::vector<StoredCookie> cookies;
  StoredCookie session = Cookie("session", "example.com");
  // Holds characters that have a meaning in the file: tabs separate fields, newlines end records
  // and percent signs start escapes. "colon%25" must come back unchanged and not decoded to
  // "colon%".
  session.value = "tab\there;semi=colon%25 \"quoted\"\nline \xe4\xb8\xad\x7f";
  cookies.push_back(session);
  StoredCookie persistent = Cookie("persistent", "example.com", false, "/a path/%/\t");
  persistent.expires = kNow + 3600;
  persistent.secure = true;
  persistent.sameSite = CookieSameSite::kStrict;
  cookies.push_back(persistent);
  // An empty name is legal and must survive as an empty field.
  StoredCookie unnamed = Cookie("", "127.0.0.1");
  unnamed.sameSite = CookieSameSite::kLax;
  cookies.push_back(unnamed);
  StoredCookie expired = Cookie("expired", "example.com");
  expired.expires = kNow - 5;
  {
    CookieStore store(path);
    std::string why;
    ASSERT_TRUE(store.Load(kNow, &why)) << "a missing file is an empty store: " << why;
    for (const StoredCookie& c : cookies) store.Put(c, kNow);
    ASSERT_TRUE(store.Save(&why)) << why;
  }
  ExpectOwnerOnly(path);
  // An expired line in the file, as a later run would find it.
  std::string text = ReadText(path);
  // Both texts start with the same header line, so the newline position found in text also cuts
  // the header off the new one, and just the record is appended.
  text += FormatCookieFile({expired}).substr(text.find('\n') + 1);
  WriteText(path, text, 0600);

  CookieStore again(path);
  std::string why;
  ASSERT_TRUE(again.Load(kNow, &why)) << why;
  // Stops the test on a mismatch, because the loop below indexes both lists with the same i. That
  // also makes the order of cookies part of what is checked.
  ASSERT_EQ(again.Cookies().size(), cookies.size()) << "the expired cookie is dropped";
  for (size_t i = 0; i < cookies.size(); ++i) {
    SCOPED_TRACE(i);
    const StoredCookie& a = cookies[i];
    const StoredCookie& b = again.Cookies()[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.domain, b.domain);
    EXPECT_EQ(a.hostOnly, b.hostOnly);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.secure, b.secure);
    EXPECT_EQ(a.expires, b.expires);
    EXPECT_EQ(a.sameSite, b.sameSite);
  }
  EXPECT_EQ(ReadText(path).find("\n\n"), std::string::npos);
}

// Damage does not count as a failed load: Load returns true, mentions it in the message, keeps the
// readable records and copies the original bytes aside. Records are judged one by one, but a wrong
// header discards them all.
TEST(CookieStore, DamagedFileIsCopiedAsideAndWhatCanBeReadIsKept) {
  const std::string good = FormatCookieFile({Cookie("good", "example.com")});
  // The record without its header, so that cases can append it to a complete file or put it under
  // a wrong header.
  const std::string goodLine = good.substr(good.find('\n') + 1);
  // The garbage text passes its length because it starts with a null byte, where construction from
  // a plain pointer would stop. The cut off case loses the newline and two more characters of its
  // second record, so the first one alone is kept.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> kept;
  } cases[] = {
      {"garbage", std::string("\x00\x01\xff garbage\n", 13), {}},
      {"wrong header", "# something else\n" + goodLine, {}},
      {"bad line among good ones", good + "not\ta\tcookie\n" + goodLine, {"good", "good"}},
      {"bad escape", good + "example.com\thost\t/\t-\tsession\tnone\tn\tv%zz\n", {"good"}},
      {"bad expiry", good + "example.com\thost\t/\t-\tsoon\tnone\tn\tv\n", {"good"}},
      {"cut off", good + goodLine.substr(0, goodLine.size() - 3), {"good"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("cookies.txt");
    WriteText(path, c.text, 0600);
    CookieStore store(path);
    std::string why;
    ASSERT_TRUE(store.Load(kNow, &why)) << why;
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_EQ(Names(store.Cookies()), c.kept);
    EXPECT_EQ(ReadText(path + CookieStore::kDamagedSuffix), c.text);
    // The copy holds the same cookies as the original, so it needs the same protection.
    ExpectOwnerOnly(path + CookieStore::kDamagedSuffix);
    // The store goes on working: the next save writes a clean file.
    store.Put(Cookie("new", "example.com"), kNow);
    ASSERT_TRUE(store.Save(&why)) << why;
    CookieStore reread(path);
    // The message from the damaged load is still in the string and would make the check for an
    // empty one fail.
    why.clear();
    ASSERT_TRUE(reread.Load(kNow, &why));
    EXPECT_TRUE(why.empty()) << why;
  }
}

// In each case Load fails, and Save must then fail too, even after a Put. Otherwise a nearly empty
// store would replace cookies that could not be read or copied aside.
TEST(CookieStore, NothingIsOverwrittenThatCouldNotBeReadOrKept) {
  {
    SCOPED_TRACE("unreadable: a folder where the file should be");
    TempDir dir;
    const std::string path = dir.File("cookies.txt");
    MakeFolder(path);
    CookieStore store(path);
    std::string why;
    EXPECT_FALSE(store.Load(kNow, &why));
    store.Put(Cookie("a", "example.com"), kNow);
    EXPECT_FALSE(store.Save(&why));
  }
#ifndef _WIN32
  {
    SCOPED_TRACE("a FIFO where the file should be: refused without blocking");
    // Opening a FIFO for reading normally blocks until a writer appears, so a regression here
    // would hang rather than fail.
    HangGuard guard("reading a FIFO as the cookie file");
    TempDir dir;
    const std::string path = dir.File("cookies.txt");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    CookieStore store(path);
    std::string why;
    EXPECT_FALSE(store.Load(kNow, &why));
    store.Put(Cookie("a", "example.com"), kNow);
    EXPECT_FALSE(store.Save(&why));
  }
#endif
  {
    SCOPED_TRACE("damaged, and the copy cannot be written");
    TempDir dir;
    const std::string path = dir.File("cookies.txt");
    WriteText(path, "garbage\n");
    const std::string copy = path + CookieStore::kDamagedSuffix;
    MakeFolder(copy);
    WriteText(copy + "/keep", "x");  // a non-empty folder cannot be replaced
    CookieStore store(path);
    std::string why;
    EXPECT_FALSE(store.Load(kNow, &why));
    store.Put(Cookie("a", "example.com"), kNow);
    EXPECT_FALSE(store.Save(&why));
    EXPECT_EQ(ReadText(path), "garbage\n");
  }
}

// Update compares what the browser now holds for an address with the stored cookies that apply
// there. One missing from the browser is deleted if the browser once had it and kept otherwise;
// cookies for other sites or paths are left alone.
TEST(CookieStore, UpdateTakesTheBrowsersViewOfAnAddress) {
  CookieStore store("/nonexistent/cookies.txt");
  store.Put(Cookie("kept", "example.com"), kNow);
  store.Put(Cookie("deleted", "example.com"), kNow);
  store.Put(Cookie("never-given", "example.com", true, "/news"), kNow);
  store.Put(Cookie("other-site", "other.org"), kNow);
  store.Put(Cookie("other-path", "example.com", true, "/shop"), kNow);

  StoredCookie changed = Cookie("kept", "example.com");
  changed.value = "changed";
  const std::vector<StoredCookie> current = {changed, Cookie("fresh", "example.com")};
  // The browser was given "deleted" and "kept" this run; it never saw
  // "never-given", which was saved for a path it has not visited.
  auto hadIt = [](const StoredCookie& c) { return c.name == "deleted" || c.name == "kept"; };
  // For this address "kept" takes its new value, "fresh" is added and "deleted" goes.
  // "never-given" also applies but stays because hadIt denies it, which leaves five cookies.
  store.Update("http://example.com/news/today", current, hadIt, kNow);

  EXPECT_EQ(Names(store.Cookies()),
            (std::vector<std::string>{"fresh", "kept", "never-given", "other-path", "other-site"}));
  for (const StoredCookie& c : store.Cookies()) {
    if (c.name == "kept") {
      EXPECT_EQ(c.value, "changed");
    }
  }
  // This address has no host for cookies, so an empty browser view must not delete anything.
  store.Update("about:blank", {}, hadIt, kNow);
  EXPECT_EQ(store.Cookies().size(), 5u);
}

// Cookies are compared by identity and not by value: a held "login" with the value "renewed" keeps
// the saved "old" one out.
TEST(CookiesToImport, OnlyCookiesTheBrowserDoesNotHoldGoIn) {
  StoredCookie savedLogin = Cookie("login", "example.com");
  savedLogin.value = "old";
  const std::vector<StoredCookie> saved = {
      savedLogin,
      Cookie("missing", "example.com"),
      Cookie("domain", "example.com", false),
      Cookie("path", "example.com", true, "/a"),
  };
  StoredCookie heldLogin = Cookie("login", "example.com");
  heldLogin.value = "renewed";
  const struct {
    const char* name;
    std::vector<StoredCookie> held;
    std::vector<std::string> imported;
  } cases[] = {
      {"the browser holds nothing", {}, {"domain", "login", "missing", "path"}},
      {"a held cookie is never replaced, whatever its value",
       {heldLogin},
       {"domain", "missing", "path"}},
      {"another domain kind or path is another cookie",
       {Cookie("domain", "example.com", true), Cookie("path", "example.com", true, "/b"),
        Cookie("missing", "other.org")},
       {"domain", "login", "missing", "path"}},
      {"everything held", saved, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StoredCookie> imported = CookiesToImport(saved, c.held);
    EXPECT_EQ(Names(imported), c.imported);
    for (const StoredCookie& cookie : imported) {
      EXPECT_EQ(cookie.value, cookie.name == "login" ? "old" : "v-" + cookie.name)
          << "imported as saved";
    }
  }
  EXPECT_TRUE(CookiesToImport({}, {heldLogin}).empty());
}

#ifndef _WIN32
// The data and cache folders take the executable's name. An empty name, "." and ".." fall back to
// "launcher", since joining them to the base would give the base folder itself or its parent.
TEST(LauncherFolders, NamedAfterTheExecutableInTheXdgFolders) {
  TempDir home;
  const char* oldHome = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards oldHome serves just
  // to tell whether HOME was set at all.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.Path().c_str(), 1);
  const struct {
    const char* name;
    const char* dataHome;  // null: unset
    const char* cacheHome;
    const char* baseName;
    std::string data, cache;
  } cases[] = {
      {"defaults", nullptr, nullptr, "MyGame", home.File(".local/share/MyGame"),
       home.File(".cache/MyGame")},
      {"XDG folders", "/x/data", "/x/cache", "MyGame", "/x/data/MyGame", "/x/cache/MyGame"},
      {"relative XDG folders are ignored", "rel", "", "MyGame", home.File(".local/share/MyGame"),
       home.File(".cache/MyGame")},
      {"empty name", nullptr, nullptr, "", home.File(".local/share/launcher"),
       home.File(".cache/launcher")},
      {"dot", nullptr, nullptr, ".", home.File(".local/share/launcher"),
       home.File(".cache/launcher")},
      {"dot dot", nullptr, nullptr, "..", home.File(".local/share/launcher"),
       home.File(".cache/launcher")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
    c.cacheHome ? setenv("XDG_CACHE_HOME", c.cacheHome, 1) : unsetenv("XDG_CACHE_HOME");
    LauncherFolders folders = LauncherFoldersFor(c.baseName);
    EXPECT_EQ(folders.data, c.data);
    EXPECT_EQ(folders.cache, c.cache);
  }
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");

  // Neither "a" nor "b" exists yet, so the missing parents have to be created as well.
  const std::string folder = home.File("a/b/launcher");
  std::string why;
  ASSERT_TRUE(MakePrivateFolder(folder, &why)) << why;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakePrivateFolder(folder, &why)) << "an existing folder is fine";
  WriteText(home.File("file"), "x");
  EXPECT_FALSE(MakePrivateFolder(home.File("file"), &why));
  EXPECT_FALSE(MakePrivateFolder("relative/folder", &why));
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

#endif

}  // namespace
