// The quit question's caption from the paths Windows gives the executable.
#include "skin/confirm_exit.h"

#include <gtest/gtest.h>

#include "support/fake_desktop.h"

namespace {

// The folders hold the traps: the dot in "games.v2" must not cut the name short, "/" may stand
// among backslashes, and UTF-8 names must come through unchanged.
TEST(Win32ConfirmExit, TheCaptionIsTheExecutablesNameWhateverItsFolder) {
  const struct {
    const char* path;
    const char* caption;
  } cases[] = {
      {"C:\\Games\\MyGame.exe", "MyGame"},
      {"C:\\\xe6\xb8\xb8\xe6\x88\x8f\\\xe5\x90\xaf\xe5\x8a\xa8.exe", "\xe5\x90\xaf\xe5\x8a\xa8"},  // 游戏\启动.exe
      {"\\\\server\\share\\games.v2\\MyGame.exe", "MyGame"},
      {"\\\\?\\C:\\Games/Mixed\\MyGame.exe", "MyGame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh desktop for each path keeps the count at one message.
    FakeDesktop desktop;
    EXPECT_FALSE(ConfirmExit(desktop, "Quit now?", c.path, nullptr));
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].caption, c.caption);
  }
}

}  // namespace
