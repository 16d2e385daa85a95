/*
 * Plays scripted sequences of events against BossKey and checks what it asks of the window after
 * each one. BossKey only returns a Step and touches no window itself, so no display is needed.
 * Apply turns an event into the matching call and Text turns the returned Step into words, which
 * are compared with the table. State carries over from step to step within a case, so the order of
 * the events is part of what is tested.
 */
#include "game/boss_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything a step asks of the window, in the order the window does it.
std::string Text(const BossKey::Step& step) {
  // Words come in the order of the add calls below, whatever order the flags were set in, and the
  // table must spell them that way: mute, addTrayIcon and hide give "mute icon hide". A step that
  // asks for nothing gives an empty string. A flag without an add call here would go unnoticed by
  // the tests.
  std::string text;
  auto add = [&text](bool on, const char* word) {
    if (!on) return;
    if (!text.empty()) text += " ";
    text += word;
  };
  add(step.mute, "mute");
  add(step.addTrayIcon, "icon");
  add(step.hide, "hide");
  add(step.show, "show");
  add(step.minimize, "minimise");
  add(step.checkMinimized, "check");
  add(step.present, "present");
  add(step.unmute, "unmute");
  add(step.listenForStarts, "listen");
  add(step.stopListening, "stop-listening");
  return text;
}

// Some events are one call with a different argument: kPress and kPressNoTray differ in whether a
// tray is available, kMinimized and kRefused in whether the minimise check found the window still
// there.
enum class Event { kPress, kPressNoTray, kTrayClick, kTrayLost, kMinimized, kRefused,
                   kIconified, kDeiconified, kStartedAgain, kListeningRefused };

std::string Apply(BossKey& key, Event event) {
  switch (event) {
    case Event::kPress: return Text(key.Press(true));
    case Event::kPressNoTray: return Text(key.Press(false));
    case Event::kTrayClick: return Text(key.OnTrayClick());
    case Event::kTrayLost: return Text(key.OnTrayLost());
    case Event::kMinimized: return Text(key.OnMinimizeChecked(false));
    case Event::kRefused: return Text(key.OnMinimizeChecked(true));
    case Event::kIconified: return Text(key.OnIconified(true));
    case Event::kDeiconified: return Text(key.OnIconified(false));
    case Event::kStartedAgain: return Text(key.OnStartedAgain());
    // This call returns no Step, so the table expects an empty text; its effect shows in the steps
    // that follow.
    case Event::kListeningRefused: key.OnListeningRefused(); return "";
  }
  // Reached only by a value outside the enum. No text in the table is "?", so such a step fails.
  return "?";
}

// The same event can need a different answer depending on what came before. After a press without
// a tray, kRefused normally gives "hide", because a later start can bring the window back. Once
// kListeningRefused has ruled that way out, it gives "unmute" and the window stays on the screen.
TEST(BossKey, AlwaysTakesTheGameOutOfSightAndSoundAndBringsItBack) {
  const struct {
    const char* name;
    // Each event with the text expected from it, played from first to last.
    std::vector<std::pair<Event, const char*>> steps;
    BossKey::Where end;
  } cases[] = {
      {"into the tray; the icon brings it back",
       {{Event::kPress, "mute icon hide"},
        {Event::kTrayClick, "show present unmute"},
        // A click on a shown window leaves it where and as it is.
        {Event::kTrayClick, ""}},
       BossKey::Where::kShown},
      {"no tray: minimised, and heard again when the player brings it back",
       {{Event::kPressNoTray, "mute minimise check listen"},
        {Event::kIconified, ""},
        {Event::kMinimized, ""},
        {Event::kDeiconified, "unmute stop-listening"}},
       BossKey::Where::kShown},
      {"no tray and minimising refused: hidden until the program starts again",
       {{Event::kPressNoTray, "mute minimise check listen"},
        {Event::kRefused, "hide"},
        {Event::kTrayClick, ""},
        {Event::kStartedAgain, "show present unmute stop-listening"}},
       BossKey::Where::kShown},
      {"the tray goes away while hidden: back, minimised",
       {{Event::kPress, "mute icon hide"},
        {Event::kTrayLost, "show minimise check listen"},
        {Event::kMinimized, ""},
        {Event::kStartedAgain, "present unmute stop-listening"}},
       BossKey::Where::kShown},
      {"the tray goes away and minimising is refused: back on the screen",
       {{Event::kPress, "mute icon hide"},
        {Event::kTrayLost, "show minimise check listen"},
        {Event::kRefused, "unmute stop-listening"}},
       BossKey::Where::kShown},
      {"the tray going away does not touch a shown window",
       {{Event::kTrayLost, ""}},
       BossKey::Where::kShown},
      {"no tray, and later starts cannot reach it: it stays on the screen",
       {{Event::kPressNoTray, "mute minimise check listen"},
        {Event::kListeningRefused, ""},
        {Event::kRefused, "unmute"}},
       BossKey::Where::kShown},
      {"a start while shown only raises the window",
       {{Event::kStartedAgain, "present"}},
       BossKey::Where::kShown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so nothing is left over from the one before.
    BossKey key;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      // EXPECT lets the case go on after a mismatch, so one wrong step can make later ones fail
      // too; the lowest index reported is the one to look at first.
      EXPECT_EQ(Apply(key, c.steps[i].first), c.steps[i].second);
    }
    EXPECT_EQ(key.Now(), c.end);
  }
}

}  // namespace
