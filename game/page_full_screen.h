#pragma once

// Keeps the page's full screen (an element's `requestFullscreen()`) and the
// window's full screen (F8) in step. The window follows the page only once
// the page's request is allowed (it came from the page's top document or a
// frame of its site), and only while the page is still in full screen. The
// page can only leave what it entered: when the window was already full
// screen as the page asked, the page's exit leaves the window full screen;
// when the page brought the window there, its exit returns the window to
// the mode it came from. The
// window leaving full screen by any other way (F8, maximise, restore) takes
// the page out of its full screen too.
class PageFullScreen {
 public:
  // What the window does in answer.
  struct Answer {
    bool enterWindowFullScreen = false;
    bool leaveWindowFullScreen = false;
    bool leavePageFullScreen = false;  // ask the page to exit its full screen
  };

  // The page entered full screen within the view.
  Answer OnPageEnter();
  // The page's request may take the window along; `windowFullScreen`: the
  // window is so now.
  Answer OnPageAllowed(bool windowFullScreen);
  // The page left its full screen (Escape, `document.exitFullscreen()`).
  Answer OnPageLeave(bool windowFullScreen);
  // The window left full screen by the player's hand.
  Answer OnWindowLeft();

  bool PageFull() const { return pageFull_; }
  bool PageEnteredWindow() const { return pageEnteredWindow_; }

 private:
  bool pageFull_ = false;
  bool pageEnteredWindow_ = false;  // the page's request put the window there
};
