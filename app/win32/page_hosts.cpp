/*
 * Decides once per call, from an environment variable, which browser host the returned factory
 * makes; no browser exists until that factory is called.
 */
#include "app/win32/page_hosts.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "browser/win32/stand_in_browser.h"
#include "browser/win32/web_browser_control.h"

BrowserFactory PageHostFactory() {
  const char* standIn = std::getenv("LAUNCHER_STAND_IN_PAGES");
  if (standIn && std::strcmp(standIn, "1") == 0) {
    return [] { return std::unique_ptr<CWebBrowser>(std::make_unique<CStandInBrowser>()); };
  }
  return [] { return MakeWebBrowserControl(); };
}
