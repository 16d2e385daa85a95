#pragma once

#include <vector>

#include "browser/script_value.h"

// How many arguments of a `window.external` call reach native code; later
// ones are dropped in the page already, so that a call with a huge argument
// list costs nothing. The game's calls take three.
constexpr int kMaxExternalArguments = 8;

// How many UTF-16 units of a string argument reach native code; the rest is
// cut off in the page already. Every text the game's calls carry is far
// shorter, so a cut string is still too long for any of them.
constexpr int kMaxExternalTextLength = 65536;

// The object that page script reaches as `window.external` (the game
// window's `GameDialogCallback`). Its one method is `JsCallClient`.
class IExternalObject {
 public:
  virtual ~IExternalObject() = default;

  // `window.external.JsCallClient(...)` from the page's top document or a
  // frame of the top document's site (`MayCallExternalObject`), with the
  // arguments in call order, at most kMaxExternalArguments of them. Runs on
  // the UI thread. The page's call has already returned:
  // WebKit delivers script messages asynchronously, in the order they were
  // sent.
  virtual void JsCallClient(const std::vector<ScriptValue>& arguments) = 0;
};
