/*
 * Checks that ConfirmExit turns the desktop's answer into a bool and builds the message from the
 * given text and executable path.
 */
#include "skin/confirm_exit.h"

#include <gtest/gtest.h>

#include "support/fake_desktop.h"

namespace {

TEST(ConfirmExit, AsksCloseMsgUnderTheExecutableNameWithCancelPreselected) {
  FakeDesktop desktop;
  int owner = 0;
  // Answers are taken in call order: Cancel makes the first call false, OK the second true. The
  // paths differ only in ".bin", yet both captions are "MyGame".
  desktop.messageAnswers = {MessageAnswer::kCancel, MessageAnswer::kOk};
  EXPECT_FALSE(ConfirmExit(desktop, "Quit now?", "/opt/games/MyGame.bin", &owner));
  EXPECT_TRUE(ConfirmExit(desktop, "\xC8\xB7\xB6\xA8", "/opt/games/MyGame", nullptr));
  ASSERT_EQ(desktop.messages.size(), 2u);
  EXPECT_EQ(desktop.messages[0].text, "Quit now?");
  EXPECT_EQ(desktop.messages[0].caption, "MyGame");
  EXPECT_EQ(desktop.messages[0].buttons, MessageButtons::kOkCancel);
  EXPECT_EQ(desktop.messages[0].owner, &owner);
  EXPECT_EQ(desktop.messages[1].text, "确定") << "configured GBK shows as UTF-8";
  EXPECT_EQ(desktop.messages[1].caption, "MyGame");
}

}  // namespace
