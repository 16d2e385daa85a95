/*
 * Runs a table of texts through the comma splitter and compares the pieces. Empty pieces vanish
 * wherever they stand, while spaces and UTF-8 bytes stay as they are. The limit of eight counts
 * kept pieces, so "1,,2" up to ",,9" gives eight and loses the 9.
 */
#include "browser/script_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitScriptArguments, DropsEmptyPiecesAndKeepsAtMostEight) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      {",", {}},
      {",,,", {}},
      {"abc", {"abc"}},
      {"5,abc", {"5", "abc"}},
      {"5,,abc", {"5", "abc"}},
      {",5,abc,", {"5", "abc"}},
      {",,5,,,abc,,", {"5", "abc"}},
      {" 5 , abc ", {" 5 ", " abc "}},
      {"login,1001,\xe4\xb8\xad", {"login", "1001", "\xe4\xb8\xad"}},
      {"1,2,3,4,5,6,7,8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"1,2,3,4,5,6,7,8,9,10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"1,,2,,3,,4,,5,,6,,7,,8,,9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitScriptArguments(c.text), c.pieces);
  }
}

}  // namespace
