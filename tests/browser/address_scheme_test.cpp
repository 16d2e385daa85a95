/*
 * Runs a table of addresses through AddressScheme and BrowserLoadsAddress, pinning that the scheme
 * comes back in lower case and that text without a valid scheme before its colon gives an empty
 * one and is refused.
 */
#include "browser/address_scheme.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressScheme, OnlyWebAddressesAndTheBrowsersOwnLoad) {
  const struct {
    const char* address;
    const char* scheme;
    bool loads;
  } cases[] = {
      {"http://127.0.0.1/game.html", "http", true},
      {"HTTPS://example.com/", "https", true},
      {"about:blank", "about", true},
      {"about:srcdoc", "about", true},
      {"data:text/html,<p>x</p>", "data", true},
      {"blob:http://127.0.0.1/0f6c", "blob", true},
      {"tencent://message/?uin=1", "tencent", false},
      {"mailto:x@y", "mailto", false},
      {"steam://run/1", "steam", false},
      {"file:///etc/passwd", "file", false},
      {"javascript:alert(1)", "javascript", false},
      {"ms-settings:display", "ms-settings", false},
      {"x-a.b+c:1", "x-a.b+c", false},
      {"httpx://example.com/", "httpx", false},
      {"", "", false},
      {"/relative/path:1", "", false},
      {"1http://x", "", false},
      {"no scheme here", "", false},
      {"http", "", false},
  };
  // The scheme is compared whole: "httpx" is refused although it starts with "http", and "1http"
  // yields no scheme because a scheme cannot start with a digit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(AddressScheme(c.address), c.scheme);
    EXPECT_EQ(BrowserLoadsAddress(c.address), c.loads);
  }
}

}  // namespace
