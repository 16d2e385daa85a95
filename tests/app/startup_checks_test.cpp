// The start-up checks both front ends run, headless, on packages appended
// to the small test executable.
#include "app/startup_checks.h"

#include <gtest/gtest.h>

#include "package/messages.h"
#include "support/test_package.h"

namespace {

// Several cases are broken in more than one place, and the expected message shows which check
// comes first. With neither cg.txt nor artwork the config failure is reported, not the image one;
// linkCount 0 without artwork likewise ends before the image is read, with no message.
TEST(StartupChecks, EndAtTheFirstFailureInStartupOrder) {
  const std::string png = MakeTestPng(24, 16, true);
  const struct {
    const char* name;
    std::vector<ZipItem> items;  // none: nothing appended
    bool ready;
    const char* message;  // the box's text; "" for none
  } cases[] = {
      {"nothing appended", {}, false, messages::kNoAppendedPackage},
      {"no cg.txt and no artwork", {{"config/other.txt", "x"}}, false, messages::kReadIniFailed},
      {"linkCount 0 and no artwork", {{"config/cg.txt", "[global]\nlinkCount=0\n"}}, false, ""},
      {"no artwork", {{"config/cg.txt", MinimalConfigText()}}, false,
       messages::kReadImageFailed},
      {"artwork that does not decode",
       {{"config/cg.txt", MinimalConfigText()}, {"config/main1.png", "not a png"}}, false,
       messages::kReadImageFailed},
      {"a whole package", {{"config/cg.txt", MinimalConfigText(3)}, {"config/main1.png", png}},
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path =
        c.items.empty() ? BuildRawPackage(dir, "") : BuildTestPackage(dir, c.items);
    PackageReader package;
    Image artwork;
    Failure failure;
    EXPECT_EQ(StartupChecks(package, path).Finish(&artwork, &failure), c.ready);
    // Also holds for the whole package, where the message must still be empty after success.
    EXPECT_EQ(failure.message, c.message);
    if (c.ready) {
      EXPECT_EQ(package.GetConfig().links.size(), 3u);
      // Width and height differ, so swapping them would be noticed.
      EXPECT_EQ(artwork.width, 24);
      EXPECT_EQ(artwork.height, 16);
    } else {
      // Even linkCount 0, which has no message for the player, must leave a detail.
      EXPECT_FALSE(failure.detail.empty());
    }
  }
}

// Only the length decides: "ab" with two bytes still opens the launcher, while "abc" with three
// opens the game although it is no web address.
TEST(StartupChecks, AStartPageOfThreeBytesOrMoreOpensTheGameWindowFirst) {
  const struct {
    std::string firstUrl;
    FirstWindow window;
  } cases[] = {
      {"", FirstWindow::kLauncher},
      {"ab", FirstWindow::kLauncher},
      {"abc", FirstWindow::kGame},
      {"http://127.0.0.1/play", FirstWindow::kGame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstUrl);
    LauncherConfig config;
    config.firstUrl = c.firstUrl;
    EXPECT_EQ(ChooseFirstWindow(config), c.window);
  }
}

}  // namespace
