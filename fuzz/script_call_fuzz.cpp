// Fuzzes the game page's script calls: the command number of any script
// value, the decision on a whole call (payload limits counted in GB18030
// bytes, the address rule, the NUL cut) and the title text built from the
// decided payload. Small independent readings of the contracts in
// script_call.h serve as oracles.
//
// Input: one length byte and that many bytes of configured title, then up to
// kMaxArguments arguments, each a kind byte and its payload (see
// ReadArgument).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/script_call.h"
#include "package/text_encoding.h"
#include "reference_decimal.h"

namespace {

constexpr size_t kMaxArguments = 10;
// Long enough to pass every payload limit and the length shortcut many times
// over, short enough to keep the runs fast.
constexpr size_t kMaxRepeatedString = 16 * 1024;
// A stand-in title suffix is cut to this: past the title's 255 bytes only
// the conversion's speed would change.
constexpr size_t kMaxStandInSuffix = 1024;
constexpr size_t kMaxTitleBytes = 255;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "script_call_fuzz: broken invariant: %s\n", what);
    __builtin_trap();
  }
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint64_t Little(unsigned bytes) {
    uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint64_t{Byte()} << (8 * i);
    return value;
  }
  std::string Bytes(size_t count) {
    count = std::min(count, size_ - std::min(pos_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Kind byte (low three bits select, the next bit varies) and payload:
//   0 undefined   1 null   2 boolean (one byte)
//   3 number: eight bytes of a double (NaN, infinities, fractions, huge)
//   4 number: four bytes of an integer, signed or (bit 3) unsigned
//   5 string: a length byte (255: two more length bytes follow), the bytes
//   6 string: a repeat count (two bytes), a piece length (one byte) and the
//     piece, repeated up to kMaxRepeatedString bytes
//   7 object or (bit 3) array
ScriptValue ReadArgument(Input& in) {
  using Type = ScriptValue::Type;
  const uint8_t kind = in.Byte();
  const bool variant = kind & 8;
  switch (kind & 7) {
    case 0: return ScriptValue::OfType(Type::kUndefined);
    case 1: return ScriptValue::OfType(Type::kNull);
    case 2: return ScriptValue::Boolean(in.Byte() & 1);
    case 3: {
      const uint64_t bits = in.Little(8);
      double number;
      std::memcpy(&number, &bits, sizeof number);
      return ScriptValue::Number(number);
    }
    case 4: {
      const uint32_t bits = static_cast<uint32_t>(in.Little(4));
      return ScriptValue::Number(variant ? static_cast<double>(bits)
                                         : static_cast<double>(static_cast<int32_t>(bits)));
    }
    case 5: {
      size_t length = in.Byte();
      if (length == 255) length = in.Little(2);
      return ScriptValue::String(in.Bytes(length));
    }
    case 6: {
      const size_t count = in.Little(2);
      const std::string piece = in.Bytes(in.Byte() % 17);
      const size_t length =
          piece.empty() ? 0 : std::min(count, kMaxRepeatedString / piece.size()) * piece.size();
      // Doubled rather than appended piece by piece: building the argument
      // should not cost more than using it.
      std::string text = piece;
      while (text.size() < length) {
        text += text.substr(0, std::min(text.size(), length - text.size()));
      }
      text.resize(length);
      return ScriptValue::String(std::move(text));
    }
    default: return ScriptValue::OfType(variant ? Type::kArray : Type::kObject);
  }
}

int32_t ReferenceCommand(const ScriptValue& value) {
  if (value.type == ScriptValue::Type::kString) return ReferenceDecimal(value.text);
  if (value.type != ScriptValue::Type::kNumber) return 0;
  const double n = value.number;
  if (!(n >= -2147483648.0 && n <= 4294967295.0) || std::floor(n) != n) return 0;
  // Integral and in range: its low 32 bits, read as signed.
  const auto low = static_cast<uint32_t>(static_cast<int64_t>(n) & 0xFFFFFFFF);
  int64_t wrapped = low;
  if (wrapped >= (int64_t{1} << 31)) wrapped -= int64_t{1} << 32;
  return static_cast<int32_t>(wrapped);
}

bool ReferenceWebAddress(const std::string& text) {
  std::string head = text.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// Bytes of `utf8` in GB18030, or SIZE_MAX when it does not convert.
size_t Gb18030Size(const std::string& utf8) {
  std::string converted;
  return Utf8ToGb18030(utf8, &converted) ? converted.size()
                                         : std::numeric_limits<size_t>::max();
}

// What a call must decide, read from the header's rules.
ScriptDecision ExpectedDecision(const std::vector<ScriptValue>& args) {
  if (args.empty()) return {};
  ScriptAction action;
  size_t limit;
  switch (ReferenceCommand(args[0])) {
    case 1: return {ScriptAction::kClose, {}};
    case 2: return {ScriptAction::kRestartAndClose, {}};
    case 4: action = ScriptAction::kSetRechargeUrl; limit = kRechargeUrlLimit; break;
    case 6: action = ScriptAction::kSetTitleSuffix; limit = kTitleSuffixLimit; break;
    case 10: action = ScriptAction::kStoreLastLogin; limit = kLastLoginLimit; break;
    default: return {};
  }
  if (args.size() < 2 || args[1].type != ScriptValue::Type::kString) return {};
  const std::string payload(args[1].text.c_str());
  // A character is at most four UTF-8 bytes and at least one GB18030 byte:
  // past this a payload cannot fit, so it need not be converted.
  if (payload.size() > 4 * limit) return {};
  if (Gb18030Size(payload) >= limit) return {};
  if (action == ScriptAction::kStoreLastLogin && payload.empty()) return {};
  if (action == ScriptAction::kSetRechargeUrl && !ReferenceWebAddress(payload)) return {};
  return {action, payload};
}

size_t LimitOf(ScriptAction action) {
  switch (action) {
    case ScriptAction::kSetRechargeUrl: return kRechargeUrlLimit;
    case ScriptAction::kSetTitleSuffix: return kTitleSuffixLimit;
    case ScriptAction::kStoreLastLogin: return kLastLoginLimit;
    default: return 1;  // no payload at all
  }
}

void CheckTitle(const std::string& title, const std::string& suffix) {
  const std::string shown = GameTitleText(title, suffix);
  Check(IsValidUtf8(shown), "the title is UTF-8");
  Check(shown.size() <= kMaxTitleBytes, "the title fits 255 bytes");
  const std::string whole =
      ToDisplayText(title) + "-" + ToDisplayText(suffix);
  Check(whole.compare(0, shown.size(), shown) == 0, "the title is a prefix of title-suffix");
  // Only a character split by the cut is dropped, and it has at most 4 bytes.
  Check(whole.size() <= kMaxTitleBytes ? shown == whole : shown.size() > kMaxTitleBytes - 4,
        "the title is cut only at the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const std::string title = in.Bytes(in.Byte());
  std::vector<ScriptValue> args;
  while (!in.Empty() && args.size() < kMaxArguments) args.push_back(ReadArgument(in));

  for (const ScriptValue& arg : args) {
    Check(ScriptCommandNumber(arg) == ReferenceCommand(arg), "command number");
    if (arg.type == ScriptValue::Type::kString) {
      Check(IsWebAddress(arg.text) == ReferenceWebAddress(arg.text), "web address rule");
    }
  }

  const ScriptDecision decision = DecideScriptCall(args);
  const ScriptDecision expected = ExpectedDecision(args);
  Check(decision.action == expected.action, "the call's action");
  Check(decision.payload == expected.payload, "the call's payload");
  // The same facts stated directly, should the reference share a mistake.
  Check(decision.payload.find('\0') == std::string::npos, "no NUL in a payload");
  Check(Gb18030Size(decision.payload) < LimitOf(decision.action), "payload within its limit");
  Check(decision.action != ScriptAction::kSetRechargeUrl || IsWebAddress(decision.payload),
        "a recharge address is http or https");
  Check(decision.action != ScriptAction::kStoreLastLogin || !decision.payload.empty(),
        "a stored name is not empty");
  if (args.size() > kScriptArgumentsRead) {
    const std::vector<ScriptValue> read(args.begin(), args.begin() + kScriptArgumentsRead);
    const ScriptDecision fromRead = DecideScriptCall(read);
    Check(fromRead.action == decision.action && fromRead.payload == decision.payload,
          "arguments past the second change nothing");
  }

  // The decided payload is what reaches the title; without one, the last
  // string argument stands in, invalid bytes and all.
  std::string suffix = decision.payload;
  for (auto it = args.rbegin(); suffix.empty() && it != args.rend(); ++it) {
    if (it->type == ScriptValue::Type::kString) suffix = it->text.substr(0, kMaxStandInSuffix);
  }
  CheckTitle(title, suffix);
  return 0;
}
