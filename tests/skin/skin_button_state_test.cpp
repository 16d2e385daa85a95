/*
 * Drives SkinButtonState without any window: scripted inputs go in, and the returned effects and
 * resulting face are compared with expected values. Feed turns each Input into one call on the
 * state, so a case is just a list of inputs. Separate tests cover a missing address, the rewriting
 * of the address and missing pictures.
 */
#include <gtest/gtest.h>

#include "skin/skin_button_state.h"

namespace {

enum class Input { kMoveOn, kMoveOff, kLeave, kPress, kReleaseOn, kReleaseOff, kFocusLost, kSpaceDown, kSpaceUp };

// Maps one Input to one call; the On and Off variants differ only in the bool that tells whether
// the pointer is over the button.
SkinButtonEffects Feed(SkinButtonState& state, Input input) {
  switch (input) {
    case Input::kMoveOn: return state.PointerMoved(true);
    case Input::kMoveOff: return state.PointerMoved(false);
    case Input::kLeave: return state.PointerLeft();
    case Input::kPress: return state.Pressed();
    case Input::kReleaseOn: return state.Released(true);
    case Input::kReleaseOff: return state.Released(false);
    case Input::kFocusLost: return state.FocusLost();
    case Input::kSpaceDown: return state.SpacePressed();
    case Input::kSpaceUp: return state.SpaceReleased();
  }
  // Each enumerator returns above, so this only keeps the function from running off its end
  // without a value.
  return {};
}

TEST(SkinButtonState, ClicksOpensAndTheFaceFollowTheInput) {
  using enum Input;
  const struct {
    const char* name;
    std::vector<Input> inputs;
    int opens, clicks;
    SkinFace face;  // afterwards, with all three pictures
  } cases[] = {
      {"hover shows the hover picture", {kMoveOn}, 0, 0, SkinFace::kHover},
      {"leaving ends the hover", {kMoveOn, kLeave}, 0, 0, SkinFace::kNormal},
      {"a press opens at once, before any release", {kMoveOn, kPress}, 1, 0, SkinFace::kPressed},
      {"press and release over it clicks", {kPress, kReleaseOn}, 1, 1, SkinFace::kNormal},
      {"release outside opens but does not click", {kPress, kMoveOff, kReleaseOff}, 1, 0, SkinFace::kNormal},
      {"moving off while held shows it up", {kPress, kMoveOff}, 1, 0, SkinFace::kNormal},
      {"moving back on shows it pushed again", {kPress, kMoveOff, kMoveOn}, 1, 0, SkinFace::kPressed},
      {"off and back on still clicks", {kPress, kMoveOff, kMoveOn, kReleaseOn}, 1, 1, SkinFace::kNormal},
      {"a double-click is two presses", {kPress, kReleaseOn, kPress, kReleaseOn}, 2, 2, SkinFace::kNormal},
      {"losing the focus ends the press", {kPress, kFocusLost, kReleaseOn}, 1, 0, SkinFace::kNormal},
      {"a release without a press does nothing", {kReleaseOn}, 0, 0, SkinFace::kNormal},
      {"the space bar clicks without opening", {kSpaceDown, kSpaceUp}, 0, 1, SkinFace::kNormal},
      {"the space bar shows it pushed", {kSpaceDown}, 0, 0, SkinFace::kPressed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkinButtonState state;
    // Without an address a press reports no openLink, and the expected opens would all be 0.
    state.SetLinkUrl("http://example.test/");
    int opens = 0, clicks = 0;
    for (Input input : c.inputs) {
      SkinButtonEffects effects = Feed(state, input);
      // The bool flags add as 0 or 1, so a double-click (press, release, press, release) sums to 2
      // opens and 2 clicks.
      opens += effects.openLink;
      clicks += effects.click;
    }
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(clicks, c.clicks);
    // The arguments tell which pictures exist: normal, pressed, hover. The face is read once,
    // after the last input.
    EXPECT_EQ(state.Face(true, true, true), c.face);
  }
}

TEST(SkinButtonState, WithoutAnAddressAPressOpensNothing) {
  SkinButtonState state;
  EXPECT_FALSE(state.Pressed().openLink);
  // The click does not depend on the address; only openLink does.
  EXPECT_TRUE(state.Released(true).click);
}

TEST(SkinButtonState, SemicolonsAreStoredAsAmpersands) {
  const struct {
    std::string configured, stored;
  } cases[] = {
      {"http://a.test/p?x=1;y=2;z=3", "http://a.test/p?x=1&y=2&z=3"},
      {"http://a.test/", "http://a.test/"},
      {";;", "&&"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    SkinButtonState state;
    state.SetLinkUrl(c.configured);
    EXPECT_EQ(state.LinkUrl(), c.stored);
  }
}

TEST(SkinButtonState, MissingPicturesFallBackToThePlainFace) {
  SkinButtonState state;
  EXPECT_EQ(state.Face(false, true, true), SkinFace::kPlain);
  state.PointerMoved(true);
  // The same state carries on through the checks: hovered here, then also pressed below, where a
  // missing pressed picture gives kPlain rather than kNormal.
  EXPECT_EQ(state.Face(true, true, false), SkinFace::kNormal) << "no hover picture: no change";
  state.Pressed();
  EXPECT_EQ(state.Face(true, false, true), SkinFace::kPlain);
}

}  // namespace
