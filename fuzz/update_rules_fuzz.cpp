// Fuzzes the self-update's rules that need no network: the version texts and
// their order, the server addresses, the names taken from paths, the
// configured keys and the check that a download is an executable for this
// machine. Each is held to the contract in its header, mostly through a
// small independent reading of it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_decimal.h"
#include "update/server_url.h"
#include "update/update_files.h"
#include "update/update_signature.h"
#include "update/version_text.h"

namespace {

// Prints the message before trapping, so a crash log names the rule that failed. It is an ordinary
// function, so unlike assert it still runs when NDEBUG is defined.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "update_rules_fuzz: broken invariant: %s\n", what);
    __builtin_trap();
  }
}

using Version = std::pair<int32_t, int32_t>;

// The first two non-empty dot-separated parts, each read as a decimal.
Version ReferenceVersion(const std::string& text, Version start) {
  std::vector<std::string> parts;
  std::string part;
  // The added dot closes the last part inside the loop. Empty parts are skipped, so "..1...2.."
  // reads as 1 and 2.
  for (char c : text + '.') {
    if (c != '.') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(std::move(part));
      // A moved-from string has no specified content, so it must be cleared before the next part
      // is collected.
      part.clear();
    }
  }
  // A missing part leaves the caller's number alone: "7" read over {3, 4} gives {7, 4}.
  if (parts.size() > 0) start.first = ReferenceDecimal(parts[0]);
  if (parts.size() > 1) start.second = ReferenceDecimal(parts[1]);
  return start;
}

// Starting from zeros makes a missing part count as 0, so "1" and "1.0" compare equal.
Version Parsed(const std::string& text) {
  Version v{0, 0};
  ParseVersion(text, &v.first, &v.second);
  return v;
}

void CheckVersions(const std::string& a, const std::string& b, const std::string& c,
                   Version start) {
  // Starting from fuzzed numbers rather than zeros shows whether ParseVersion leaves a missing
  // part untouched.
  Version given = start;
  ParseVersion(a, &given.first, &given.second);
  Check(given == ReferenceVersion(a, start), "ParseVersion reads the first two parts");

  Check(!IsNewerVersion(a, a), "no version is newer than itself");
  const bool ab = IsNewerVersion(a, b), ba = IsNewerVersion(b, a);
  Check(!(ab && ba), "of two versions only one can be the newer");
  // IsNewerVersion(a, b) asks whether b is newer than a. Pairs compare by the first number, then
  // the second, as numbers and not as text: 1.4 is older than 1.30.
  Check(ab == (Parsed(a) < Parsed(b)), "newer means a greater (major, minor)");
  Check(ab || ba || Parsed(a) == Parsed(b), "different versions are ordered");
  if (ab && IsNewerVersion(b, c)) Check(IsNewerVersion(a, c), "newer is transitive");
}

// Only the text is folded, so the prefix must be given in lower case. Folding by hand covers ASCII
// letters and ignores the locale.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char ch = text[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != prefix[i]) return false;
  }
  return true;
}

void CheckAddresses(const std::string& server, int32_t port, const std::string& path) {
  const bool https = IsHttpsServer(server);
  Check(https == StartsWithNoCase(server, "https://"), "IsHttpsServer reads the scheme");
  const std::string url = BuildServerUrl(server, port, path);
  Check(url.empty() == server.empty(), "an address exactly when there is a server");
  if (server.empty()) return;
  const bool schemed = https || StartsWithNoCase(server, "http://");
  Check(url.rfind(schemed ? server : "http://" + server, 0) == 0,
        "the server is kept, a bare host gets http");
  const std::string tail = ":" + std::to_string(port) + path;
  Check(url.size() >= tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0,
        "port and path end the address");
  Check(IsHttpsServer(url) == https, "TLS is neither dropped nor made up");

  for (const std::string& text : {path, server}) {
    const std::string last = LastPathComponent(text);
    // Together these three checks leave one possible answer: "/a\b/launcher" must give "launcher",
    // and a path ending in a separator must give an empty name. The size check also has to precede
    // the subtraction below, which would otherwise wrap.
    Check(last.find_first_of("/\\") == std::string::npos, "a last component has no separator");
    Check(text.size() >= last.size() &&
              text.compare(text.size() - last.size(), last.size(), last) == 0,
          "a last component ends the path");
    const size_t before = text.size() - last.size();
    Check(before == 0 ? text == last : (text[before - 1] == '/' || text[before - 1] == '\\'),
          "a last component follows a separator");
  }
}

