#include "game/script_call.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "package/text_encoding.h"

namespace {

constexpr size_t kMaxTitleBytes = 255;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a decimal integer the way wcstol does in base 10.
int32_t ParseCommandText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Past 2^31 the value only saturates, so it stops growing there.
  constexpr int64_t kCap = int64_t{1} << 31;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(kCap, value * 10 + (text[i] - '0'));
  }
  if (negative) return static_cast<int32_t>(-value);  // -2^31 fits exactly
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int32_t NumberToCommand(double number) {
  if (!std::isfinite(number) || std::trunc(number) != number) return 0;
  if (number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<uint32_t>::max()) {
    return 0;
  }
  if (number > std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(static_cast<uint32_t>(number));
  }
  return static_cast<int32_t>(number);
}

// Whether `payload` fits `limit` bytes with its terminator once converted to
// the 8-bit code page the rest of the program keeps text in.
bool FitsAsGb18030(const std::string& payload, size_t limit) {
  // Every character takes at least two thirds of its UTF-8 length in
  // GB18030, so a long page string is turned down before it is converted.
  if (2 * payload.size() > 3 * (limit - 1)) return false;
  std::string converted;
  return Utf8ToGb18030(payload, &converted) && converted.size() + 1 <= limit;
}

// Cuts valid UTF-8 to at most `maxBytes` bytes at a character boundary.
void CutUtf8(std::string* text, size_t maxBytes) {
  if (text->size() <= maxBytes) return;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) --end;
  text->resize(end);
}

}  // namespace

int32_t ScriptCommandNumber(const ScriptValue& value) {
  switch (value.type) {
    case ScriptValue::Type::kNumber: return NumberToCommand(value.number);
    case ScriptValue::Type::kString: return ParseCommandText(value.text);
    default: return 0;
  }
}

ScriptDecision DecideScriptCall(const std::vector<ScriptValue>& arguments,
                                const ScriptCallContext& context) {
  if (arguments.empty()) return {};
  ScriptAction action = ScriptAction::kNothing;
  size_t limit = 0;
  switch (ScriptCommandNumber(arguments[0])) {
    case 1: return {ScriptAction::kClose, {}};
    case 2:
      return {context.playerInputSinceLoad ? ScriptAction::kRestartAndClose
                                           : ScriptAction::kRefuseRestart,
              {}};
    case 4: action = ScriptAction::kSetRechargeUrl; limit = kRechargeUrlLimit; break;
    case 6: action = ScriptAction::kSetTitleSuffix; limit = kTitleSuffixLimit; break;
    case 10: action = ScriptAction::kStoreLastLogin; limit = kLastLoginLimit; break;
    default: return {};
  }
  if (arguments.size() < 2 || arguments[1].type != ScriptValue::Type::kString) return {};
  // The protocol's payload is a C string: it ends at the first NUL, which
  // also keeps NULs out of titles, addresses and the state file.
  std::string payload = arguments[1].text.substr(0, arguments[1].text.find('\0'));
  if (!FitsAsGb18030(payload, limit)) return {};
  if (action == ScriptAction::kStoreLastLogin && payload.empty()) return {};
  // The address is opened with the desktop's handler, which would take a
  // bare string as a local path or another program's scheme.
  if (action == ScriptAction::kSetRechargeUrl && !IsWebAddress(payload)) return {};
  return {action, std::move(payload)};
}

std::string GameTitleText(const std::string& configuredTitle,
                          const std::optional<std::string>& suffix) {
  std::string text = ToDisplayText(configuredTitle);
  // The suffix comes from the page; shown through the same conversion, it
  // can never make the title invalid UTF-8.
  if (suffix) text += "-" + ToDisplayText(*suffix);
  CutUtf8(&text, kMaxTitleBytes);
  return text;
}

std::string ReportText(int code, int x, int y) {
  return std::to_string(code) + "," + std::to_string(x) + "," + std::to_string(y);
}

bool IsWebAddress(const std::string& address) {
  auto hasScheme = [&address](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      char c = address[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return hasScheme("http://") || hasScheme("https://");
}
