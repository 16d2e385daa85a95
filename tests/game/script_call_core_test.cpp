/*
 * Checks how a call from a page's script becomes an action with a payload, and how the window
 * title and the mouse reports are put into text. The first argument is read as a command number
 * and the second as that command's payload; a wrong type, a bad encoding or an excessive length
 * turns the call into kNothing. A restart also depends on the context passed beside the arguments.
 * The functions are called directly with plain values, so no page or window is needed.
 */
#include "game/script_call.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "package/text_encoding.h"

namespace {

using A = ScriptAction;
using T = ScriptValue::Type;

ScriptValue N(double n) { return ScriptValue::Number(n); }
// Takes a std::string so that a row can hold bytes past a NUL: std::string("S1\0S2", 5) keeps all
// five, whereas the bare literal would already end after "S1" here and leave the NUL row testing
// nothing.
ScriptValue S(std::string s) { return ScriptValue::String(std::move(s)); }

// Counts pieces, not bytes: 49 times the three-byte hanzi is 147 bytes in UTF-8 but 98 in GB18030,
// which is the size that the limit of command 10 looks at.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Strings and numbers follow different rules when out of range. 4294967302 is 2^32 + 6, so plain
// wrapping would turn it into command 6; as a string it must saturate to kMax and as a number read
// as 0. Numbers from 2^31 to 2^32 - 1 do wrap, so 4294967295 reads as -1. A fraction gives 0
// instead of being cut, so 6.5 does not set the title.
TEST(ScriptCall, CommandConversionsAndPayloadLimits) {
  const std::string hanzi = "\xE5\x90\xAF";  // 启: three bytes in UTF-8, two in GB18030
  // An empty payload does not by itself mean refusal: command 6 accepts "" and still answers
  // kSetTitleSuffix, while command 10 refuses an empty name. The action tells the two apart.
  const struct {
    const char* name;
    std::vector<ScriptValue> args;
    std::optional<int32_t> command;  // what the first argument reads as
    A action;
    std::string payload;
  } cases[] = {
      {"no arguments", {}, std::nullopt, A::kNothing, ""},
      // Command numbers.
      {"integer 1 closes", {N(1)}, 1, A::kClose, ""},
      {"integer 2 restarts, payload ignored", {N(2), S("x")}, 2, A::kRestartAndClose, ""},
      {"integer 6 sets the title", {N(6), S("S1")}, 6, A::kSetTitleSuffix, "S1"},
      {"string 6", {S("6"), S("S1")}, 6, A::kSetTitleSuffix, "S1"},
      {"blanks, sign, trailing text", {S(" +6abc"), S("S1")}, 6, A::kSetTitleSuffix, "S1"},
      {"tab and minus", {S("\t-6"), S("S1")}, -6, A::kNothing, ""},
      {"sign without digits", {S("-"), S("S1")}, 0, A::kNothing, ""},
      {"empty string", {S(""), S("S1")}, 0, A::kNothing, ""},
      {"hexadecimal is not read", {S("0x6"), S("S1")}, 0, A::kNothing, ""},
      {"string overflow saturates", {S("4294967302"), S("S1")}, kMax, A::kNothing, ""},
      {"negative overflow saturates", {S("-99999999999"), S("S1")}, kMin, A::kNothing, ""},
      {"fraction", {N(6.5), S("S1")}, 0, A::kNothing, ""},
      {"2.5", {N(2.5)}, 0, A::kNothing, ""},
      {"not a number", {N(std::nan(""))}, 0, A::kNothing, ""},
      {"unsigned 4294967295 wraps", {N(4294967295.0), S("S1")}, -1, A::kNothing, ""},
      {"unsigned 2147483648 wraps", {N(2147483648.0)}, kMin, A::kNothing, ""},
      {"past the unsigned range", {N(4294967302.0), S("S1")}, 0, A::kNothing, ""},
      {"below the signed range", {N(-2147483649.0)}, 0, A::kNothing, ""},
      {"true", {ScriptValue::Boolean(true)}, 0, A::kNothing, ""},
      {"null", {ScriptValue::OfType(T::kNull)}, 0, A::kNothing, ""},
      {"object", {ScriptValue::OfType(T::kObject), S("S1")}, 0, A::kNothing, ""},
      {"array", {ScriptValue::OfType(T::kArray)}, 0, A::kNothing, ""},
      {"undefined", {ScriptValue::OfType(T::kUndefined)}, 0, A::kNothing, ""},
      {"command 3 with a payload", {N(3), S("x")}, 3, A::kNothing, ""},
      {"command 5", {N(5), S("x")}, 5, A::kNothing, ""},
      // Payloads.
      {"command 6 without payload", {N(6)}, 6, A::kNothing, ""},
      {"command 6 with a number payload", {N(6), N(1)}, 6, A::kNothing, ""},
      {"command 6, empty payload", {N(6), S("")}, 6, A::kSetTitleSuffix, ""},
      {"arguments past the second are ignored", {N(6), S("S1"), S("S2")}, 6, A::kSetTitleSuffix,
       "S1"},
      {"payload ends at a NUL", {N(6), S(std::string("S1\0S2", 5))}, 6, A::kSetTitleSuffix, "S1"},
      {"payload not valid UTF-8", {N(6), S("\xFF")}, 6, A::kNothing, ""},
      {"command 6, 255 bytes fit", {N(6), S(std::string(255, 'a'))}, 6, A::kSetTitleSuffix,
       std::string(255, 'a')},
      {"command 6, 256 bytes do not", {N(6), S(std::string(256, 'a'))}, 6, A::kNothing, ""},
      {"command 6, a megabyte", {N(6), S(std::string(1 << 20, 'a'))}, 6, A::kNothing, ""},
      {"command 10, 99-byte name", {N(10), S(std::string(99, 'n'))}, 10, A::kStoreLastLogin,
       std::string(99, 'n')},
      {"command 10, 100-byte name", {N(10), S(std::string(100, 'n'))}, 10, A::kNothing, ""},
      {"command 10 counts GB18030 bytes: 49 characters are 98",
       {N(10), S(Repeat(hanzi, 49))}, 10, A::kStoreLastLogin, Repeat(hanzi, 49)},
      {"command 10, 50 characters are 100 bytes", {N(10), S(Repeat(hanzi, 50))}, 10, A::kNothing,
       ""},
      {"command 10, empty name", {N(10), S("")}, 10, A::kNothing, ""},
      {"command 10 without payload", {N(10)}, 10, A::kNothing, ""},
      {"command 4, http address kept as given", {N(4), S("http://pay.example/?a=1;b=2")}, 4,
       A::kSetRechargeUrl, "http://pay.example/?a=1;b=2"},
      {"command 4, scheme in capitals", {N(4), S("HTTPS://pay.example/")}, 4, A::kSetRechargeUrl,
       "HTTPS://pay.example/"},
      {"command 4, local path", {N(4), S("/usr/bin/xterm")}, 4, A::kNothing, ""},
      {"command 4, file address", {N(4), S("file:///etc/passwd")}, 4, A::kNothing, ""},
      {"command 4, script address", {N(4), S("javascript:alert(1)")}, 4, A::kNothing, ""},
      {"command 4, scheme not followed by //", {N(4), S("http:pay.example")}, 4, A::kNothing, ""},
      {"command 4, 255 bytes fit", {N(4), S("http://" + std::string(248, 'a'))}, 4,
       A::kSetRechargeUrl, "http://" + std::string(248, 'a')},
      {"command 4, 256 bytes do not", {N(4), S("http://" + std::string(249, 'a'))}, 4, A::kNothing,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row without arguments has no command to compare, and c.args[0] would read past the end
    // of its empty vector.
    if (c.command) {
      EXPECT_EQ(ScriptCommandNumber(c.args[0]), *c.command);
    }
    // No context is passed here, yet the row for command 2 expects kRestartAndClose, so the
    // default context has to permit a restart. Changing that default breaks this row.
    const ScriptDecision decision = DecideScriptCall(c.args);
    EXPECT_EQ(decision.action, c.action);
    // Compared for kNothing too, so a payload that was refused or ignored must not be handed back:
    // command 2 with "x" gives "".
    EXPECT_EQ(decision.payload, c.payload);
  }
}

// The refusal has an action of its own, kRefuseRestart, so a caller can tell it from an unknown
// command, which gives kNothing. The string "2" meets the same condition as the number, since the
// check concerns the command and not the type of its argument.
TEST(ScriptCall, ARestartNeedsThePlayersInputSinceThePageLoaded) {
  ScriptCallContext untouched;
  untouched.playerInputSinceLoad = false;
  EXPECT_EQ(DecideScriptCall({N(2)}, untouched).action, A::kRefuseRestart);
  EXPECT_EQ(DecideScriptCall({S("2")}, untouched).action, A::kRefuseRestart);
  // Other commands do not wait for the player.
  EXPECT_EQ(DecideScriptCall({N(1)}, untouched).action, A::kClose);
  EXPECT_EQ(DecideScriptCall({N(6), S("x")}, untouched).action, A::kSetTitleSuffix);
  ScriptCallContext used;
  used.playerInputSinceLoad = true;
  EXPECT_EQ(DecideScriptCall({N(2)}, used).action, A::kRestartAndClose);
}

// The limit is 255 bytes of UTF-8, counted over title, dash and suffix together. With 253 letters,
// the dash and a three-byte character make 257; a cut at 255 would keep one byte of the character,
// so the text ends after the dash at 254. With 251 letters the sum is exactly 255 and the
// character stays whole.
TEST(ScriptCall, TitleIsTheConfiguredTitleAndSuffixWithinLimit) {
  const std::string hanzi = "\xE5\x90\xAF";  // 启
  const struct {
    const char* name;
    std::string title;
    // nullopt and "" differ: the first leaves the title alone, the second still adds the dash.
    std::optional<std::string> suffix;
    std::string shown;
  } cases[] = {
      {"suffix after a dash", "T", "S1", "T-S1"},
      {"no suffix, no dash", "T", std::nullopt, "T"},
      {"an empty suffix keeps its dash", "T", "", "T-"},
      {"GBK title shown as UTF-8", "\xC6\xF4\xB6\xAF", "S1", "\xE5\x90\xAF\xE5\x8A\xA8-S1"},
      {"long title cut at 255", std::string(300, 'a'), "S1", std::string(255, 'a')},
      {"cut before a split character", std::string(253, 'a'), hanzi, std::string(253, 'a') + "-"},
      {"cut after a whole character", std::string(251, 'a'), hanzi, std::string(251, 'a') + "-" +
                                                                          hanzi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = GameTitleText(c.title, c.suffix);
    EXPECT_EQ(shown, c.shown);
    // Guards the cut independently of the expected text, as a character split at the limit would
    // make the result invalid.
    EXPECT_TRUE(IsValidUtf8(shown));
  }
}

// Y = 0 still counts as reportable and -1 is the first value that does not. ReportText itself does
// no such filtering, and a negative x such as -1920 passes through with its sign.
TEST(ScriptCall, ReportsGoAsCommaSeparatedNumbersAndOnlyFromNonNegativeY) {
  EXPECT_EQ(ReportText(2, 640, 355), "2,640,355");
  EXPECT_EQ(ReportText(kRightReleaseReport, -1920, 0), "3,-1920,0");
  EXPECT_TRUE(ShouldReportRightButton(0));
  EXPECT_FALSE(ShouldReportRightButton(-1));
}

}  // namespace
