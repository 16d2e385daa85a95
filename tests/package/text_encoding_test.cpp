/*
 * Checks the conversions between configured text, which may be UTF-8 or GBK, and the UTF-8 that is
 * shown, and the way back from UTF-8 to GB18030. Bytes are written as escapes, so the tests do not
 * depend on the encoding of the source. The cases concentrate on characters cut in half and on
 * bytes that fit neither encoding.
 */
#include "package/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gb18030_gap.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The limit counts configured bytes, not shown ones: 64 bytes of GBK hold 32 characters, which
// take 96 bytes in UTF-8. With 63 bytes the last lead byte has lost its partner and is dropped,
// leaving 31. In UTF-8, 64 bytes hold 21 characters of three bytes and one byte over.
TEST(DisplayTextPrefix, KeepsWholeCharactersWithinTheByteLimit) {
  const std::string gbkQi = "\xC6\xF4";     // 启 in GBK
  const std::string utf8Qi = "\xE5\x90\xAF";  // 启 in UTF-8
  const struct {
    const char* name;
    std::string configured;
    size_t maxBytes;
    std::string shown;
  } cases[] = {
      {"short text whole", "Game", 64, "Game"},
      {"empty", "", 64, ""},
      {"ASCII cut", std::string(100, 'a'), 64, std::string(64, 'a')},
      {"GBK cut between characters", Repeat(gbkQi, 40), 64, Repeat(utf8Qi, 32)},
      {"GBK cut inside a character", Repeat(gbkQi, 40), 63, Repeat(utf8Qi, 31)},
      {"GBK after one ASCII byte", "a" + Repeat(gbkQi, 40), 64, "a" + Repeat(utf8Qi, 31)},
      {"UTF-8 cut inside a character", Repeat(utf8Qi, 30), 64, Repeat(utf8Qi, 21)},
      {"UTF-8 cut after a character", Repeat(utf8Qi, 30), 63, Repeat(utf8Qi, 21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisplayTextPrefix(c.configured, c.maxBytes), c.shown);
  }
}

// One literal is split before its "a", because a hex escape would otherwise take that letter as a
// further digit.
TEST(ToDisplayText, KeepsUtf8AndDecodesGbkWithOneReplacementPerBadByte) {
  const struct {
    const char* name;
    std::string configured;
    std::string shown;
  } cases[] = {
      {"ASCII", "Game 1", "Game 1"},
      {"UTF-8 kept", "\xE5\x90\xAF\xE5\x8A\xA8", "\xE5\x90\xAF\xE5\x8A\xA8"},
      {"GBK", "\xC6\xF4\xB6\xAF", "\xE5\x90\xAF\xE5\x8A\xA8"},
      {"GBK and ASCII", "v\xC6\xF4 1", "v\xE5\x90\xAF 1"},
      {"lone lead byte at the end", "a\xC6", "a\xEF\xBF\xBD"},
      // A letter can end a GBK character; a space or a digit cannot.
      {"lead byte before a space", "\xC6 1\xC6\xF4", "\xEF\xBF\xBD 1\xE5\x90\xAF"},
      {"lead byte and letter", "\xC6" "a", "\xE8\x8A\xB6"},
      {"byte that starts nothing", "\xFF\xC6\xF4", "\xEF\xBF\xBD\xE5\x90\xAF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToDisplayText(c.configured), c.shown);
  }
}

TEST(Utf8ToGb18030, WritesGbkForGbkCharactersAndRefusesBadUtf8) {
  std::string out;
  ASSERT_TRUE(Utf8ToGb18030("\xE7\x8E\xA9\xE5\xAE\xB6\xE7\x94\xB2", &out));  // 玩家甲
  EXPECT_EQ(out, "\xCD\xE6\xBC\xD2\xBC\xD7");
  ASSERT_TRUE(Utf8ToGb18030("abc", &out));
  EXPECT_EQ(out, "abc");
  // These bytes are valid GBK, but in UTF-8 C6 needs a continuation byte from 80 to BF after it.
  EXPECT_FALSE(Utf8ToGb18030("\xC6\xF4", &out));
}

// Characters outside GBK take four bytes in GB18030.
TEST(Utf8ToGb18030, EncodesCharactersOutsideGbkInFourBytes) {
  if (const std::string gap = Gb18030Gap(); !gap.empty()) GTEST_SKIP() << gap;
  const std::string hangul = "\xED\x95\x9C";  // U+D55C
  std::string out;
  ASSERT_TRUE(Utf8ToGb18030(hangul, &out));
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(ToDisplayText(out), hangul);
  // The first four-byte code of GB18030 stands for U+0080.
  EXPECT_EQ(ToDisplayText("\x81\x30\x81\x30"), "\xC2\x80");
}

}  // namespace
