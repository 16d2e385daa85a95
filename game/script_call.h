#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/script_value.h"

// The game page's calls of `window.external.JsCallClient(command, payload)`
// and the window's reports back to the page, apart from the window.

// The command number of a call's first argument: an integral number in the
// 32-bit signed or unsigned range is taken as it is (unsigned ones wrap to
// their signed value); a string is read as a decimal integer the way C's
// wcstol reads it (leading blanks and one sign allowed, reading stops at the
// first non-digit, no digits give 0, overflow saturates to the 32-bit
// limits); anything else (a fraction, a boolean, null, an object, an array,
// undefined) is 0.
int32_t ScriptCommandNumber(const ScriptValue& value);

enum class ScriptAction {
  kNothing,
  kClose,             // command 1: close at once, no question
  kRestartAndClose,   // command 2: start a new instance, then close
  kRefuseRestart,     // command 2 before the player has used the window
  kSetRechargeUrl,    // command 4: the recharge button's new address
  kSetTitleSuffix,    // command 6: the title becomes "<title>-<payload>"
  kStoreLastLogin,    // command 10: the name stored as last_login_actor
};

struct ScriptDecision {
  ScriptAction action = ScriptAction::kNothing;
  std::string payload;  // UTF-8, for commands 4, 6 and 10
};

// Payload limits in bytes, terminator included, of the payload as 8-bit
// text (GB18030, the code page of the configuration and the state file).
inline constexpr size_t kRechargeUrlLimit = 256;
inline constexpr size_t kTitleSuffixLimit = 256;
inline constexpr size_t kLastLoginLimit = 100;

// What the window knows about the page that calls.
struct ScriptCallContext {
  // Whether the player pressed a key or a button in the window since the
  // page's current document loaded. A page that restarts the program as
  // soon as it loads would otherwise restart every new instance in turn.
  bool playerInputSinceLoad = true;
};

// What a call with `arguments` (in call order) asks for. Commands 4, 6 and
// 10 need a string as second argument that fits their limit; command 4's
// address must be http or https (a bare string would be opened as a local
// path); command 10's name must not be empty; command 2 is refused until
// the player has used the window. Every other command, and a call without
// arguments, does nothing.
ScriptDecision DecideScriptCall(const std::vector<ScriptValue>& arguments,
                                const ScriptCallContext& context = {});

// The most arguments of one call that are looked at; the rest are dropped
// before anything is converted.
inline constexpr size_t kScriptArgumentsRead = 2;

// Whether `address` is an http or https address (scheme in any letter
// case): the only kind that an address from a page may open.
bool IsWebAddress(const std::string& address);

// The title-bar text: the configured title (bytes, shown as `ToDisplayText`
// shows them), and when the page gave a suffix (an empty one too) "-" and
// the suffix; UTF-8, at most 255 bytes, never cut inside a character.
std::string GameTitleText(const std::string& configuredTitle,
                          const std::optional<std::string>& suffix = std::nullopt);

// The argument text of a report to the page's `ClientCallJs`: the code, then
// x and y, separated by commas ("2,640,355").
std::string ReportText(int code, int x, int y);

// Right-button presses (code 2) and releases (code 3) are reported only at
// screen points whose y is not negative.
inline constexpr int kRightPressReport = 2;
inline constexpr int kRightReleaseReport = 3;
inline bool ShouldReportRightButton(int screenY) { return screenY >= 0; }
