#include "game/boss_key.h"

BossKey::Step BossKey::Back(Step step) {
  step.unmute = true;
  step.stopListening = listening_;
  listening_ = false;
  where_ = Where::kShown;
  return step;
}

BossKey::Step BossKey::Minimize(Step step, bool keepShownIfRefused) {
  step.minimize = true;
  step.checkMinimized = true;
  // Minimised or hidden, the window comes back when the program is started
  // again as well (from a dock or a menu, say).
  step.listenForStarts = !listening_;
  listening_ = true;
  keepShownIfRefused_ = keepShownIfRefused;
  where_ = Where::kMinimizing;
  return step;
}

BossKey::Step BossKey::Press(bool trayShowsIcon) {
  // Once out of sight the window has no focus; nothing more to do.
  if (where_ != Where::kShown) return {};
  Step step;
  step.mute = true;
  if (trayShowsIcon) {
    step.addTrayIcon = true;
    step.hide = true;
    where_ = Where::kInTray;
    return step;
  }
  // A minimised window keeps its taskbar entry: it comes first.
  return Minimize(step, false);
}

BossKey::Step BossKey::OnTrayClick() {
  // A click never moves or re-places a window that is already shown.
  if (where_ != Where::kInTray) return {};
  Step step;
  step.show = true;
  step.present = true;
  return Back(step);
}

BossKey::Step BossKey::OnTrayLost() {
  if (where_ != Where::kInTray) return {};
  Step step;
  step.show = true;
  return Minimize(step, true);
}

BossKey::Step BossKey::OnMinimizeChecked(bool stillShown) {
  if (where_ != Where::kMinimizing) return {};
  if (!stillShown) {
    where_ = Where::kMinimized;
    return {};
  }
  if (keepShownIfRefused_) return Back({});
  // Nothing but another start can bring a hidden window back.
  Step step;
  step.hide = true;
  where_ = Where::kHidden;
  return step;
}

BossKey::Step BossKey::OnIconified(bool iconified) {
  if (iconified && where_ == Where::kMinimizing) where_ = Where::kMinimized;
  if (!iconified && where_ == Where::kMinimized) return Back({});
  return {};
}

BossKey::Step BossKey::OnStartedAgain() {
  Step step;
  step.present = true;
  if (where_ == Where::kShown) return step;
  step.show = where_ == Where::kHidden || where_ == Where::kInTray;
  return Back(step);
}

void BossKey::OnListeningRefused() {
  listening_ = false;
  keepShownIfRefused_ = true;
}
