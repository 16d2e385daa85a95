/*
 * Runs a PageFullScreen object through sequences of page and window events and checks what it asks
 * for after each one. A table row is a scripted history: the loop feeds its events in order to one
 * object, turns each returned Answer into text and compares that with the row's expectation. The
 * answers depend on earlier events, so the order of calls within a row is part of what is tested.
 */
#include "game/page_full_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Words are joined in a fixed order, each with a trailing blank, and the last blank is cut off.
// With no flag set the result is "-", so an expected "-" demands that all three flags are false.
std::string Text(const PageFullScreen::Answer& answer) {
  std::string text;
  if (answer.enterWindowFullScreen) text += "enter-window ";
  if (answer.leaveWindowFullScreen) text += "leave-window ";
  if (answer.leavePageFullScreen) text += "leave-page ";
  return text.empty() ? "-" : text.substr(0, text.size() - 1);
}

enum class Event { kPageEnter, kPageAllowed, kPageLeave, kWindowLeft };

struct Call {
  Event event;
  // Reaches the object only for kPageAllowed and kPageLeave. The other two handlers take no
  // argument, so for them the value merely describes the scene.
  bool windowFullScreen;  // the window's state as the event comes
  const char* expected;
};

struct Case {
  const char* name;
  std::vector<Call> calls;
};

// The window is given back only if the page's request took it along: with F8 already holding,
// kPageAllowed answers "-", and so does the later kPageLeave although the window is still full.
TEST(PageFullScreenTest, WindowAndPageStayInStep) {
  // A request the page makes goes into full screen within the view at
  // once (kPageEnter) and takes the window along once allowed.
  const Case cases[] = {
      {"page enters and leaves: the window follows both ways",
       {{Event::kPageEnter, false, "-"},
        {Event::kPageAllowed, false, "enter-window"},
        {Event::kPageLeave, true, "leave-window"}}},
      {"page enters while F8 holds: its exit keeps the window full screen",
       {{Event::kPageEnter, true, "-"},
        {Event::kPageAllowed, true, "-"},
        {Event::kPageLeave, true, "-"}}},
      {"F8 during the page's full screen takes the page out too",
       {{Event::kPageEnter, false, "-"},
        {Event::kPageAllowed, false, "enter-window"},
        {Event::kWindowLeft, false, "leave-page"},
        {Event::kPageLeave, false, "-"}}},
      {"the window left without the page: nothing for the page",
       {{Event::kWindowLeft, false, "-"}}},
      {"after F8 ended it, a new page request enters the window again",
       {{Event::kPageEnter, true, "-"},
        {Event::kPageAllowed, true, "-"},
        {Event::kWindowLeft, false, "leave-page"},
        {Event::kPageLeave, false, "-"},
        {Event::kPageEnter, false, "-"},
        {Event::kPageAllowed, false, "enter-window"},
        {Event::kPageLeave, true, "leave-window"}}},
      {"a second request while full keeps who entered",
       {{Event::kPageEnter, false, "-"},
        {Event::kPageAllowed, false, "enter-window"},
        {Event::kPageEnter, true, "-"},
        {Event::kPageAllowed, true, "-"},
        {Event::kPageLeave, true, "leave-window"}}},
      {"the window already left when the page leaves: nothing to undo",
       {{Event::kPageEnter, false, "-"},
        {Event::kPageAllowed, false, "enter-window"},
        {Event::kPageLeave, false, "-"}}},
      {"a refused request: the page leaves, the window never moved",
       {{Event::kPageEnter, false, "-"}, {Event::kPageLeave, false, "-"}}},
      {"a verdict after the page left takes nothing along",
       {{Event::kPageEnter, false, "-"},
        {Event::kPageLeave, false, "-"},
        {Event::kPageAllowed, false, "-"}}},
      {"F8 while the verdict is pending takes the page out too",
       {{Event::kPageEnter, true, "-"},
        {Event::kWindowLeft, false, "leave-page"},
        {Event::kPageAllowed, false, "-"}}},
      {"a verdict with no request takes nothing along",
       {{Event::kPageAllowed, false, "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row keeps one history from leaking into the next.
    PageFullScreen state;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      // The index, counted from 0, tells apart calls in a row that repeat the same event.
      SCOPED_TRACE(i);
      const Call& call = c.calls[i];
      PageFullScreen::Answer answer;
      switch (call.event) {
        case Event::kPageEnter: answer = state.OnPageEnter(); break;
        case Event::kPageAllowed: answer = state.OnPageAllowed(call.windowFullScreen); break;
        case Event::kPageLeave: answer = state.OnPageLeave(call.windowFullScreen); break;
        case Event::kWindowLeft: answer = state.OnWindowLeft(); break;
      }
      EXPECT_EQ(Text(answer), call.expected);
    }
  }
}

}  // namespace
