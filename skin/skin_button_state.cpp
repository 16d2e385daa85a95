/*
 * Turns input events into changes of four flags and answers each event with the effects the caller
 * must carry out; nothing here draws, opens or reports by itself. A mouse press and a space press
 * share the pushed look but end separately, and only a release can produce a click.
 */
#include "skin/skin_button_state.h"

void SkinButtonState::SetLinkUrl(const std::string& url) {
  linkUrl_ = url;
  for (char& c : linkUrl_) {
    if (c == ';') c = '&';
  }
}

// Moving off an unpressed button changes nothing here: `PointerLeft` is what ends hovering.
SkinButtonEffects SkinButtonState::PointerMoved(bool overButton) {
  SkinButtonEffects effects;
  if (mouseDown_) {
    // While held, the pushed look follows the pointer off and back on.
    if (pushed_ != overButton) {
      pushed_ = overButton;
      effects.redraw = true;
    }
  } else if (!hovering_ && overButton) {
    hovering_ = true;
    effects.redraw = true;
  }
  return effects;
}

SkinButtonEffects SkinButtonState::PointerLeft() {
  SkinButtonEffects effects;
  if (hovering_) {
    hovering_ = false;
    effects.redraw = true;
  }
  return effects;
}

SkinButtonEffects SkinButtonState::Pressed() {
  hovering_ = false;
  mouseDown_ = true;
  pushed_ = true;
  return {.redraw = true, .openLink = !linkUrl_.empty()};
}

SkinButtonEffects SkinButtonState::Released(bool overButton) {
  SkinButtonEffects effects;
  if (!mouseDown_) return effects;
  mouseDown_ = false;
  // Only the place of release decides, so a press dragged off and back on still clicks.
  effects.click = overButton;
  if (pushed_) {
    pushed_ = false;
    effects.redraw = true;
  }
  return effects;
}

SkinButtonEffects SkinButtonState::FocusLost() {
  SkinButtonEffects effects;
  mouseDown_ = false;
  spaceDown_ = false;
  if (pushed_) {
    pushed_ = false;
    effects.redraw = true;
  }
  return effects;
}

SkinButtonEffects SkinButtonState::SpacePressed() {
  if (mouseDown_ || spaceDown_) return {};
  spaceDown_ = true;
  pushed_ = true;
  return {.redraw = true};
}

SkinButtonEffects SkinButtonState::SpaceReleased() {
  if (!spaceDown_) return {};
  spaceDown_ = false;
  pushed_ = false;
  return {.redraw = true, .click = true};
}

// Pushed outranks hovering, and a missing pressed picture gives plain, not normal. Without a
// normal picture the hover picture goes unused.
SkinFace SkinButtonState::Face(bool hasNormal, bool hasPressed, bool hasHover) const {
  if (pushed_) return hasPressed ? SkinFace::kPressed : SkinFace::kPlain;
  if (!hasNormal) return SkinFace::kPlain;
  if (hovering_ && hasHover) return SkinFace::kHover;
  return SkinFace::kNormal;
}
