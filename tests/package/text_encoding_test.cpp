#include "package/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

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

}  // namespace
