#include "startup_message.h"

#include <windows.h>

#include "package/text_encoding.h"
#include "package/win32/wide_text.h"

// The texts are converted to UTF-16 here, never through the system's code
// page: a Windows set to another language still shows them in Chinese.
void ShowStartupMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, WideFromUtf8(ToDisplayText(text)).c_str(),
              WideFromUtf8(ToDisplayText(caption)).c_str(), MB_OK | MB_SETFOREGROUND);
}