// Blank text gives an empty string. Once a first non-blank character is found, the search for the
// last one cannot fail.
std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Whether `entry` is the standard base64 text of 32 bytes: 43 digits whose
// last carries two zero bits, then "=".
bool IsBase64Key(const std::string& entry) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (entry.size() != 44 || entry[43] != '=') return false;
  for (size_t i = 0; i < 43; ++i) {
    const size_t digit = kDigits.find(entry[i]);
    // 43 digits of 6 bits make 258 bits, two more than 32 bytes need, so the last digit must be a
    // multiple of 4: 'A' (0) passes, 'B' (1) does not.
    if (digit == std::string::npos || (i == 42 && (digit & 3) != 0)) return false;
  }
  return true;
}

void CheckKeys(const std::string& text) {
  size_t entries = 0;
  bool allKeys = true;
  size_t start = 0;
  for (;;) {
    // Without a further comma the entry runs to the end of the text. After a trailing comma, start
    // equals the size, which substr accepts, giving one last empty entry.
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string entry = Trim(text.substr(start, comma - start));
    if (!entry.empty()) {
      ++entries;
      allKeys = allKeys && IsBase64Key(entry);
    }
    if (comma == text.size()) break;
    start = comma + 1;
  }
  std::vector<UpdatePublicKey> keys;
  std::string why;
  const bool parsed = ParseUpdateKeys(text, &keys, &why);
  // Blank entries are skipped, but a text with nothing else must be refused. Repeated keys count
  // separately, so " K ,,K" with a valid K must yield two.
  Check(parsed == (entries > 0 && allKeys), "keys are read exactly when every entry is one");
  Check(parsed ? keys.size() == entries : !why.empty(), "one key per entry, or a reason");
}

// The identification of this process's own executable, read once.
std::string OwnElfHead() {
  static const std::string head = [] {
    std::ifstream file("/proc/self/exe", std::ios::binary);
    // Twenty bytes reach just past the machine field at offset 18, the last one compared.
    std::string bytes(20, '\0');
    file.read(bytes.data(), 20);
    return bytes;
  }();
  return head;
}

void CheckExecutable(const std::string& bytes) {
  const std::string own = OwnElfHead();
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string why;
  const bool accepted = IsExecutableForThisMachine({raw, bytes.size()}, "download.bin", &why);
  bool expected = false;
  // The size test comes first because the later ones index up to byte 19. Bytes 4 and 5 hold the
  // ELF class and byte order.
  if (bytes.size() >= 20 && bytes.compare(0, 4, "\x7f" "ELF") == 0 && bytes[4] == own[4] &&
      bytes[5] == own[5] && bytes.compare(18, 2, own, 18, 2) == 0) {
    // e_type in the file's own byte order: executable (2) or shared (3).
    const unsigned type = bytes[5] == 2 ? raw[16] << 8 | raw[17] : raw[17] << 8 | raw[16];
    expected = type == 2 || type == 3;
  }
  Check(accepted == expected, "an executable of this machine's class, order and kind");
  Check(accepted || why.find("download.bin") != std::string::npos, "a refusal names the file");
}

}  // namespace

// The order of these reads is the input format, and the seed writer follows it, so a changed order
// gives existing corpus files another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string installed = in.ConsumeRandomLengthString(64);
  // A version file as served: the worker reads its first line.
  const std::string served = in.ConsumeRandomLengthString(256);
  const std::string third = in.ConsumeRandomLengthString(64);
  // Braces fix the evaluation order, so the major number is read first. The provider takes
  // integers from the end of the input and strings from the front.
  const Version start{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
  CheckVersions(installed, served, third, start);
  // Rotating the three texts also puts the served one through the parse check and tries a second
  // chain for transitivity.
  CheckVersions(served, third, installed, start);

  const std::string server = in.ConsumeRandomLengthString(128);
  const int32_t port = in.ConsumeIntegral<int32_t>();
  const std::string path = in.ConsumeRandomLengthString(128);
  CheckAddresses(server, port, path);

  CheckKeys(in.ConsumeRandomLengthString(256));
  // Must come last, as it takes whatever remains. The three integers use 12 bytes from the end, so
  // a 64-byte head in a seed arrives as 52, still enough for the 20 needed.
  CheckExecutable(in.ConsumeRemainingBytesAsString());
  return 0;
}
