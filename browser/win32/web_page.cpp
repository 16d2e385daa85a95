/*
 * Hands script calls to the browser host bound earlier, held as a plain pointer this class never
 * deletes, so the host must outlive the calls.
 */
#include "browser/win32/web_page.h"

#include <utility>

#include "browser/script_arguments.h"

bool CWebPage::BindBrowser(CWebBrowser* browser) {
  if (!browser) {
    RecordError("NULL pointer");
    return false;
  }
  browser_ = browser;
  return true;
}

bool CWebPage::CallScriptFunction(const std::string& name, const std::string& argumentText,
                                  PageCallCallback done) {
  if (!browser_) {
    RecordError("NULL pointer");
    return false;
  }
  return browser_->CallPageFunction(name, SplitScriptArguments(argumentText), std::move(done));
}

// Replaces the previous text; a successful call does not clear it.
void CWebPage::RecordError(const std::string& reason) { lastError_ = "JSCall Error:\n" + reason; }
