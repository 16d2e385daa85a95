#pragma once

#include <string>

// What the skin button must do after an input event.
struct SkinButtonEffects {
  bool redraw = false;    // its look changed
  bool openLink = false;  // open the link address now
  bool click = false;     // report the click to the parent
};

// Which picture the skin button shows.
enum class SkinFace {
  kNormal,
  kPressed,
  kHover,
  kPlain,  // no picture for the state: the plain button colour
};

// The skin button's behaviour without its window: hover, the press that
// follows the pointer while the left button is held, the click on release
// over the button, the keyboard press, and the link address.
class SkinButtonState {
 public:
  // Stores the address with every ";" replaced by "&" (addresses are
  // configured with ";" where a query needs "&").
  void SetLinkUrl(const std::string& url);
  const std::string& LinkUrl() const { return linkUrl_; }

  // The pointer moved; `overButton` says whether it is over the button.
  SkinButtonEffects PointerMoved(bool overButton);
  SkinButtonEffects PointerLeft();
  // The left button went down on the button. Each press of a double-click
  // counts, so a double-click opens the link twice.
  SkinButtonEffects Pressed();
  SkinButtonEffects Released(bool overButton);
  // Losing the keyboard focus ends a press without a click.
  SkinButtonEffects FocusLost();
  // The space bar presses the button as the left button does (without
  // opening the link) and clicks it on release.
  SkinButtonEffects SpacePressed();
  SkinButtonEffects SpaceReleased();

  SkinFace Face(bool hasNormal, bool hasPressed, bool hasHover) const;
  bool Hovering() const { return hovering_; }
  bool MouseDown() const { return mouseDown_; }
  bool Pushed() const { return pushed_; }

 private:
  std::string linkUrl_;
  bool hovering_ = false;
  bool mouseDown_ = false;
  bool spaceDown_ = false;
  bool pushed_ = false;  // drawn pushed in
};
