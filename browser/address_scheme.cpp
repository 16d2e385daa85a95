/*
 * Takes the scheme from the front of an address and checks it against a fixed list, so an address
 * with no valid scheme yields an empty string, matches no entry and is refused.
 */
#include "browser/address_scheme.h"

#include <array>
#include <string_view>

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeCharacter(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string AddressScheme(const std::string& address) {
  if (address.empty() || !IsLetter(address[0])) return {};
  std::string scheme;
  // Returns at the first colon: "a/b:c" fails at the slash, while "host:80" gives "host".
  for (const char c : address) {
    if (c == ':') return scheme;
    if (!IsSchemeCharacter(c)) return {};
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return {};
}

bool BrowserLoadsAddress(const std::string& address) {
  static constexpr std::array<std::string_view, 5> kLoaded = {"http", "https", "about", "data",
                                                             "blob"};
  const std::string scheme = AddressScheme(address);
  for (const std::string_view loaded : kLoaded) {
    if (scheme == loaded) return true;
  }
  return false;
}
