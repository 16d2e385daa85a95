#pragma once

#include "browser/win32/web_browser.h"

// The browser hosts launcher.exe shows its pages in: the system's browser
// control; or, when the environment sets LAUNCHER_STAND_IN_PAGES=1, the
// stand-in page, which shows one colour and the address and completes
// every navigation at once. The stand-in serves where the control renders
// nothing (Wine has no HTML engine for it): the demo under Wine and the
// windows' end-to-end tests.
BrowserFactory PageHostFactory();
