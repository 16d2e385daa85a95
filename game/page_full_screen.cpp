#include "game/page_full_screen.h"

PageFullScreen::Answer PageFullScreen::OnPageEnter(bool windowFullScreen) {
  Answer answer;
  if (!pageFull_) pageEnteredWindow_ = !windowFullScreen;
  pageFull_ = true;
  answer.enterWindowFullScreen = !windowFullScreen;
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
