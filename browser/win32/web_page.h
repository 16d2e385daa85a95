#pragma once

#include <string>

#include "browser/win32/web_browser.h"

// Lets native code call a function that the game page's script defines,
// with text arguments. Bound once to a browser host, it reaches whatever
// document that host shows at the time of each call.
class CWebPage {
 public:
  CWebPage() = default;
  CWebPage(const CWebPage&) = delete;
  CWebPage& operator=(const CWebPage&) = delete;

  // Binds the caller to `browser`, replacing an earlier binding. Null
  // records "NULL pointer" and answers false; an earlier binding stays.
  bool BindBrowser(CWebBrowser* browser);

  // Calls the page's global function `name` with the pieces of
  // `argumentText` (split by SplitScriptArguments) as string values, in
  // order. Unbound: records "NULL pointer" and answers false.
  bool CallScriptFunction(const std::string& name, const std::string& argumentText,
                          PageCallCallback done = {});

  // "JSCall Error:\n" and the reason of the last recorded failure; empty
  // until one is recorded.
  const std::string& LastError() const { return lastError_; }

 private:
  void RecordError(const std::string& reason);

  CWebBrowser* browser_ = nullptr;
  std::string lastError_;
};
