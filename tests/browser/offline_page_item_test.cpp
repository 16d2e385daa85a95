// The operator's offline page as the package holds it.
#include "browser/offline_page_item.h"

#include <gtest/gtest.h>

#include <string>

#include "package/package_reader.h"
#include "support/test_package.h"

namespace {

// The NUL case passes an explicit length of 17, 8 bytes of markup, the NUL and 8 more, because a
// plain literal would end at the NUL. A missing page and an empty one give the same result: no
// text and no reason.
TEST(ReadOfflinePage, GivesThePageAsUtf8UpToItsFirstNulAndLeavesOutOnlyWhatCannotServe) {
  // Exactly the largest accepted size; one more byte turns the page away.
  const std::string kLimit(kMaxOfflinePageBytes, 'a');
  const struct {
    const char* name;
    bool present;
    std::string stored, page, why;
  } cases[] = {
      {"no page", false, "", "", ""},
      {"UTF-8 kept", true, "<p>\xe5\x90\xaf\xe5\x8a\xa8</p>", "<p>\xe5\x90\xaf\xe5\x8a\xa8</p>", ""},
      {"GBK decoded", true, "<p>\xC6\xF4\xB6\xAF</p>", "<p>\xe5\x90\xaf\xe5\x8a\xa8</p>", ""},
      {"ends at a NUL", true, std::string("<p>a</p>\0<script>", 17), "<p>a</p>", ""},
      {"empty page", true, "", "", ""},
      {"at the limit", true, kLimit, kLimit, ""},
      {"past the limit", true, kLimit + "a", "",
       "config/offline.html is larger than 4 MB; the built-in offline page is shown instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The unrelated item keeps the package from being empty when the page is absent.
    std::vector<ZipItem> items = {{"config/other.txt", "x"}};
    if (c.present) items.push_back({kOfflinePageItem, c.stored});
    PackageReader package;
    ASSERT_TRUE(package.Open(BuildTestPackage(dir, items), nullptr));
    // Starts non-empty to prove that a successful read clears an old reason.
    std::string why = "stale";
    EXPECT_EQ(ReadOfflinePage(package, &why), c.page);
    EXPECT_EQ(why, c.why);
  }
}

TEST(ReadOfflinePage, ADamagedPageIsLeftOutWithTheReason) {
  TempDir dir;
  const std::string page = "<p>the operator's page, stored as it is</p>";
  const std::string path = BuildTestPackage(dir, {{kOfflinePageItem, page, false}});
  // One byte of the stored page changed: its checksum no longer holds.
  std::string bytes = ReadText(path);
  // The page can be found in the package's raw bytes only because it was stored uncompressed.
  const size_t at = bytes.find(page);
  ASSERT_NE(at, std::string::npos);
  // Offset 4 is the 'h' of "the". Overwriting it keeps the length, so the package still opens and
  // the damage shows when the item is read.
  bytes[at + 4] = 'X';
  WriteText(path, bytes);
  PackageReader package;
  ASSERT_TRUE(package.Open(path, nullptr));
  std::string why;
  EXPECT_EQ(ReadOfflinePage(package, &why), "");
  EXPECT_EQ(why, "config/offline.html cannot be read; the built-in offline page is shown instead");
}

}  // namespace
