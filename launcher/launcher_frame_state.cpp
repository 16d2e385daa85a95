#include "launcher/launcher_frame_state.h"

#include "package/text_encoding.h"

bool LauncherFrameState::BeginHidden(bool startHidden, ScreenPoint placement) {
  if (startHidden) savedPlacement_ = placement;
  return startHidden;
}

FrameStep LauncherFrameState::OnTrayEvent(TrayEvent event, bool frameVisible) {
  switch (event) {
    case TrayEvent::kLeftUp:
    case TrayEvent::kLeftDoubleClick:
      if (savedPlacement_) {
        FrameStep step{FrameAction::kRestore, *savedPlacement_};
        savedPlacement_.reset();
        return step;
      }
      return {frameVisible ? FrameAction::kHide : FrameAction::kShow, {}};
    case TrayEvent::kRightUp:
      return {FrameAction::kShowExitMenu, {}};
    case TrayEvent::kUnavailable:
      if (savedPlacement_) {
        FrameStep step{FrameAction::kRestore, *savedPlacement_};
        savedPlacement_.reset();
        return step;
      }
      return {};
  }
  return {};
}

std::string TrayTipText(const std::string& notityTitle) {
  constexpr size_t kTipBytes = 63;
  std::string cut = notityTitle.substr(0, kTipBytes);
  if (IsValidUtf8(notityTitle)) {
    // A UTF-8 text cut inside a character: drop the partial character.
    while (!cut.empty() && !IsValidUtf8(cut)) cut.pop_back();
    return cut;
  }
  std::string text = ToDisplayText(cut);
  // A GBK text cut after the first byte of a character decodes with a
  // replacement character at the end; the half character is dropped.
  static const std::string kReplacement = "\xEF\xBF\xBD";
  if (cut.size() < notityTitle.size() && text.size() >= kReplacement.size() &&
      text.compare(text.size() - kReplacement.size(), kReplacement.size(), kReplacement) == 0) {
    text.resize(text.size() - kReplacement.size());
  }
  return text;
}
