// Reads back the message boxes on the screen for the tests of
// launcher.exe, which run it under the same wineserver: a test sees what a
// player would read and where the OK button is, so that it can click it with
// real X input. For each visible dialog window it prints, in UTF-8:
//   dialog <TAB> caption
//   text <TAB> the text of each static control that has one
//   icon <TAB> for an icon shown beside the text
//   button <TAB> caption <TAB> left top width height (screen pixels)
//   default <TAB> the caption of the button that Enter presses
//   owner <TAB> the title of the window the box belongs to, when it has one
#include <windows.h>

#include <cstdio>
#include <string>

#include "package/win32/wide_text.h"

namespace {

std::string WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length));
  return Utf8FromWide(text);
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Utf8FromWide(name);
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  const std::string kind = ClassOf(control);
  const std::string text = WindowText(control);
  const bool isIcon = (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
  if (kind == "Static" && isIcon) {
    if (IsWindowVisible(control) && SendMessageW(control, STM_GETICON, 0, 0) != 0) {
      std::printf("icon\t\n");
    }
  } else if (kind == "Static" && !text.empty()) {
    std::printf("text\t%s\n", text.c_str());
  } else if (kind == "Button") {
    RECT r;
    GetWindowRect(control, &r);
    std::printf("button\t%s\t%ld %ld %ld %ld\n", text.c_str(), r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    if ((GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      std::printf("default\t%s\n", text.c_str());
    }
  }
  return TRUE;
}

BOOL CALLBACK PrintDialog(HWND window, LPARAM) {
  // "#32770" is the class of every dialog box, message boxes included.
  if (!IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
  std::printf("dialog\t%s\n", WindowText(window).c_str());
  if (HWND owner = GetWindow(window, GW_OWNER)) std::printf("owner\t%s\n", WindowText(owner).c_str());
  EnumChildWindows(window, PrintControl, 0);
  return TRUE;
}

}  // namespace

int wmain() {
  EnumWindows(PrintDialog, 0);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
