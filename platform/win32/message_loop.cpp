#include "platform/win32/message_loop.h"

int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    // Only an invalid window handle makes GetMessage fail, and none is given.
    if (got == -1) return -1;
    if (preTranslate && preTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
