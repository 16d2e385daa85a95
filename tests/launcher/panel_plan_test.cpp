/*
 * Checks how configured links become the panel's controls and how a page area's navigation is
 * recognised as the hand-over to the game. PlanPanelControls turns the links into a list of
 * controls, asking a callback whether this is the first run. PageAreaAddress gives the escaped
 * UTF-8 form in which page areas get their addresses, and GameAddressFromNavigation looks for the
 * marker in such an address.
 */
#include "launcher/panel_plan.h"

#include <gtest/gtest.h>

namespace {

LauncherConfig ConfigWithLinks(std::vector<LinkItem> links) {
  LauncherConfig config;
  config.links = std::move(links);
  // Counted from config.links, because the parameter has been moved from by now.
  config.linkCount = static_cast<int32_t>(config.links.size());
  return config;
}

TEST(PanelPlan, LinksBecomeButtonsAndPageAreasInOrder) {
  LauncherConfig config = ConfigWithLinks({
      {"http://news/", 10, 20, 600, 400, 4},
      {"http://a/", 1, 2, 0, 0, 1},
      {"http://ignored/", 3, 4, 0, 0, 2},
      {"http://b/", 5, 6, 0, 0, 1},
      {"http://x/", 0, 0, 0, 0, 9},  // unknown type: skipped
      {"http://notice/", 7, 8, 300, 200, 4},
      {"", 9, 9, 0, 0, 3},
  });
  int asked = 0;
  auto controls = PlanPanelControls(config, [&] { ++asked; return false; });
  // Seven links less the skipped one. It has to be an ASSERT, as the loop and the checks below
  // index both lists by position.
  ASSERT_EQ(controls.size(), 6u);
  // The number is the link's 1-based place in the configuration, and skipped links count too: the
  // notice page is number 6 although it is the fifth control. Image names use that number. Page
  // areas take ids from 150 upwards in their own order, while both url buttons share 201, so an id
  // alone does not tell them apart.
  const struct {
    LinkKind kind;
    int number, id;
    const char* url;
    const char* normal;
  } expected[] = {
      {LinkKind::kPageArea, 1, 150, "http://news/", ""},
      {LinkKind::kUrlButton, 2, 201, "http://a/", "config/2_n.png"},
      {LinkKind::kMinimiseButton, 3, 202, "", "config/3_n.png"},
      {LinkKind::kUrlButton, 4, 201, "http://b/", "config/4_n.png"},
      {LinkKind::kPageArea, 6, 151, "http://notice/", ""},
      {LinkKind::kCloseButton, 7, 203, "", "config/7_n.png"},
  };
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(controls[i].kind, expected[i].kind);
    EXPECT_EQ(controls[i].linkNumber, expected[i].number);
    EXPECT_EQ(controls[i].controlId, expected[i].id);
    EXPECT_EQ(controls[i].url, expected[i].url);
    EXPECT_EQ(controls[i].normalImage, expected[i].normal);
  }
  EXPECT_EQ(controls[1].pressedImage, "config/2_d.png");
  // The page index is 0-based and counts page areas only: the second one has index 1 and id 151.
  EXPECT_EQ(controls[4].pageIndex, 1);
  EXPECT_EQ(controls[4].width, 300);
  EXPECT_EQ(asked, 1);  // asked once, for the first page area only
}

TEST(PanelPlan, FirstRunPageOnlyInTheFirstAreaOnTheFirstRun) {
  LauncherConfig config = ConfigWithLinks({{"http://news/", 0, 0, 1, 1, 4},
                                           {"http://notice/", 0, 0, 1, 1, 4}});
  config.first_run_url = "http://welcome/";
  auto first = PlanPanelControls(config, [] { return true; });
  EXPECT_EQ(first[0].url, "http://welcome/");
  EXPECT_EQ(first[1].url, "http://notice/");
  auto later = PlanPanelControls(config, [] { return false; });
  EXPECT_EQ(later[0].url, "http://news/");
  // With no first-run page configured, the first area keeps its own address even on a first run.
  config.first_run_url.clear();
  EXPECT_EQ(PlanPanelControls(config, [] { return true; })[0].url, "http://news/");
}

