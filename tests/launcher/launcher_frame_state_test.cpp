/*
 * Drives LauncherFrameState with scripted tray events, each passed along with the current
 * visibility, and compares the action that comes back and the placement a restore carries. A
 * second test gives TrayTipText texts shorter than, equal to and longer than its 63-byte limit, in
 * ASCII, GBK and UTF-8. Both are tables whose row name is put in the trace, so a failure tells
 * which case broke.
 */
#include "launcher/launcher_frame_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/text_encoding.h"

namespace {

TEST(LauncherFrameState, TrayClicksToggleAndTheFirstAfterAHiddenStartRestores) {
  using enum FrameAction;
  using enum TrayEvent;
  const ScreenPoint place{700, 400};
  const struct {
    const char* name;
    bool startHidden;
    std::vector<TrayEvent> events;
    std::vector<FrameAction> actions;
  } cases[] = {
      {"click hides a shown launcher, the next shows it", false, {kLeftUp, kLeftUp}, {kHide, kShow}},
      // A double-click arrives as release, double-click, release: three
      // toggles, one overall.
      {"double-click toggles once overall", false, {kLeftUp, kLeftDoubleClick, kLeftUp}, {kHide, kShow, kHide}},
      {"hidden start: first click restores, later ones toggle", true, {kLeftUp, kLeftUp, kLeftUp}, {kRestore, kHide, kShow}},
      {"hidden start: a double-click restores first", true, {kLeftDoubleClick}, {kRestore}},
      {"right click offers the menu", false, {kRightUp}, {kShowExitMenu}},
      {"right click keeps a hidden start hidden", true, {kRightUp, kLeftUp}, {kShowExitMenu, kRestore}},
      {"no notification area: a hidden start restores", true, {kUnavailable}, {kRestore}},
      {"no notification area: a shown launcher stays", false, {kUnavailable}, {kNothing}},
      {"unavailable after the restore changes nothing", true, {kLeftUp, kUnavailable}, {kRestore, kNothing}},
      // The notification area ends while the launcher is hidden by a click.
      {"notification area gone while hidden: shown again", false, {kLeftUp, kUnavailable}, {kHide, kShow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherFrameState state;
    // BeginHidden answers true for a hidden start, so the launcher begins visible only when it
    // answers false.
    bool visible = !state.BeginHidden(c.startHidden, place);
    EXPECT_EQ(visible, !c.startHidden);
    ASSERT_EQ(c.events.size(), c.actions.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      SCOPED_TRACE(i);
      FrameStep step = state.OnTrayEvent(c.events[i], visible);
      EXPECT_EQ(step.action, c.actions[i]);
      if (step.action == kRestore) {
        EXPECT_EQ(step.placement.x, place.x);
        EXPECT_EQ(step.placement.y, place.y);
        // A restore uses up the saved placement: in the row of three clicks, the two after it give
        // kHide and kShow, not kRestore again.
        EXPECT_FALSE(state.SavedPlacement());
      }
      // The test carries out the action itself, since the next event is judged by the visibility
      // passed in. kNothing and kShowExitMenu leave it as it was.
      if (step.action == kRestore || step.action == kShow) visible = true;
      if (step.action == kHide) visible = false;
    }
  }
}

// The limit counts bytes of the configured text, before conversion: 63 bytes of GBK hold 31
// characters and a half, and those 31 become 93 bytes of UTF-8.
TEST(TrayTipText, KeepsAtMost63BytesWithoutHalfCharacters) {
  std::string gbk;  // "启动" in GBK, repeated: two bytes per character
  for (int i = 0; i < 40; ++i) gbk += "\xC6\xF4\xB6\xAF";
  std::string gbkTip;  // 63 bytes cut one character in half: 31 whole ones
  for (int i = 0; i < 31; ++i) gbkTip += (i % 2 == 0) ? "启" : "动";
  std::string utf8;  // three bytes per character
  for (int i = 0; i < 30; ++i) utf8 += "启";
  std::string utf8Tip;  // 63 bytes hold 21 whole characters
  for (int i = 0; i < 21; ++i) utf8Tip += "启";
  const struct {
    const char* name;
    std::string configured, tip;
  } cases[] = {
      {"short text whole", "Launcher", "Launcher"},
      {"empty", "", ""},
      {"ASCII cut at 63", std::string(100, 'a'), std::string(63, 'a')},
      {"exactly 63", std::string(63, 'b'), std::string(63, 'b')},
      {"GBK converted, half character dropped", gbk, gbkTip},
      {"UTF-8 cut on a character boundary", utf8, utf8Tip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tip = TrayTipText(c.configured);
    EXPECT_EQ(tip, c.tip);
    EXPECT_TRUE(IsValidUtf8(tip));
    // Two GBK bytes become three in UTF-8, so the bound grows with the input: 160 bytes allow 241.
    EXPECT_LE(tip.size(), c.configured.size() * 3 / 2 + 1);
  }
}

}  // namespace
