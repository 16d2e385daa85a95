/*
 * Checks how BuildConfig turns a parsed INI text into a LauncherConfig. The Build helper loads the
 * text into an IniDocument and passes that on, so the tests start from text as a package would
 * hold it. They cover three questions: when a default applies, how the counts in [global] decide
 * the length of the lists, and which texts are refused.
 */
#include "package/launcher_config.h"

#include <gtest/gtest.h>

#include "package/ini_document.h"

namespace {

// Returns BuildConfig's verdict alone. A text that fails to load is recorded as a test failure but
// does not stop the build, so a false result means that the configuration was refused.
bool Build(const std::string& text, LauncherConfig* config) {
  IniDocument ini;
  EXPECT_TRUE(ini.Load(text));
  return BuildConfig(ini, config);
}

TEST(LauncherConfig, DefaultsApplyToAbsentKeys) {
  LauncherConfig c;
  ASSERT_TRUE(Build("[global]\nlinkCount=1\n", &c));
  EXPECT_EQ(c.minGameWidth, 800);
  EXPECT_EQ(c.minGameHeight, 600);
  EXPECT_EQ(c.titleColor, 16777215);
  EXPECT_EQ(c.port, 80);
  for (int32_t edge : c.edgeImages) EXPECT_EQ(edge, 9);
  EXPECT_EQ(c.gameheader, "");
  EXPECT_TRUE(c.menus.empty());
  ASSERT_EQ(c.links.size(), 1u);
  EXPECT_EQ(c.links[0].url, "_blank");
}

TEST(LauncherConfig, EmptyOrNonNumericValuesGiveZero) {
  LauncherConfig c;
  // A key that is present counts as given even without a number, so minGameHeight=abc gives 0 and
  // not the default 600.
  ASSERT_TRUE(Build("[global]\nlinkCount=1\nminGameWidth=\nminGameHeight=abc\nport=\n", &c));
  EXPECT_EQ(c.minGameWidth, 0);
  EXPECT_EQ(c.minGameHeight, 0);
  EXPECT_EQ(c.port, 0);
}

TEST(LauncherConfig, RefusesConfigurationsWithoutLinks) {
  // At least one link is required. The last text has a count of 2, but it stands before any header
  // and so is not in [global].
  for (const char* text : {"[global]\n", "[global]\nlinkCount=0\n", "[global]\nlinkCount=-3\n",
                           "[global]\nlinkCount=\n", "linkCount=2\n"}) {
    SCOPED_TRACE(text);
    LauncherConfig c;
    EXPECT_FALSE(Build(text, &c));
  }
}

TEST(LauncherConfig, CountsDecideTheLists) {
  LauncherConfig c;
  ASSERT_TRUE(Build(
      "[GLOBAL]\nLINKCOUNT=3\npicCount=2\nGAMEBUTTONCOUNT=1\nmenuCount=1\n"
      "edgeImage3=4\n"
      "[link1]\nurl=http://a/\nx=10\ny=20\ntype=1\n"
      "[link2]\nurl=http://b/\nwidth=300\nheight=200\ntype=4\n"
      "[gamePic1]\nx=1\ny=2\nwidth=58\nheight=27\ninterval=1\n"
      "[gamePic2]\nwidth=6\n[gamePic3]\nwidth=99\n"
      "[gamebutton1]\nx=-28\ny=0\ntype=3\nimage=2\nshortCut=9\ntitle=T\ntips=tip\n"
      "[menu1]\ntitle=Ve\ntype=4\n",
      &c));
  ASSERT_EQ(c.links.size(), 3u);
  EXPECT_EQ(c.links[0].url, "http://a/");
  EXPECT_EQ(c.links[0].x, 10);
  EXPECT_EQ(c.links[1].type, 4);
  EXPECT_EQ(c.links[1].width, 300);
  // A link the count covers but the text lacks has all defaults.
  EXPECT_EQ(c.links[2].url, "_blank");
  EXPECT_EQ(c.links[2].x, 0);
  EXPECT_EQ(c.links[2].type, 0);
  // Sections beyond the count are ignored.
  ASSERT_EQ(c.pictures.size(), 2u);
  EXPECT_EQ(c.pictures[0].height, 27);
  EXPECT_EQ(c.pictures[1].width, 6);
  ASSERT_EQ(c.buttons.size(), 1u);
  EXPECT_EQ(c.buttons[0].x, -28);
  EXPECT_EQ(c.buttons[0].color, 16777215);
  EXPECT_EQ(c.buttons[0].url, "");
  EXPECT_EQ(c.buttons[0].tips, "tip");
  ASSERT_EQ(c.menus.size(), 1u);
  EXPECT_EQ(c.menus[0].title, "Ve");
  EXPECT_EQ(c.edgeImages[2], 4);
  EXPECT_EQ(c.edgeImages[0], 9);
}

TEST(LauncherConfig, PageTimeoutIsInSecondsAndBelowOneGivesTheDefault) {
  const struct {
    const char* line;
    int32_t seconds;
  } cases[] = {
      {"", 15},
      {"pageTimeout=3\n", 3},
      {"pageTimeout=120\n", 120},
      {"pageTimeout=1\n", 1},
      {"pageTimeout=0\n", 15},
      {"pageTimeout=-5\n", 15},
      {"pageTimeout=\n", 15},
      {"pageTimeout=soon\n", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LauncherConfig config;
    ASSERT_TRUE(Build(std::string("[global]\nlinkCount=1\n") + c.line, &config));
    EXPECT_EQ(config.pageTimeout, c.seconds);
  }
}

TEST(LauncherConfig, KeepsLongTextsWholeAndLimitsHugeCounts) {
  LauncherConfig c;
  std::string longTitle(300, 'x');
  ASSERT_TRUE(Build("[global]\nlinkCount=2000000000\ntitle=" + longTitle + "\n", &c));
  EXPECT_EQ(c.title, longTitle);
  // The count comes from the text and decides how many records are made, so it is capped at
  // kMaxRecords. linkCount is lowered as well, which keeps it equal to the length of the list.
  EXPECT_EQ(c.links.size(), static_cast<size_t>(kMaxRecords));
  EXPECT_EQ(c.linkCount, kMaxRecords);
}

}  // namespace
