/*
 * Holds one optional document handle and forwards script calls through it, recording an error only
 * when that handle is missing.
 */
#include "web_page.h"

#include <utility>

#include "browser/script_arguments.h"

bool CWebPage::BindDocument(std::optional<CWebDocument> document) {
  if (!document) {
    RecordError("NULL pointer");
    return false;
  }
  boundDocument_ = std::move(document);
  // Success does not clear an error recorded earlier.
  return true;
}

bool CWebPage::CallScriptFunction(const std::string& name, const std::string& argumentText,
                                  PageCallCallback done) {
  // On this path `done` is dropped without being called, so callers must check the answer.
  if (!boundDocument_) {
    RecordError("NULL pointer");
    return false;
  }
  return boundDocument_->CallPageFunction(name, SplitScriptArguments(argumentText),
                                          std::move(done));
}

void CWebPage::RecordError(const std::string& reason) { lastError_ = "JSCall Error:\n" + reason; }