TEST(PanelPlan, PageAreaAddressesAreUtf8WithWhatAnAddressEscapesEscaped) {
  // An escape already present stays as it is: "%20" does not become "%2520". GBK is decoded first,
  // so two bytes such as D2 BB turn into the three escaped bytes %E4%B8%80.
  const struct {
    const char* name;
    std::string configured, address;
  } cases[] = {
      {"ASCII unchanged", "http://127.0.0.1/news.html?a=1&b=%20#top",
       "http://127.0.0.1/news.html?a=1&b=%20#top"},
      {"GBK decoded and escaped", "http://h/news.html?zone=\xD2\xBB\xC7\xF8",
       "http://h/news.html?zone=%E4%B8%80%E5%8C%BA"},
      {"UTF-8 escaped", "http://h/\xE6\x96\xB0\xE9\x97\xBB.html",
       "http://h/%E6%96%B0%E9%97%BB.html"},
      {"spaces and controls", "http://h/a b\tc\x7F", "http://h/a%20b%09c%7F"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageAreaAddress(c.configured), c.address);
  }
  // Both the link's own address and the first-run page go to the browser so.
  LauncherConfig config = ConfigWithLinks({{"http://h/?zone=\xD2\xBB\xC7\xF8", 0, 0, 1, 1, 4},
                                           {"http://b/?\xD2\xBB\xC7\xF8", 0, 0, 1, 1, 1}});
  EXPECT_EQ(PlanPanelControls(config, [] { return false; })[0].url,
            "http://h/?zone=%E4%B8%80%E5%8C%BA");
  EXPECT_EQ(PlanPanelControls(config, [] { return false; })[1].url, "http://b/?\xD2\xBB\xC7\xF8")
      << "url buttons convert when they open";
  // The bare space checks that the first-run page is escaped as well as decoded.
  config.first_run_url = "http://h/welcome \xD2\xBB\xC7\xF8";
  EXPECT_EQ(PlanPanelControls(config, [] { return true; })[0].url,
            "http://h/welcome%20%E4%B8%80%E5%8C%BA");
}

// A marker at the very start is cut off and the rest is the game address; a marker further in
// hands over the whole address unchanged.
TEST(PanelPlan, HandOverRule) {
  const struct {
    const char* address;
    const char* marker;
    const char* expected;  // nullptr: no hand-over
  } cases[] = {
      {"gameclient=http://127.0.0.1/game.html?s=1", "gameclient=", "http://127.0.0.1/game.html?s=1"},
      {"http://127.0.0.1/start?gameclient=1&s=2", "gameclient=", "http://127.0.0.1/start?gameclient=1&s=2"},
      {"http://127.0.0.1/news.html", "gameclient=", nullptr},
      {"about:blank", "gameclient=", nullptr},
      {"about:blank", "", nullptr},  // an empty marker never matches
      {"gameclient=", "gameclient=", ""},
      // A marker with Chinese in it (as UTF-8) matches the escaped address
      // the browser reports, in either case of hex digits, and the bare one.
      {"http://h/start?%E8%BF%9B%E5%85%A5=1", "进入=", "http://h/start?%E8%BF%9B%E5%85%A5=1"},
      {"http://h/start?%e8%bf%9b%e5%85%a5=1", "进入=", "http://h/start?%e8%bf%9b%e5%85%a5=1"},
      {"http://h/start?进入=1", "进入=", "http://h/start?进入=1"},
      {"%E8%BF%9B%E5%85%A5=http://h/game", "进入=", "http://h/game"},
      {"进入=http://h/game", "进入=", "http://h/game"},
      {"http://h/start?%E8%BF%9B=1", "进入=", nullptr},
      {"http://h/start?%E8%BF%9B%E5%85", "进入", nullptr},
      // Characters an address keeps bare must be bare: an escaped "=" is
      // part of a value, not the marker.
      {"http://h/?to=gameclient%3Dhttp://x/", "gameclient=", nullptr},
      {"http://h/a%20b", "a b", "http://h/a%20b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto result = GameAddressFromNavigation(c.address, c.marker);
    // Stops before the dereference below when there is no result. An address that is only the
    // marker does give a result, an empty string, which differs from no hand-over.
    ASSERT_EQ(result.has_value(), c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(*result, c.expected);
    }
  }
}

}  // namespace
