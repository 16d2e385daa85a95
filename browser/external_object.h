#pragma once

#include <vector>

#include "browser/script_value.h"

// The object that page script reaches as `window.external` (the game
// window's `GameDialogCallback`). Its one method is `JsCallClient`.
class IExternalObject {
 public:
  virtual ~IExternalObject() = default;

  // `window.external.JsCallClient(...)` from the page or any of its frames,
  // with the arguments in call order. Runs on the UI thread. The page's
  // call has already returned: WebKit delivers script messages
  // asynchronously, in the order they were sent.
  virtual void JsCallClient(const std::vector<ScriptValue>& arguments) = 0;
};
