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
      // Nothing shows the icon that would bring a hidden launcher back.
      if (savedPlacement_) {
        FrameStep step{FrameAction::kRestore, *savedPlacement_};
        savedPlacement_.reset();
        return step;
      }
      return {frameVisible ? FrameAction::kNothing : FrameAction::kShow, {}};
  }
  return {};
}

std::string TrayTipText(const std::string& notityTitle) {
  // The tray keeps tips of at most 63 bytes plus their terminator.
  return DisplayTextPrefix(notityTitle, 63);
}
