#pragma once

#include <windows.h>

#include <functional>

// Runs the calling thread's message loop until WM_QUIT and answers the exit
// code it carries. `preTranslate`, when given, sees each message before it
// is translated and dispatched, and keeps it from them by answering true
// (a window's key filter, a dialog's own keys).
int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate = nullptr);
