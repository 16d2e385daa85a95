#pragma once

#include <optional>
#include <string>

#include "browser/gtk/web_browser.h"

// Lets native code call a function that the game page's script defines,
// with text arguments. Bound once to a browser's document, it reaches
// whatever document that browser shows at the time of each call.
class CWebPage {
 public:
  CWebPage() = default;
  virtual ~CWebPage() = default;
  CWebPage(const CWebPage&) = delete;
  CWebPage& operator=(const CWebPage&) = delete;

  // Binds the caller to `document`, replacing an earlier binding. None
  // records "NULL pointer" and answers false; an earlier binding stays.
  bool BindDocument(std::optional<CWebDocument> document);

  // Calls the page's global function `name` with the pieces of
  // `argumentText` (split by SplitScriptArguments) as string values, in
  // order. Unbound: records "NULL pointer" and answers false. Otherwise
  // answers whether the call was started; `done` hears its outcome (a
  // function the page lacks, or one that throws, fails there and records
  // nothing).
  bool CallScriptFunction(const std::string& name, const std::string& argumentText,
                          PageCallCallback done = {});

  // "JSCall Error:\n" and the reason of the last recorded failure; empty
  // until one is recorded.
  const std::string& LastError() const { return lastError_; }

 private:
  void RecordError(const std::string& reason);

  std::optional<CWebDocument> boundDocument_;
  std::string lastError_;
};
