#include "game/page_full_screen.h"

PageFullScreen::Answer PageFullScreen::OnPageEnter() {
  if (!pageFull_) pageEnteredWindow_ = false;
  pageFull_ = true;
  return {};
}

PageFullScreen::Answer PageFullScreen::OnPageAllowed(bool windowFullScreen) {
  Answer answer;
  // A verdict that comes after the page left has nothing to take along;
  // the window already in full screen (by F8 or by an earlier request)
  // stays as it is, and so does who put it there.
  if (!pageFull_ || windowFullScreen) return answer;
  pageEnteredWindow_ = true;
  answer.enterWindowFullScreen = true;
  return answer;
}

PageFullScreen::Answer PageFullScreen::OnPageLeave(bool windowFullScreen) {
  Answer answer;
  answer.leaveWindowFullScreen = pageFull_ && pageEnteredWindow_ && windowFullScreen;
  pageFull_ = false;
  pageEnteredWindow_ = false;
  return answer;
}

PageFullScreen::Answer PageFullScreen::OnWindowLeft() {
  Answer answer;
  // The page follows the window out, so the two are never out of step.
  answer.leavePageFullScreen = pageFull_;
  pageFull_ = false;
  pageEnteredWindow_ = false;
  return answer;
}
